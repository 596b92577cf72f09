#include "Engine/PsgBandLimited.h"
#include "Engine/PsgChip.h"
#include "Engine/Tuning.h"
#include "Support/ChipFixtures.h"
#include "Support/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr std::size_t analysisLength = 32768;
constexpr int settleSamples = 4096;

// `count` samples after a settling time, band-limited or sampled, on fixed registers.
std::vector<float> renderHeld (const PsgRegisters& registers, double rate, bool bandLimited,
                               std::size_t count = analysisLength)
{
    PsgChip chip;
    psg::BandLimitedOutput output;
    chip.setRegisters (registers, rate);
    std::vector<float> samples;
    for (std::size_t i = 0; i < count + settleSamples; ++i)
    {
        const auto value = bandLimited ? chip.nextBandLimited (1.0, output) : chip.next (1.0);
        if (i >= settleSamples)
            samples.push_back (value);
    }
    return samples;
}

double toneFrequency (double period) { return psg::clockStepsPerSecond / (2.0 * period); }

// The step that the table is built to hold, computed afresh in double precision from its
// design (a Kaiser-windowed sinc, integrated): 0 at `delay` samples before the step's time,
// 0.5 at it and 1 at `delay` samples after.
class DesignedStep
{
public:
    DesignedStep()
    {
        cumulative.push_back (0.0);
        for (int i = 0; i < gridPoints; ++i)
            cumulative.push_back (cumulative.back() + integrate (gridTime (i), gridTime (i + 1)));
    }

    double at (double time) const
    {
        if (time <= -halfWidth) return 0.0;
        if (time >= halfWidth)  return 1.0;
        const auto below = std::min (static_cast<int> ((time + halfWidth) * gridPerSample), gridPoints - 1);
        return (cumulative[static_cast<std::size_t> (below)] + integrate (gridTime (below), time)) / cumulative.back();
    }

private:
    static constexpr double halfWidth = psg::BandLimitedSteps::delay;
    static constexpr int gridPerSample = 256;
    static constexpr int gridPoints = 2 * psg::BandLimitedSteps::delay * gridPerSample;

    static double gridTime (int point) { return static_cast<double> (point) / gridPerSample - halfWidth; }

    static double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 100 && term > sum * 1.0e-17; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    static double impulse (double time)
    {
        constexpr double pi = 3.14159265358979323846;
        const auto relative = time / halfWidth;
        if (std::abs (relative) >= 1.0)
            return 0.0;
        const auto x = pi * 2.0 * psg::BandLimitedSteps::cutoff * time;
        const auto sinc = x == 0.0 ? 1.0 : std::sin (x) / x;
        const auto beta = psg::BandLimitedSteps::kaiserBeta;
        return sinc * besselI0 (beta * std::sqrt (1.0 - relative * relative)) / besselI0 (beta);
    }

    // Simpson's rule, fine enough that its error is far below a float's resolution.
    static double integrate (double from, double to)
    {
        constexpr int parts = 16;
        const auto h = (to - from) / parts;
        auto sum = impulse (from) + impulse (to);
        for (int i = 1; i < parts; ++i)
            sum += impulse (from + h * i) * (i % 2 == 1 ? 4.0 : 2.0);
        return sum * h / 3.0;
    }

    std::vector<double> cumulative;
};
} // namespace

// A single change of level becomes the tabulated step: it leaves the old level, reaches the
// new one after `taps` samples, and crosses the middle `delay` samples after it happened.
TEST (BandLimitedOutput, OneStepRisesAroundItsTimeAndSettlesOnTheNewLevel)
{
    for (const auto time : { 0.0, 0.25, 0.5, 0.999, 1.0 })
    {
        psg::BandLimitedOutput output;
        output.restart (0.1f);
        output.stepTo (0.3f, time);
        std::vector<float> samples;
        for (int i = 0; i < 2 * psg::BandLimitedSteps::taps; ++i)
            samples.push_back (output.next());

        EXPECT_NEAR (samples.front(), 0.1f, 2.0e-4f) << "step at " << time;
        for (std::size_t i = psg::BandLimitedSteps::taps; i < samples.size(); ++i)
            ASSERT_EQ (samples[i], 0.3f) << "step at " << time << ", sample " << i;

        // The rise is centred on the step's time, `delay` samples late: sample i sits at
        // i + 1 - time sample intervals after the step.
        const auto middle = static_cast<double> (psg::BandLimitedSteps::delay) - 1.0 + time;
        const auto below = static_cast<std::size_t> (std::floor (middle));
        EXPECT_LE (samples[below], 0.2f + 1.0e-6f) << "step at " << time;
        EXPECT_GE (samples[below + 1], 0.2f - 1.0e-6f) << "step at " << time;
    }
}

