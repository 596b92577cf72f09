/*
 * Tests PsgChip's sampled output, produced by render with a register set, a gate and a sample
 * rate. Each test checks the output values and the counters, levels and noise register exposed by
 * getState. Several tests run a small reference model alongside the chip: the tone, noise and
 * envelope counters are advanced one whole step at a time and checked against what the chip
 * reaches in one call. Output levels are volumeTable entries scaled by 0.25. Rendering at
 * psg::clockStepsPerSecond as the sample rate with a period of 1 gives exactly one step per
 * sample, which makes step sequences easy to count.
 */
#include "Engine/PsgChip.h"
#include "Engine/PsgTables.h"

#include "Support/ChipFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

// Holds one amplitude steady by choosing the fixedVolume shape. Fields not set here keep their
// PsgRegisters defaults.
PsgRegisters constantLevel (int amplitude)
{
    PsgRegisters r;
    r.fixedAmplitude = amplitude;
    r.envelopeShape = EnvelopeShape::fixedVolume;
    return r;
}

// Envelope level after every step, one step per output sample (period chosen so that the
// envelope moves exactly once per sample at 221675 Hz).
std::vector<int> envelopeLevels (EnvelopeShape shape, int steps)
{
    PsgChip chip;
    PsgRegisters r;
    r.envelopeShape = shape;
    r.envelopePeriod = 1.0;
    std::vector<int> levels;
    for (int i = 0; i < steps; ++i)
    {
        chip.render (r, 1.0, psg::clockStepsPerSecond);
        levels.push_back (chip.getState().envelopeLevel);
    }
    return levels;
}
} // namespace

TEST (Chip, ToneAt503Point8Gives220HzSquareBetweenZeroAndTableLevel)
{
    PsgChip chip;
    const auto registers = chip_test::toneOnly (503.8);
    const auto high = static_cast<float> (psg::volumeTable[15] * 0.25);

    int risingEdges = 0;
    float previous = 0.0f;
    // Renders one second of output, so the number of rising edges is the tone frequency: 221675 /
    // (2 × 503.8) ≈ 220.0.
    for (int i = 0; i < static_cast<int> (rate); ++i)
    {
        const auto value = chip.render (registers, 1.0, rate);
        ASSERT_TRUE (value == 0.0f || value == high) << "sample " << i << " = " << value;
        if (value > previous)
            ++risingEdges;
        previous = value;
    }

    EXPECT_NEAR (risingEdges, 220, 1);
}

TEST (Chip, FixedAmplitudeMapsPairsOfLevelsOntoTheOutputTable)
{
    struct Case { int amplitude; double expected; };
    // Amplitude a uses table entry a / 2, so 28 and 29 share an entry and 29 maps to 14. Each
    // entry is scaled by 0.25. Out-of-range amplitudes such as 200 and -5 clamp to the top and
    // bottom of the table.
    const Case cases[] = {
        { 28, 0.84222 * 0.25 }, { 29, 0.84222 * 0.25 }, { 30, 0.25 }, { 31, 0.25 },
        { 0, 0.0 }, { 1, 0.0 }, { 2, 0.01275 * 0.25 }, { 16, 0.15857 * 0.25 },
        { 200, 0.25 }, { -5, 0.0 }
    };

    for (const auto& c : cases)
    {
        PsgChip chip;
        for (int i = 0; i < 10; ++i)
            EXPECT_FLOAT_EQ (chip.render (constantLevel (c.amplitude), 1.0, rate), static_cast<float> (c.expected))
                << "fixed amplitude " << c.amplitude;
    }
}

TEST (Chip, GateAndSoundOnSilenceTheOutput)
{
    PsgChip chip;
    // A gate of 0 silences the output, and so does soundOn being false while the gate is 1.
    EXPECT_EQ (chip.render (constantLevel (30), 0.0, rate), 0.0f);

    auto muted = constantLevel (30);
    muted.soundOn = false;
    EXPECT_EQ (chip.render (muted, 1.0, rate), 0.0f);
}

TEST (Chip, ShapeFWithEnvelopeEnabledFollowsTheFixedAmplitude)
{
    PsgChip chip;
    // Even with the envelope enabled, the fixedVolume shape makes the chip take its level from the
    // fixed amplitude.
    auto r = constantLevel (16);
    r.envelopeEnabled = true;
    r.envelopeShape = EnvelopeShape::fixedVolume;
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ (chip.render (r, 1.0, rate), static_cast<float> (0.15857 * 0.25));
}

