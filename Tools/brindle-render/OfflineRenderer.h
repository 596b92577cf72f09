#pragma once

#include "SongTempo.h"
#include "TimedMidi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <vector>

// A parameter change that a render applies at one sample position, given as the parameter's
// normalised value (0..1) so that it works the same on a hosted and a directly linked processor.
struct ParameterChange
{
    std::int64_t samplePosition = 0;
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
};

// Renders a processor offline the way a host drives it: blocks of the given sizes (cycled), MIDI
// events handed to the block that contains them at their offsets, parameter changes applied between
// blocks (a block is split where a change falls, as hosts do for automation, and where a controller
// or wheel message falls, which a VST3 host sends as a parameter change). Given a tempo map, the
// processor has a play head that tells each block's position and tempo, and a block also ends
// where the tempo changes. Positions and lengths are 64-bit; the audio goes block by block to a
// sink, so a render of any length needs the memory of one block.
class OfflineRenderer
{
public:
    using Progress = std::function<void (std::int64_t samplesDone, std::int64_t samplesTotal)>;

    // Receives each block as it is rendered: `numFrames` frames of the first two channels of `block`
    // (a mono processor's one channel counts for both). Returns false to stop the render.
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int numFrames)>;

    // blockSizes: at least one size above 0; the sizes are used in turn, over and over.
    explicit OfflineRenderer (std::vector<int> blockSizes);

    // Renders numSamples samples into the sink. False when the sink stopped it.
    bool stream (juce::AudioProcessor& processor, const TimedMidi& events, std::int64_t numSamples,
                 std::vector<ParameterChange> changes, const BlockSink& sink, const Progress& progress = {}) const;

    // Calls prepareToPlay, renders numSamples stereo samples into memory and calls releaseResources:
    // for short renders.
    juce::AudioBuffer<float> render (juce::AudioProcessor& processor, double sampleRate, const TimedMidi& events,
                                     int numSamples, std::vector<ParameterChange> changes = {},
                                     const Progress& progress = {}) const;
    juce::AudioBuffer<float> render (juce::AudioProcessor& processor, double sampleRate, const juce::MidiBuffer& events,
                                     int numSamples, std::vector<ParameterChange> changes = {},
                                     const Progress& progress = {}) const;

    // The three steps of render, for callers that process on another thread: a hosted plug-in is
    // prepared and released on the message thread, as hosts do.
    void prepare (juce::AudioProcessor& processor, double sampleRate) const;
    juce::AudioBuffer<float> process (juce::AudioProcessor& processor, const juce::MidiBuffer& events, int numSamples,
                                      std::vector<ParameterChange> changes = {}, const Progress& progress = {}) const;
    juce::AudioBuffer<float> process (juce::AudioProcessor& processor, const TimedMidi& events, int numSamples,
                                      std::vector<ParameterChange> changes = {}, const Progress& progress = {}) const;
    static void release (juce::AudioProcessor& processor);

    int getMaximumBlockSize() const noexcept;

    // The song's tempo, which the processor's play head gives out during stream; without one
    // (the default) the processor's play head is left as it is.
    void setTempoMap (TempoMap map) { tempos = std::move (map); }

private:
    std::vector<int> sizes;
    TempoMap tempos;
};
