// The renderer with the processor linked in directly instead of hosted through VST3: the reference
// that the host tests compare the bundle with. Same command line as brindle-render (without
// --plugin), and --block also takes a list of sizes used in turn.
#include "RenderCommand.h"

#include "Processor/BrindleAudioProcessor.h"

#include <juce_events/juce_events.h>

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    RenderCommand command;
    command.programName = "brindle-direct-render";
    command.allowBlockList = true;
    command.loader = [] (const RenderOptions& options, juce::String& error) -> std::unique_ptr<juce::AudioProcessor>
    {
        if (options.plugin)
        {
            error = "--plugin does not apply: the processor is linked in";
            return nullptr;
        }

        auto processor = std::make_unique<BrindleAudioProcessor>();
        processor->setRateAndBufferSizeDetails (options.sampleRate, options.blockSizes.front());
        return processor;
    };
    return command.run (juce::StringArray (argv + 1, argc - 1));
}
