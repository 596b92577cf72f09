#pragma once

// The tick at the host's tempo: 24 ticks a beat, so that 125 BPM gives the fixed clock's 50 Hz.
//
// Ticks are placed from an anchor: a note's start, or a change of tempo or rate. From the anchor
// on, the tick count grows by 24 x BPM / 60 a second, starting from `elapsed`, the part of a tick
// already gone there (0 at a note's start); the tick that completes a count of k falls on the
// sample whose count from the anchor (the anchor's own sample counting as 1) is nearest
// (k - elapsed) x rate x 60 / (24 x BPM), a half going up. Each position is worked out afresh
// from the anchor, never by adding intervals, so no error builds up however long a tempo holds;
// at a change the part of a tick begun carries over, so a tempo that moves every block slows or
// hurries the ticks without ever holding them back. Across a change "nearest" is as far as each
// sample can know: a sample decides at its own tempo, so a tick foreseen within half a sample
// after it falls on it even if the tempo then slows, and a tick found already due at a change
// falls on the change's sample.
//
// With a whole number of samples a tick (44.1 and 48 kHz at 125 BPM) the ticks fall where the
// fixed clock puts them, on the count that reaches the interval.

#include <algorithm>
#include <cmath>
#include <cstdint>

class TempoTickClock
{
public:
    static constexpr double ticksPerBeat = 24.0;
    static constexpr double lowestTempo = 1.0;     // BPM; a host's tempo is held to this range
    static constexpr double highestTempo = 1000.0;

    // The tempo a host gave, held to the range; 0 when it gave none (0, negative or not a number).
    static double usableTempo (double bpm) noexcept
    {
        if (! (bpm > 0.0) || ! std::isfinite (bpm))
            return 0.0;
        return std::clamp (bpm, lowestTempo, highestTempo);
    }

    // The count is kept in units of which a tick has 60 x rate and a sample adds 24 x BPM: whole
    // numbers for whole-number rates and tempos, so that what a change carries over is exact too.
    static double unitsATick (double sampleRateHz) noexcept { return 60.0 * sampleRateHz; }

    // Counting starts again at this sample, at this rate and (usable) tempo, with `elapsedUnits`
    // of a tick already gone. Returns the samples to the first tick, counting this one.
    double anchor (double sampleRateHz, double bpm, double elapsedUnits) noexcept
    {
        tickUnits = unitsATick (sampleRateHz);
        sampleUnits = ticksPerBeat * bpm;
        elapsed = elapsedUnits;
        ticksSinceAnchor = 0;
        lastTickAt = 0.0;
        nextTickAt = std::max (1.0, sampleCountOf (1));
        return nextTickAt;
    }

    // A tick fell on the last sample counted: returns the samples to the next one.
    double advance() noexcept
    {
        ++ticksSinceAnchor;
        const auto tickAt = nextTickAt;
        nextTickAt = std::max (tickAt + 1.0, sampleCountOf (ticksSinceAnchor + 1));
        lastTickAt = tickAt;
        return nextTickAt - lastTickAt;
    }

    // The part of a tick gone, in units, after `samplesSinceTick` samples counted since the last
    // tick (or the anchor): below 0 when the tick fell on the sample nearest its time but before it.
    double elapsedUnits (double samplesSinceTick) const noexcept
    {
        return elapsed + (lastTickAt + samplesSinceTick) * sampleUnits - static_cast<double> (ticksSinceAnchor) * tickUnits;
    }

private:
    // The count from the anchor of the sample nearest where the tick count reaches k. The
    // numerator and the divisor are whole numbers for whole-number rates and tempos, so the one
    // rounding of the division decides only genuine halves, and decides them right.
    double sampleCountOf (std::int64_t k) const noexcept
    {
        return std::floor ((static_cast<double> (k) * tickUnits - elapsed) / sampleUnits + 0.5);
    }

    double tickUnits = unitsATick (48000.0);
    double sampleUnits = ticksPerBeat * 125.0;
    double elapsed = 0.0;
    std::int64_t ticksSinceAnchor = 0;
    double lastTickAt = 0.0;   // counts from the anchor; whole numbers
    double nextTickAt = 1.0;
};
