#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// The song's tempo from a sample on, in beats a minute.
struct TempoChange
{
    std::int64_t samplePosition = 0;
    double bpm = 120.0;
};

// Sorted by position, one change at a position; empty when the song has no tempo (SMPTE time).
using TempoMap = std::vector<TempoChange>;

// What a host's play position tells a plug-in during a render: playing, where, and at which
// tempo. The renderer moves it to each block's start; a block never spans a change of tempo.
class RenderPlayHead final : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double sampleRateHz, const TempoMap& map) : rate (sampleRateHz), tempos (map) {}

    // The block about to be rendered starts here; returns the position of the next change of
    // tempo after it (or -1 when none follows).
    std::int64_t moveTo (std::int64_t samplePosition) noexcept
    {
        position = samplePosition;
        while (next < tempos.size() && tempos[next].samplePosition <= position)
            ++next;
        return next < tempos.size() ? tempos[next].samplePosition : -1;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        info.setTimeInSeconds (static_cast<double> (position) / rate);
        if (next > 0)
            info.setBpm (tempos[next - 1].bpm);
        return info;
    }

private:
    double rate;
    const TempoMap& tempos;
    std::size_t next = 0;
    std::int64_t position = 0;
};
