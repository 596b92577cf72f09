#pragma once

#include "BandLimitedSteps.h"

#include <algorithm>
#include <array>

namespace psg
{
// The chip's output level as a band-limited signal: every change of level becomes a
// band-limited step at its exact time within the output sample. Holds the level reached so
// far and the steps' remainders still to be heard; the output lags the level by
// BandLimitedSteps::delay samples. Fixed size, no allocation after construction.
class BandLimitedOutput
{
public:
    static constexpr int taps = BandLimitedSteps::taps;

    // Silent, at level 0.
    BandLimitedOutput() = default;

    // Starts over at `level` with nothing pending: what the output plays until the next step.
    void restart (float level) noexcept
    {
        pending.fill (0.0f);
        position = 0;
        current = level;
    }

    // The level after every step so far (what the sampled output would play).
    float level() const noexcept { return current; }

    // At level 0 with no step still to be heard.
    bool isSilent() const noexcept
    {
        return current == 0.0f
            && std::all_of (pending.begin() + position, pending.begin() + position + taps, [] (float v) { return v == 0.0f; });
    }

    // The level becomes `newLevel` at `time` (0 .. 1) through the interval that the next
    // output sample closes: 0 at its start, 1 at the sample itself.
    void stepTo (float newLevel, double time) noexcept
    {
        const auto delta = newLevel - current;
        if (delta == 0.0f)
            return;
        current = newLevel;

        const auto place = std::min (std::max ((1.0 - time) * BandLimitedSteps::phases, 0.0),
                                     static_cast<double> (BandLimitedSteps::phases));
        const auto phase = std::min (static_cast<int> (place), BandLimitedSteps::phases - 1);
        addStep (pending.data() + position, steps.remainder (phase).data(), steps.slope (phase).data(), delta,
                 delta * static_cast<float> (place - phase));
    }

    // The next output sample, once its interval's steps are in.
    float next() noexcept
    {
        const auto value = current + pending[static_cast<std::size_t> (position)];

        if (++position == taps)
        {
            // The upper half moves down; the steps always find `taps` free slots ahead.
            std::copy (pending.begin() + taps, pending.end(), pending.begin());
            std::fill (pending.begin() + taps, pending.end(), 0.0f);
            position = 0;
        }
        return value;
    }

private:
    // Restrict-qualified so that the loop runs on whole vectors without checking for overlap.
    static void addStep (float* __restrict target, const float* __restrict remainder, const float* __restrict slope,
                         float delta, float slopeDelta) noexcept
    {
        for (int k = 0; k < taps; ++k)
            target[k] += delta * remainder[k] + slopeDelta * slope[k];
    }

    BandLimitedSteps steps;
    std::array<float, 2 * taps> pending {};
    int position = 0;
    float current = 0.0f;
};
} // namespace psg
