#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

// Power spectra for the aliasing measurements: a 4-term Blackman-Harris window and a radix-2
// FFT, plain C++ so that the engine's tests can use them without JUCE.
namespace spectrum
{
constexpr double pi = 3.14159265358979323846;

inline void fft (std::vector<std::complex<double>>& data)
{
    const auto n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const auto angle = -2.0 * pi / static_cast<double> (length);
        const std::complex<double> unit (std::cos (angle), std::sin (angle));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> twiddle (1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                const auto even = data[start + k];
                const auto odd = data[start + k + length / 2] * twiddle;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                twiddle *= unit;
            }
        }
    }
}

// Power of bins 0 .. N/2 of the windowed signal (its size a power of two).
inline std::vector<double> powerSpectrum (const std::vector<float>& signal)
{
    const auto n = signal.size();
    std::vector<std::complex<double>> data (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto x = 2.0 * pi * static_cast<double> (i) / static_cast<double> (n);
        const auto window = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
        data[i] = static_cast<double> (signal[i]) * window;
    }
    fft (data);

    std::vector<double> power (n / 2 + 1);
    for (std::size_t i = 0; i < power.size(); ++i)
        power[i] = std::norm (data[i]);
    return power;
}

inline double decibels (double powerRatio) { return 10.0 * std::log10 (std::max (powerRatio, 1.0e-30)); }

// How far a periodic signal strays from its harmonic series: every bin within the window's
// main lobe (4 bins) of a multiple of the fundamental, DC included, is harmonic.
struct HarmonicReport
{
    double offHarmonicDb;        // energy off the series relative to the total
    double worstInharmonicDb;    // strongest other bin relative to the fundamental's peak
};

inline HarmonicReport harmonicReport (const std::vector<float>& signal, double fundamentalHz, double sampleRateHz)
{
    const auto power = powerSpectrum (signal);
    const auto binHz = sampleRateHz / static_cast<double> (signal.size());
    const auto bins = static_cast<long> (power.size());

    std::vector<bool> harmonic (power.size(), false);
    for (double f = 0.0; f <= sampleRateHz / 2.0 + 5.0 * binHz; f += fundamentalHz)
    {
        const auto centre = std::lround (f / binHz);
        for (auto b = centre - 5; b <= centre + 5; ++b)
            if (b >= 0 && b < bins)
                harmonic[static_cast<std::size_t> (b)] = true;
    }

    const auto fundamentalBin = std::lround (fundamentalHz / binHz);
    double fundamentalPeak = 0.0;
    for (auto b = fundamentalBin - 2; b <= fundamentalBin + 2; ++b)
        fundamentalPeak = std::max (fundamentalPeak, power[static_cast<std::size_t> (b)]);

    double total = 0.0, off = 0.0, worst = 0.0;
    for (std::size_t b = 0; b < power.size(); ++b)
    {
        total += power[b];
        if (! harmonic[b])
        {
            off += power[b];
            worst = std::max (worst, power[b]);
        }
    }
    return { decibels (off / total), decibels (worst / fundamentalPeak) };
}

// Mean power over the bins from `fromHz` to `toHz`.
inline double bandPower (const std::vector<double>& power, double sampleRateHz, double fromHz, double toHz)
{
    const auto binHz = sampleRateHz / static_cast<double> (2 * (power.size() - 1));
    const auto from = static_cast<std::size_t> (fromHz / binHz);
    const auto to = std::min (static_cast<std::size_t> (toHz / binHz), power.size() - 1);
    double sum = 0.0;
    for (auto b = from; b <= to; ++b)
        sum += power[b];
    return sum / static_cast<double> (to - from + 1);
}
} // namespace spectrum
