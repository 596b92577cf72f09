#pragma once

#include "BandLimitedOutput.h"

#include <algorithm>
#include <cmath>

// Chooses between the chip's sampled and band-limited output. The band-limited output lags by
// psg::BandLimitedSteps::delay samples, so switching during a sound crossfades the two over
// fadeSeconds instead of jumping; while nothing sounds the switch is immediate.
class OutputModeSwitch
{
public:
    static constexpr double fadeSeconds = 0.005;

    // The fade's length until the first sample tells the rate.
    static constexpr double initialRateHz = 48000.0;

    // True while only the sampled output is heard: the band-limited one need not be rendered.
    bool sampledOnly() const noexcept { return ! engaged; }

    int fadeLengthSamples() const noexcept { return fadeLength; }

    // Silence: the last choice holds at once.
    void reset() noexcept
    {
        engaged = wantBandLimited;
        fadePosition = wantBandLimited ? fadeLength : 0;
        bandLimitedOutput.restart (0.0f);
    }

    // Takes the choice for the coming sample. `levelNow` is the sampled level the chip starts
    // it from; `wasSilent` says that the output before it was silence.
    void follow (bool bandLimited, double sampleRateHz, float levelNow, bool wasSilent) noexcept
    {
        if (sampleRateHz != fadeRateFor)
        {
            fadeRateFor = sampleRateHz;
            fadeLength = fadeLengthAt (sampleRateHz);
            fadePosition = wantBandLimited ? fadeLength : 0;
        }

        if (bandLimited == wantBandLimited)
            return;

        wantBandLimited = bandLimited;

        if (bandLimited && ! engaged)
        {
            // Starts with nothing pending, at the level the sampled output plays.
            bandLimitedOutput.restart (levelNow);
            engaged = true;
            fadePosition = wasSilent ? fadeLength : 0;
        }
        else if (! bandLimited && fadePosition == fadeLength && bandLimitedOutput.isSilent())
        {
            engaged = false;
            fadePosition = 0;
        }
    }

    // The output sample of `generators` (a PsgChip or a run of one): the one place that
    // chooses between the sampled and the band-limited output.
    template <typename Generators>
    float next (Generators& generators, double gate) noexcept
    {
        if (sampledOnly())
            return generators.next (gate);

        const auto bandLimited = generators.nextBandLimited (gate, bandLimitedOutput);
        return mix (bandLimitedOutput.level(), bandLimited);
    }

private:
    // The output sample from the sampled value and the band-limited one of the same sample.
    float mix (float sampled, float bandLimited) noexcept
    {
        if (wantBandLimited)
        {
            if (fadePosition < fadeLength)
                ++fadePosition;
        }
        else if (--fadePosition <= 0)
        {
            fadePosition = 0;
            engaged = false;
            return sampled;
        }

        if (fadePosition == fadeLength)
            return bandLimited;

        const auto weight = static_cast<double> (fadePosition) / static_cast<double> (fadeLength);
        const auto from = static_cast<double> (sampled);
        return static_cast<float> (from + weight * (static_cast<double> (bandLimited) - from));
    }

    // At least one sample, so that a fade always ends.
    static int fadeLengthAt (double sampleRateHz) noexcept
    {
        return std::max (1, static_cast<int> (std::lround (fadeSeconds * sampleRateHz)));
    }

    psg::BandLimitedOutput bandLimitedOutput;
    bool wantBandLimited = false;
    bool engaged = false;
    int fadeLength = fadeLengthAt (initialRateHz);
    int fadePosition = 0;          // 0: sampled only .. fadeLength: band-limited only
    double fadeRateFor = -1.0;
};