TEST (Chip, EnvelopeShapesRunTheirLevelSequences)
{
    // Shape 0 falls and wraps; shape 1 is a triangle that holds each end for two steps.
    auto sawtooth = envelopeLevels (EnvelopeShape::sawtoothFalling, 40);
    std::vector<int> expectedSaw;
    for (int i = 0; i < 40; ++i)
        expectedSaw.push_back ((31 - 1 - i + 64) % 32);
    EXPECT_EQ (sawtooth, expectedSaw);

    auto triangle = envelopeLevels (EnvelopeShape::triangleFalling, 70);
    std::vector<int> expectedTriangle;
    for (int level = 30; level >= 0; --level) expectedTriangle.push_back (level);
    for (int level = 0; level <= 31; ++level) expectedTriangle.push_back (level);
    for (int level = 31; expectedTriangle.size() < 70; --level) expectedTriangle.push_back (level);
    EXPECT_EQ (triangle, expectedTriangle);

    auto rising = envelopeLevels (EnvelopeShape::sawtoothRising, 34);
    // The rising sawtooth starts at 0, so the first recorded level is 1. It reaches 31 at index 30
    // and wraps to 0 at index 31.
    EXPECT_EQ (rising[0], 1);
    EXPECT_EQ (rising[30], 31);
    EXPECT_EQ (rising[31], 0);
}

TEST (Chip, EnvelopeDrivesTheOutputThroughTheTable)
{
    PsgChip chip;
    PsgRegisters r;
    r.envelopeEnabled = true;
    r.envelopeShape = EnvelopeShape::sawtoothFalling;
    r.envelopePeriod = 1.0;
    // The first render leaves the level at 30, and the second takes it to 29, which uses table
    // entry 29 / 2 = 14.
    chip.render (r, 1.0, psg::clockStepsPerSecond);     // level 30
    EXPECT_FLOAT_EQ (chip.render (r, 1.0, psg::clockStepsPerSecond), static_cast<float> (psg::volumeTable[14] * 0.25)); // 29
}

TEST (Chip, ShapeChangeRestartsTheEnvelopeOnTheFirstSampleWithTheNewShape)
{
    PsgChip chip;
    PsgRegisters r;
    r.envelopeShape = EnvelopeShape::sawtoothFalling;
    // A period of 1000 at 44100 Hz gives about 0.005 steps per sample. About 25 steps happen in
    // 5000 samples, and the first sample after a shape change shows the new start level with no
    // step taken yet.
    r.envelopePeriod = 1000.0;
    for (int i = 0; i < 5000; ++i)
        chip.render (r, 1.0, rate);
    ASSERT_LT (chip.getState().envelopeLevel, 31);

    r.envelopeShape = EnvelopeShape::triangleRising;
    chip.render (r, 1.0, rate);
    EXPECT_EQ (chip.getState().envelopeLevel, 0);
    EXPECT_EQ (chip.getState().envelopeDirection, 1);

    r.envelopeShape = EnvelopeShape::triangleFalling;
    chip.render (r, 1.0, rate);
    EXPECT_EQ (chip.getState().envelopeLevel, 31);
    EXPECT_EQ (chip.getState().envelopeDirection, -1);
}

// A note start and a change of shape start the envelope from the same place for every shape:
// "C", "E" and "F" at the bottom, rising; "8" and "A" at the top, falling.
TEST (Chip, NoteStartAndShapeChangeStartTheEnvelopeAlike)
{
    // Codes 0–4 map onto the five shapes, and codes 2 and above start at the bottom and rise.
    // Rendering first with the next code makes sure the later setRegisters call really changes the
    // shape.
    for (int code = 0; code <= 4; ++code)
    {
        const auto shape = static_cast<EnvelopeShape> (code);
        const auto other = static_cast<EnvelopeShape> ((code + 1) % 5);
        const bool rising = code >= 2;

        PsgRegisters r;
        r.envelopePeriod = 3.0;
        r.envelopeShape = other;
        PsgChip changed, started;
        for (int i = 0; i < 100; ++i)
        {
            changed.render (r, 1.0, rate);
            started.render (r, 1.0, rate);
        }

        r.envelopeShape = shape;
        changed.setRegisters (r, rate);
        // A shape change through setRegisters and a full restart must each clear the envelope
        // counter and set the same start level and direction.
        started.restart (true, shape);

        for (const auto* chip : { &changed, &started })
        {
            const auto& state = chip->getState();
            const auto* name = chip == &changed ? "shape change" : "note start";
            EXPECT_EQ (state.envelopeLevel, rising ? 0 : 31) << name << ", shape " << code;
            EXPECT_EQ (state.envelopeDirection, rising ? 1 : -1) << name << ", shape " << code;
            EXPECT_EQ (state.envelopeCounter, 0.0) << name << ", shape " << code;
        }
    }
}

