/*
 * Test helpers that reach the plug-in only through the built VST3 bundle. load() runs describe()
 * and creates an instance from the first description it returns. setPlain and parameter find
 * hosted parameters through plainParameters, and midiFor, maxDifference and firstMismatch build
 * the input and check the output of a render.
 */
#include "HostedBrindle.h"

#include "PlainParameters.h"

#include <cstdlib>
#include <limits>

namespace hostedBrindle
{
bool displayAvailable()
{
    const auto* display = std::getenv ("DISPLAY");
    // An empty DISPLAY counts as no display, the same as an unset one.
    return display != nullptr && *display != 0;
}

void pumpMessages (int milliseconds)
{
    // Runs the dispatch loop on the calling thread, which has to be the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File bundle()
{
    return juce::File (BRINDLE_VST3_BUNDLE_PATH);
}

std::vector<juce::PluginDescription> describe (juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // The found descriptions are copied below, so the result does not depend on the lifetime of
    // the OwnedArray.
    format.findAllTypesForFile (found, bundle().getFullPathName());

    std::vector<juce::PluginDescription> result;
    for (const auto* description : found)
        result.push_back (*description);

    // error is left untouched when the scan finds something.
    if (result.empty())
        error = "no plug-in found in " + bundle().getFullPathName();

    return result;
}

std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize, juce::String& error)
{
    const auto descriptions = describe (error);
    if (descriptions.empty())
        return nullptr;

    juce::VST3PluginFormat format;
    // When creation fails, JUCE writes the reason into error.
    return format.createInstanceFromDescription (descriptions.front(), sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* parameter (juce::AudioProcessor& processor, const juce::String& id)
{
    return plainParameters::findOn (processor, id);
}

void setPlain (juce::AudioProcessor& processor, const juce::String& id, double plainValue)
{
    const auto range = plainParameters::find (id);
    auto* target = parameter (processor, id);
    // A debug build stops here on an unknown ID; a release build skips the set and does nothing.
    jassert (range && target != nullptr);

    if (range && target != nullptr)
        target->setValueNotifyingHost (plainParameters::toNormalised (*range, plainValue));
}

juce::MidiBuffer midiFor (const std::vector<Note>& notes)
{
    juce::MidiBuffer midi;
    for (const auto& note : notes)
    {
        // Every note gets velocity 100; a note at start 1000 with length 9600 ends at sample
        // 10600.
        midi.addEvent (juce::MidiMessage::noteOn (note.channel, note.number, static_cast<juce::uint8> (100)), note.start);
        midi.addEvent (juce::MidiMessage::noteOff (note.channel, note.number), note.start + note.length);
    }
    return midi;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Infinity makes any check against a tolerance fail when the shapes differ.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return largest;
}

int firstMismatch (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto channels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    const auto samples = juce::jmin (a.getNumSamples(), b.getNumSamples());

    // Samples form the outer loop, so the earliest index is found across all channels.
    for (int i = 0; i < samples; ++i)
        for (int channel = 0; channel < channels; ++channel)
            if (a.getSample (channel, i) != b.getSample (channel, i))
                return i;

    // When the shared samples match but the lengths differ, the shorter length is returned: 100
    // against 120 gives 100.
    return a.getNumSamples() == b.getNumSamples() ? -1 : samples;
}
} // namespace hostedBrindle
