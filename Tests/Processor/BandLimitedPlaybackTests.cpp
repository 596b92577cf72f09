// Band-Limited Output played through the processor: the switch changes only how the chip's
// output becomes samples, and a switch during a note crossfades.

#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// Renders `numSamples` of a note held from sample 0 in blocks of `blockSize`; before the block
// starting at each position in `switches`, Band-Limited Output flips.
std::vector<float> renderWithSwitches (BrindleAudioProcessor& processor, int numSamples, int blockSize,
                                       const std::vector<int>& switches = {})
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto on = processor.getValueTreeState().getRawParameterValue (idOf (Param::bandLimited))->load() >= 0.5f;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (const auto position : switches)
        {
            if (position == start)
            {
                on = ! on;
                engine_test::setParameter (processor, idOf (Param::bandLimited), on ? 1.0f : 0.0f);
            }
        }

        midi.clear();
        if (start == 0)
            midi.addEvent (engine_test::noteOn (69), 0);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

// Tone, noise and a fast envelope on every step, the volume falling step by step.
void useBusyInstrument (BrindleAudioProcessor& processor)
{
    auto& bank = processor.getBank();
    for (std::size_t n = 0; n < bank::numSteps; ++n)
    {
        bank.setSampleStep (stepField::volume, 0, static_cast<int> (n), 15 - static_cast<int> (n % 16));
        bank.setSampleStep (stepField::noise, 0, static_cast<int> (n), static_cast<int> (n % 4));
        bank.setSampleStep (stepField::toneOn, 0, static_cast<int> (n), 1);
        bank.setSampleStep (stepField::noiseOn, 0, static_cast<int> (n), n % 3 == 0 ? 1 : 0);
        bank.setSampleStep (stepField::envelopeOn, 0, static_cast<int> (n), n % 5 == 0 ? 1 : 0);
    }
    bank.setSampleLoopEnd (0, 63);
    engine_test::setParameter (processor, idOf (Param::envShape), 1.0f);
    engine_test::setParameter (processor, idOf (Param::envMode), 1.0f);
    engine_test::setParameter (processor, idOf (Param::manualEnvVal), 3.0f);
}

std::unique_ptr<BrindleAudioProcessor> preparedProcessor (double rate, int blockSize, bool bandLimited)
{
    auto processor = std::make_unique<BrindleAudioProcessor>();
    useBusyInstrument (*processor);
    engine_test::setParameter (*processor, idOf (Param::bandLimited), bandLimited ? 1.0f : 0.0f);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

int firstDifference (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (a[static_cast<std::size_t> (i)] != b[static_cast<std::size_t> (i)])
            return i;
    return -1;
}
} // namespace

// Off: exactly the sampled output. Switched on during the note, the output crossfades over
// 5 ms into exactly what the band-limited output plays (its steps only reach back 32
// samples); switched off again, it crossfades back into exactly the sampled output.
TEST (BandLimitedPlayback, SwitchingDuringANoteCrossfadesBetweenTheTwoRenders)
{
    for (const auto& [rate, blockSize] : { std::pair { 44100.0, 100 }, std::pair { 96000.0, 160 } })
    {
        SCOPED_TRACE (rate);
        const auto switchOn = blockSize * 40, switchOff = blockSize * 80, length = blockSize * 120;

        const auto sampled = renderWithSwitches (*preparedProcessor (rate, blockSize, false), length, blockSize);
        const auto bandLimited = renderWithSwitches (*preparedProcessor (rate, blockSize, true), length, blockSize);
        auto toggledProcessor = preparedProcessor (rate, blockSize, false);
        const auto toggled = renderWithSwitches (*toggledProcessor, length, blockSize, { switchOn, switchOff });

        const auto fade = toggledProcessor->getSequencer().outputFadeLength();
        EXPECT_EQ (fade, static_cast<int> (std::lround (0.005 * rate)));

        ASSERT_NE (firstDifference (sampled, bandLimited, 0, switchOn), -1) << "the two renders should differ";
        EXPECT_EQ (firstDifference (toggled, sampled, 0, switchOn), -1);
        EXPECT_NE (firstDifference (toggled, sampled, switchOn, switchOn + fade / 2), -1) << "the fade starts at once";
        EXPECT_EQ (firstDifference (toggled, bandLimited, switchOn + fade, switchOff), -1);
        EXPECT_NE (firstDifference (toggled, bandLimited, switchOff, switchOff + fade / 2), -1) << "the fade starts at once";
        EXPECT_EQ (firstDifference (toggled, sampled, switchOff + fade, length), -1);

        // During the fade the output lies between the two renders' ranges around it.
        for (const auto start : { switchOn, switchOff })
        {
            for (int i = start; i < start + fade; ++i)
            {
                const auto a = sampled[static_cast<std::size_t> (i)], b = bandLimited[static_cast<std::size_t> (i)];
                const auto v = toggled[static_cast<std::size_t> (i)];
                // The cold-started band-limited part needs its first 32 samples to agree with b.
                const auto slack = i < start + 32 ? 0.3f : 1.0e-6f;
                ASSERT_GE (v, std::min (a, b) - slack) << "sample " << i;
                ASSERT_LE (v, std::max (a, b) + slack) << "sample " << i;
            }
        }
    }
}

// The generators, the tick and the sequencer move exactly as with the switch off at every
// rate and block size; only the output differs, and it stays finite and in range.
TEST (BandLimitedPlayback, PitchTicksAndSequencerAreUnchangedAtEveryRateAndBlockSize)
{
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (const auto blockSize : { 1, 333, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            const auto length = static_cast<int> (rate * 0.3) / blockSize * blockSize + blockSize;
            auto off = preparedProcessor (rate, blockSize, false);
            auto on = preparedProcessor (rate, blockSize, true);
            const auto sampled = renderWithSwitches (*off, length, blockSize);
            const auto bandLimited = renderWithSwitches (*on, length, blockSize);

            EXPECT_TRUE (on->getSequencer().getChip().getState() == off->getSequencer().getChip().getState());
            EXPECT_EQ (on->getSequencer().getState().samplePosition, off->getSequencer().getState().samplePosition);
            EXPECT_EQ (on->getSequencer().getState().tickCounter, off->getSequencer().getState().tickCounter);

            double sampledSquares = 0.0, bandLimitedSquares = 0.0;
            for (std::size_t i = 0; i < sampled.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (bandLimited[i])) << i;
                ASSERT_GE (bandLimited[i], -0.1f) << i;
                ASSERT_LE (bandLimited[i], 0.35f) << i;
                sampledSquares += static_cast<double> (sampled[i] * sampled[i]);
                bandLimitedSquares += static_cast<double> (bandLimited[i] * bandLimited[i]);
            }
            // The same sound with its top removed: nearly the same power.
            EXPECT_NEAR (bandLimitedSquares / sampledSquares, 1.0, 0.2);
        }
    }
}