TEST (Chip, ShiftRegisterCycleHas104039StatesWith52039Ones)
{
    std::uint32_t value = psg::noiseRegisterSeed;
    int ones = 0;
    int clocks = 0;
    std::vector<int> firstBits;
    do
    {
        value = PsgChip::clockNoiseRegister (value);
        const auto bit = static_cast<int> ((value >> 16) & 1u);
        ones += bit;
        if (firstBits.size() < 3)
            firstBits.push_back (bit);
        ++clocks;
    } while (value != static_cast<std::uint32_t> (psg::noiseRegisterSeed) && clocks < 200000);

    EXPECT_EQ (clocks, 104039);
    EXPECT_EQ (ones, 52039);
    EXPECT_EQ (firstBits, (std::vector<int> { 1, 0, 0 }));
}

TEST (Chip, NoiseFollowsTheShiftRegisterClockByClock)
{
    // Reference: the counter loses one whole step at a time and the register is clocked for
    // each. The last two cases clock more than one full cycle of the register per sample.
    struct Case { double period, sampleRate; int samples; };
    const Case cases[] = { { 0.0, 48000.0, 20000 }, { 3.7, 44100.0, 20000 }, { 31.0, 96000.0, 20000 },
                           { 0.0, 2.0, 3 }, { 0.0, 1.0, 3 } };

    for (const auto& c : cases)
    {
        PsgChip chip;
        PsgRegisters r;
        r.noiseEnabled = true;
        r.noisePeriod = c.period;
        r.fixedAmplitude = 30;
        chip.restart (true, EnvelopeShape::fixedVolume);

        // The increment is noise clocks per sample. The max makes period 0 behave like 0.5. For
        // example, period 3.7 at 44100 Hz gives 221675 / 7.4 / 44100 ≈ 0.68, and period 0 at 2 Hz
        // gives 110837.5 clocks, more than the 104039-state cycle.
        const auto increment = psg::clockStepsPerSecond / std::max (2.0 * c.period, 1.0) / c.sampleRate;
        double counter = 0.0;
        std::uint32_t reference = psg::noiseRegisterSeed;
        int bit = 0;

        for (int i = 0; i < c.samples; ++i)
        {
            counter += increment;
            while (counter >= 1.0)
            {
                counter -= 1.0;
                reference = PsgChip::clockNoiseRegister (reference);
                bit = static_cast<int> ((reference >> 16) & 1u);
            }

            const auto output = chip.render (r, 1.0, c.sampleRate);
            ASSERT_EQ (chip.getState().noiseShiftRegister, reference) << "period " << c.period << ", sample " << i;
            // The output must be nonzero exactly when bit 16 of the register is set.
            ASSERT_EQ (output > 0.0f, bit == 1) << "period " << c.period << ", sample " << i;
        }
    }
}

TEST (Chip, NoiseStaysSilentUntilTheFirstClockAfterARestart)
{
    PsgChip chip;
    PsgRegisters r;
    r.noiseEnabled = true;
    r.noisePeriod = 31.0; // one clock every 62 / 221675 s: about every 12 samples
    r.fixedAmplitude = 30;
    chip.restart (true, EnvelopeShape::fixedVolume);

    int firstSound = -1;
    for (int i = 0; i < 20 && firstSound < 0; ++i)
        if (chip.render (r, 1.0, rate) > 0.0f)
            firstSound = i;

    // 221675 / 62 / 44100 clocks per sample: the first clock lands on sample 12 (index 12).
    EXPECT_EQ (firstSound, 12);
}

TEST (Chip, NoisePeriodsZeroAndOneHalfClockAlike)
{
    // Periods 0 and 0.5 both clock at the rate of period 0.5, so both chips must match on every
    // sample and end in identical states.
    PsgChip a, b;
    PsgRegisters ra, rb;
    ra.noiseEnabled = rb.noiseEnabled = true;
    ra.fixedAmplitude = rb.fixedAmplitude = 30;
    ra.noisePeriod = 0.0;
    rb.noisePeriod = 0.5;
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (a.render (ra, 1.0, rate), b.render (rb, 1.0, rate)) << "sample " << i;
    EXPECT_TRUE (a.getState() == b.getState());
}

TEST (Chip, ToneParityStaysExactForHugeIncrements)
{
    // An odd number of toggles per sample flips the output; an even number keeps it.
    struct Case { double stepsPerSample; int expectedAfterOneSample; };
    // A sample rate of 1 makes the increment equal stepsPerSample. 9007199254740992 is 2^53, where
    // a double no longer holds every odd integer. The check that follows makes sure each increment
    // is exact, and a toneCounter below 1 shows that every whole toggle was used up.
    const Case cases[] = { { 1.0, 1 }, { 2.0, 0 }, { 3.0, 1 }, { 1000001.0, 1 }, { 1000000.0, 0 },
                           { 9007199254740992.0, 0 } };

    for (const auto& c : cases)
    {
        PsgChip chip;
        const auto period = psg::clockStepsPerSecond / c.stepsPerSample;
        ASSERT_EQ (psg::clockStepsPerSecond / period / 1.0, c.stepsPerSample) << "inexact fixture";
        chip.render (chip_test::toneOnly (period), 1.0, 1.0);
        EXPECT_EQ (chip.getState().toneOutput, c.expectedAfterOneSample) << c.stepsPerSample << " steps";
        EXPECT_LT (chip.getState().toneCounter, 1.0);
    }
}

