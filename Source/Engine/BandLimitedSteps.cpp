#include "BandLimitedSteps.h"

#include <cmath>
#include <vector>

namespace psg
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const auto quarterSquare = x * x * 0.25;
    for (int k = 1; k < 64 && term > sum * 1.0e-17; ++k)
    {
        term *= quarterSquare / (static_cast<double> (k) * static_cast<double> (k));
        sum += term;
    }
    return sum;
}

// The band-limited impulse at `time` output samples from its centre, zero beyond +-delay.
double impulse (double time) noexcept
{
    constexpr double halfWidth = BandLimitedSteps::delay;
    const auto relative = time / halfWidth;
    if (relative <= -1.0 || relative >= 1.0)
        return 0.0;

    const auto argument = 2.0 * BandLimitedSteps::cutoff * time;
    const auto sinc = argument == 0.0 ? 1.0 : std::sin (pi * argument) / (pi * argument);
    const auto window = besselI0 (BandLimitedSteps::kaiserBeta * std::sqrt (1.0 - relative * relative))
                      / besselI0 (BandLimitedSteps::kaiserBeta);
    return 2.0 * BandLimitedSteps::cutoff * sinc * window;
}

// Simpson's rule over one table interval.
double integrate (double from, double to) noexcept
{
    constexpr int parts = 8;
    const auto h = (to - from) / parts;
    auto sum = impulse (from) + impulse (to);
    for (int i = 1; i < parts; ++i)
        sum += impulse (from + h * i) * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// The step response at every table point from -delay to +delay, normalised to end at 1.
std::vector<double> cumulativeSteps()
{
    constexpr int points = BandLimitedSteps::taps * BandLimitedSteps::phases;
    std::vector<double> step (static_cast<std::size_t> (points) + 1, 0.0);
    const auto timeAt = [] (int point) {
        return static_cast<double> (point) / BandLimitedSteps::phases - BandLimitedSteps::delay;
    };

    for (int m = 0; m < points; ++m)
        step[static_cast<std::size_t> (m) + 1] = step[static_cast<std::size_t> (m)] + integrate (timeAt (m), timeAt (m + 1));

    const auto total = step.back();
    for (auto& value : step)
        value /= total;
    return step;
}
} // namespace

BandLimitedSteps::BandLimitedSteps()
{
    const auto step = cumulativeSteps();

    // Row p, tap k: a step that happened (p / phases) of an interval before the end of the
    // interval the tap-0 sample closes, heard `delay` samples late.
    const auto remainderAt = [&step] (int phase, int tap) {
        const auto point = tap * phases + phase;
        return step[static_cast<std::size_t> (point)] - 1.0;
    };

    for (int p = 0; p < phases; ++p)
    {
        for (int k = 0; k < taps; ++k)
        {
            const auto here = remainderAt (p, k);
            const auto next = remainderAt (p + 1, k);
            remainders[static_cast<std::size_t> (p)][static_cast<std::size_t> (k)] = static_cast<float> (here);
            slopes[static_cast<std::size_t> (p)][static_cast<std::size_t> (k)] = static_cast<float> (next - here);
        }
    }
}
} // namespace psg
