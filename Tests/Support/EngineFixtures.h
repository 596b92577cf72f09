#pragma once

#include "Processor/BrindleAudioProcessor.h"
#include "Processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Helpers for driving a real BrindleAudioProcessor as a host would.
namespace engine_test
{
// Sets a parameter from its plain value, as a host's automation would.
inline void setParameter (BrindleAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline juce::MidiMessage noteOn (int note, int channel = 1, juce::uint8 velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, velocity);
}

inline juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

struct TimedMessage
{
    int position;
    juce::MidiMessage message;
};

// Renders `numSamples` in blocks of `blockSize` and returns channel 0; the events are
// stamped at absolute sample positions.
inline std::vector<float> render (BrindleAudioProcessor& processor, int numSamples, int blockSize,
                                  const std::vector<TimedMessage>& events = {})
{
    std::vector<float> out;
    out.reserve (static_cast<std::size_t> (numSamples));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        buffer.setSize (2, length, false, false, true);
        midi.clear();
        for (const auto& e : events)
            if (e.position >= start && e.position < start + length)
                midi.addEvent (e.message, e.position - start);

        processor.processBlock (buffer, midi);
        for (int i = 0; i < length; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}
} // namespace engine_test