// Between its tabulated positions a step is interpolated: at any time within the sample it
// must still follow the designed step. The error of linear interpolation grows with the
// square of the spacing of the rows: 64 rows keep it at 2.8e-5 of the step's height (-91 dB),
// 32 would leave four times, 16 rows sixteen times as much.
TEST (BandLimitedOutput, StepAtAnyTimeFollowsTheDesignedStep)
{
    const DesignedStep designed;
    std::mt19937 random (2718);
    std::uniform_real_distribution<double> anyTime (0.0, 1.0);

    double worst = 0.0, worstTime = 0.0;
    for (int trial = 0; trial < 200; ++trial)
    {
        const auto time = trial < 2 ? static_cast<double> (trial) : anyTime (random);
        psg::BandLimitedOutput output;
        output.stepTo (1.0f, time);
        for (int i = 0; i < psg::BandLimitedSteps::taps; ++i)
        {
            // Sample i closes the interval i + 1 - time after the step, heard `delay` late.
            const auto expected = designed.at (i + 1.0 - time - psg::BandLimitedSteps::delay);
            const auto error = std::abs (static_cast<double> (output.next()) - expected);
            if (error > worst)
            {
                worst = error;
                worstTime = time;
            }
        }
    }

    std::printf ("largest deviation from the designed step: %.2e (%.1f dB), step at %.4f\n", worst,
                 20.0 * std::log10 (worst), worstTime);
    EXPECT_LE (worst, 5.0e-5) << "step at " << worstTime;
}

// Noise at about 2.3 clocks per output sample, heard alone (it takes a path of its own) and
// gated by a tone that changes on every sample (the path that merges the generators in time
// order): each change of its output bit must become a step at the exact time of its clock.
// The reference places the same steps at times computed afresh from the clock count, clock n
// falling n / increment sample intervals after the start, and reads the bit from the register
// clocked on its own.
TEST (BandLimitedOutput, NoiseChangesLandAtTheTimesOfTheirClocks)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* name;
        bool toneEnabled;
    };

    for (const auto& c : { Case { "noise alone", false }, Case { "noise gated by a tone", true } })
    {
        PsgRegisters r;
        r.noiseEnabled = true;
        r.noisePeriod = 1.0;
        r.toneEnabled = c.toneEnabled;
        r.tonePeriod = 3.3;   // about 1.4 toggles per output sample
        r.fixedAmplitude = 30;
        r.envelopeShape = EnvelopeShape::fixedVolume;

        PsgChip chip;
        psg::BandLimitedOutput output;
        chip.setRegisters (r, rate);

        const auto noiseIncrement = psg::clockStepsPerSecond / (2.0 * r.noisePeriod) / rate;
        const auto toneIncrement = psg::clockStepsPerSecond / r.tonePeriod / rate;
        const auto high = static_cast<float> (psg::volumeTable.back() * psg::outputGain);

        psg::BandLimitedOutput reference;
        std::uint32_t shiftRegister = psg::noiseRegisterSeed;
        bool noiseHigh = false, toneHigh = false;
        double noiseClocks = 0.0, toneToggles = 0.0;
        double worst = 0.0;

        for (int i = 0; i < 4000; ++i)
        {
            for (;;)
            {
                const auto noiseAt = (noiseClocks + 1.0) / noiseIncrement;
                const auto toneAt = c.toneEnabled ? (toneToggles + 1.0) / toneIncrement : std::numeric_limits<double>::infinity();
                const auto at = std::min (noiseAt, toneAt);
                if (at > i + 1.0)
                    break;

                if (noiseAt <= toneAt)
                {
                    shiftRegister = PsgChip::clockNoiseRegister (shiftRegister);
                    noiseHigh = (shiftRegister & (1u << 16)) != 0;
                    noiseClocks += 1.0;
                }
                else
                {
                    toneHigh = ! toneHigh;
                    toneToggles += 1.0;
                }
                reference.stepTo (noiseHigh && (toneHigh || ! c.toneEnabled) ? high : 0.0f, at - i);
            }

            const auto expected = reference.next();
            const auto actual = chip.nextBandLimited (1.0, output);
            worst = std::max (worst, static_cast<double> (std::abs (actual - expected)));
        }

        EXPECT_LE (worst, 1.0e-6) << c.name;
    }
}

