// The renderer with the processor linked in directly instead of hosted through VST3: the reference
// that the host tests compare the bundle with. Same command line as brindle-render, without
// --plugin.
#include "RenderCommand.h"

#include "Processor/BrindleAudioProcessor.h"

#include <juce_events/juce_events.h>

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    RenderCommand command;
    command.programName = "brindle-direct-render";
    command.loader = [] (const RenderOptions& options, juce::String& error) -> std::unique_ptr<juce::AudioProcessor>
    {
        if (options.plugin)
        {
            error = "--plugin does not apply: the processor is linked in";
            return nullptr;
        }

        auto processor = std::make_unique<BrindleAudioProcessor>();
        processor->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);

        // The renderers map plain values through their own table; the linked processor can prove it.
        for (const auto* parameter : processor->getParameters())
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
            const auto range = ranged != nullptr ? plainParameters::find (ranged->paramID) : std::nullopt;

            if (ranged == nullptr || ! range
                || ! juce::approximatelyEqual (ranged->getNormalisableRange().start, static_cast<float> (range->minimum))
                || ! juce::approximatelyEqual (ranged->getNormalisableRange().end, static_cast<float> (range->maximum)))
            {
                error = "the renderer's parameter table does not match the processor's parameter \""
                      + parameter->getName (100) + "\"";
                return nullptr;
            }
        }

        return processor;
    };
    return command.run (juce::StringArray (argv + 1, argc - 1));
}
