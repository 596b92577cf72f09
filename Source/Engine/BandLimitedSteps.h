#pragma once

#include <array>

namespace psg
{
// A unit step band-limited to below half the output rate, tabulated for placing the chip's
// transitions between output samples. Built from a Kaiser-windowed sinc; each row holds the
// step's remainder (band-limited step minus the final level, so -1 .. 0 settling to 0) over
// `taps` output samples for one fractional position, and the rows are interpolated linearly.
// Linear phase: a step is heard `delay` output samples after it happens.
class BandLimitedSteps
{
public:
    static constexpr int taps = 32;
    static constexpr int delay = taps / 2;
    static constexpr int phases = 64;   // rows per output sample interval

    // Cutoff (-6 dB) as a fraction of the output rate (19.7 kHz at 48 kHz) and the window's
    // shape, chosen by measurement (Tests/Engine/BandLimitedTests.cpp): the last half-kilohertz
    // below the Nyquist frequency is more than 60 dB down and aliases of a square wave stay
    // about 90 dB below its fundamental, at the price of the top few kilohertz rolling off.
    static constexpr double cutoff = 0.41;
    static constexpr double kaiserBeta = 9.0;

    using Row = std::array<float, taps>;

    // Computes the table (about a millisecond, and it allocates): never on the audio thread.
    BandLimitedSteps();

    // Row `phase` (0 .. phases - 1) and its difference to the next row. Phase 0 is a step at
    // the end of the interval that the current output sample closes; phase `phases` would be
    // one at its start.
    const Row& remainder (int phase) const noexcept { return remainders[static_cast<std::size_t> (phase)]; }
    const Row& slope (int phase) const noexcept     { return slopes[static_cast<std::size_t> (phase)]; }

private:
    std::array<Row, phases> remainders {};
    std::array<Row, phases> slopes {};
};
} // namespace psg