TEST (Chip, ExtremeRatesAndPeriodsStayFiniteAndBounded)
{
    // A denormal period turns the step rate infinite; the counters must not become NaN and
    // the noise and envelope loops must stay bounded.
    PsgChip chip;
    PsgRegisters r;
    r.tonePeriod = 1.0e-310;
    r.toneEnabled = r.noiseEnabled = r.envelopeEnabled = true;
    r.envelopeShape = EnvelopeShape::triangleFalling;
    for (double sampleRate : { 1.0e-300, 0.5, 44100.0, 1.0e12 })
    {
        for (int i = 0; i < 20; ++i)
        {
            const auto value = chip.render (r, 1.0, sampleRate);
            ASSERT_TRUE (std::isfinite (value));
            ASSERT_GE (value, 0.0f);
            // 0.25 is the top table level times the 0.25 scale, so no extreme input may exceed it.
            ASSERT_LE (value, 0.25f);
        }
        EXPECT_FALSE (std::isnan (chip.getState().toneCounter));
        EXPECT_FALSE (std::isnan (chip.getState().noiseCounter));
        EXPECT_FALSE (std::isnan (chip.getState().envelopeCounter));
    }
}

TEST (Chip, RestartKeepsTonePhaseUnlessFull)
{
    PsgChip chip;
    const auto r = chip_test::toneOnly (100.0);
    for (int i = 0; i < 7; ++i)
        chip.render (r, 1.0, rate);
    const auto before = chip.getState();

    // A partial restart keeps the tone counter and output but still sets the noise register to
    // 65535.
    chip.restart (false, EnvelopeShape::fixedVolume);
    EXPECT_EQ (chip.getState().toneCounter, before.toneCounter);
    EXPECT_EQ (chip.getState().toneOutput, before.toneOutput);
    EXPECT_EQ (chip.getState().noiseShiftRegister, 65535u);

    chip.restart (true, EnvelopeShape::sawtoothRising);
    EXPECT_EQ (chip.getState().toneCounter, 0.0);
    EXPECT_EQ (chip.getState().toneOutput, 0);
    EXPECT_EQ (chip.getState().envelopeLevel, 0);
    EXPECT_EQ (chip.getState().envelopeDirection, 1);
}

TEST (Chip, ManyEnvelopeStepsPerSampleMatchTheStepByStepRule)
{
    // Reference: one step at a time, as the hardware counts.
    auto stepOnce = [] (int& level, int& direction, bool sawtooth) {
        level += direction;
        if (sawtooth)
        {
            if (level > 31) level -= 32;
            if (level < 0)  level += 32;
        }
        else if (level > 31 || level < 0)
        {
            level = level > 31 ? 31 : 0;
            direction = -direction;
        }
    };

    for (int code = 0; code <= 4; ++code)
    {
        const auto shape = static_cast<EnvelopeShape> (code);
        const auto rising = shape >= EnvelopeShape::sawtoothRising;
        for (double stepsPerSample : { 4.0, 31.0, 63.0, 64.0, 65.0, 127.0, 1000.0 })
        {
            PsgChip chip;
            PsgRegisters r;
            r.envelopeShape = shape;
            r.envelopePeriod = 1.0 / stepsPerSample;
            // This first render applies the shape's start level and then takes stepsPerSample
            // steps, which the reference below repeats before comparing. For example, with 65
            // steps from 31 on the falling sawtooth, 31 − 65 = −34, which wraps to 30.
            chip.render (r, 1.0, psg::clockStepsPerSecond); // shape change, then the first steps

            int level = rising ? 0 : 31;
            int direction = rising ? 1 : -1;
            const bool sawtooth = shape == EnvelopeShape::sawtoothFalling || shape == EnvelopeShape::sawtoothRising;
            for (int i = 0; i < static_cast<int> (stepsPerSample); ++i)
                stepOnce (level, direction, sawtooth);

            for (int sample = 0; sample < 50; ++sample)
            {
                ASSERT_EQ (chip.getState().envelopeLevel, level) << "shape " << code << ", " << stepsPerSample << " steps, sample " << sample;
                ASSERT_EQ (chip.getState().envelopeDirection, direction) << "shape " << code;
                chip.render (r, 1.0, psg::clockStepsPerSecond);
                for (int i = 0; i < static_cast<int> (stepsPerSample); ++i)
                    stepOnce (level, direction, sawtooth);
            }
        }
    }
}