// The band-limited path takes the generators through the same states as the sampled one and
// knows the sampled output value, bit for bit, for tone, noise and envelope at every rate.
TEST (BandLimitedOutput, GeneratorsMoveExactlyAsInTheSampledOutput)
{
    std::mt19937 random (1414);
    std::uniform_real_distribution<double> tonePeriod (1.0, 300.0), envelopePeriod (1.0, 40.0);
    std::uniform_int_distribution<int> noisePeriod (0, 31), shape (0, 4), flag (0, 1), amplitude (0, 31);

    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        PsgChip sampled, bandLimited;
        psg::BandLimitedOutput output;
        for (int set = 0; set < 40; ++set)
        {
            PsgRegisters r;
            r.tonePeriod = set % 7 == 0 ? 0.05 : tonePeriod (random);   // 0.05: too fast to place one by one
            r.noisePeriod = noisePeriod (random);
            r.envelopePeriod = envelopePeriod (random);
            r.envelopeShape = static_cast<EnvelopeShape> (shape (random));
            r.toneEnabled = flag (random) == 1;
            r.noiseEnabled = flag (random) == 1;
            r.envelopeEnabled = flag (random) == 1;
            r.fixedAmplitude = amplitude (random);

            sampled.setRegisters (r, rate);
            bandLimited.setRegisters (r, rate);
            for (int i = 0; i < 300; ++i)
            {
                const auto expected = sampled.next (1.0);
                bandLimited.nextBandLimited (1.0, output);
                ASSERT_EQ (output.level(), expected) << rate << " Hz, set " << set << ", sample " << i;
                ASSERT_TRUE (bandLimited.getState() == sampled.getState()) << rate << " Hz, set " << set << ", sample " << i;
            }
        }
    }
}

// A held tone (tone only, volume 15) at 48 kHz: the sampled output carries aliases far off the
// harmonic series; the band-limited one keeps them 60 dB below the total and 70 dB below the
// fundamental.
TEST (BandLimitedOutput, PureToneStaysOnItsHarmonicSeries)
{
    constexpr double rate = 48000.0;
    for (const auto note : { 60, 84, 96, 108 })
    {
        const auto period = tuning::basePeriods (tuning::noteFrequency (note), EngineParameters {}).tone;
        const auto fundamental = toneFrequency (period);

        const auto clean = spectrum::harmonicReport (renderHeld (chip_test::toneOnly (period), rate, true), fundamental, rate);
        EXPECT_LE (clean.offHarmonicDb, -60.0) << "note " << note;
        EXPECT_LE (clean.worstInharmonicDb, -70.0) << "note " << note;

        // The same measurement finds the aliasing of the sampled output.
        const auto sampled = spectrum::harmonicReport (renderHeld (chip_test::toneOnly (period), rate, false), fundamental, rate);
        EXPECT_GT (sampled.worstInharmonicDb, -60.0) << "note " << note;

        std::printf ("note %d (%.1f Hz): sampled %.1f dB off the series, worst %.1f dB; band-limited %.1f dB, worst %.1f dB\n",
                     note, fundamental, sampled.offHarmonicDb, sampled.worstInharmonicDb, clean.offHarmonicDb,
                     clean.worstInharmonicDb);
    }
}

// The envelope's fastest sawtooth (period 1, 6927 Hz, 32 steps a cycle) is periodic too: its
// steps land on its harmonic series only when they are band-limited.
TEST (BandLimitedOutput, FastEnvelopeStaysOnItsHarmonicSeries)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        PsgRegisters r;
        r.envelopeShape = EnvelopeShape::sawtoothFalling;
        r.envelopeEnabled = true;
        r.envelopePeriod = 1.0;
        const auto fundamental = psg::clockStepsPerSecond / psg::envelopeLevelCount;

        const auto clean = spectrum::harmonicReport (renderHeld (r, rate, true), fundamental, rate);
        EXPECT_LE (clean.offHarmonicDb, -60.0) << rate << " Hz";
        EXPECT_LE (clean.worstInharmonicDb, -70.0) << rate << " Hz";

        const auto sampled = spectrum::harmonicReport (renderHeld (r, rate, false), fundamental, rate);
        EXPECT_GT (sampled.worstInharmonicDb, -50.0) << rate << " Hz";
    }
}

// Noise at period 0 changes 221675 times a second; its spectrum is almost flat up to the
// Nyquist frequency and beyond. Sampled, what lies above folds back and the top of the band
// stays as loud as the middle; band-limited, the top falls away with the filter.
TEST (BandLimitedOutput, NoiseFoldsNothingBackFromAboveNyquist)
{
    constexpr double rate = 48000.0;
    PsgRegisters r;
    r.noiseEnabled = true;
    r.noisePeriod = 0.0;
    r.fixedAmplitude = 30;

    const auto top = [] (const std::vector<float>& signal) {
        const auto power = spectrum::powerSpectrum (signal);
        return spectrum::decibels (spectrum::bandPower (power, rate, 23500.0, 24000.0)
                                   / spectrum::bandPower (power, rate, 1000.0, 5000.0));
    };

    EXPECT_LE (top (renderHeld (r, rate, true)), -60.0);
    EXPECT_GT (top (renderHeld (r, rate, false)), -3.0);
}
