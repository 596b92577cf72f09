// The sequencer played through the processor, as a host drives it: notes, parameter changes and
// bank edits arriving between and inside blocks.

#include "Engine/InstrumentSequencer.h"
#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
// At 44100 Hz, 882 samples make one sequencer tick, which is 50 ticks a second.
constexpr int samplesPerTick = 882; // 44100 / 50
} // namespace

TEST (Sequencer, DefaultInstrumentPlaysToneGatedByNoiseAtFullVolume)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    // One note from the untouched default instrument, long enough to cover many ticks.
    const auto out = engine_test::render (processor, 20000, 512, { { 0, engine_test::noteOn (60) } });

    int loud = 0;
    for (auto v : out)
    {
        // The default instrument only ever outputs silence or one level, 0.25, so each sample must
        // be exactly one of the two.
        ASSERT_TRUE (v == 0.0f || v == 0.25f) << v;
        loud += v > 0.0f ? 1 : 0;
    }
    // Tone and noise each high about half of the time.
    EXPECT_GT (loud, 3000);
    // Tone gated by noise is high when both are, roughly a quarter of the time: about 5000 of
    // 20000 samples, hence the 3000 and 7000 bounds.
    EXPECT_LT (loud, 7000);

    const auto& r = processor.getSequencer().getRegisters();
    EXPECT_TRUE (r.toneEnabled && r.noiseEnabled && r.envelopeEnabled);
    EXPECT_EQ (r.envelopeShape, EnvelopeShape::fixedVolume);
    EXPECT_EQ (r.fixedAmplitude, 30);
    // The expected period is not floored, so the default tuning keeps the fractional period.
    EXPECT_NEAR (r.tonePeriod, 221675.0 / tuning::noteFrequency (60), 1e-9);
}

TEST (Sequencer, PortamentoGlidesAndStopsAtTheTarget)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    engine_test::setParameter (processor, idOf (Param::cmdType), 3);
    engine_test::setParameter (processor, idOf (Param::cmdSpeed), 1);
    engine_test::setParameter (processor, idOf (Param::cmdSteps), 8);
    // Native tuning floors the periods, matching the floor in base60 and base72 below.
    engine_test::setParameter (processor, idOf (Param::perfectTune), 0);

    const auto base60 = std::floor (221675.0 / tuning::noteFrequency (60));
    const auto base72 = std::floor (221675.0 / tuning::noteFrequency (72));

    // The first note after prepareToPlay glides from a tone base of 0.
    engine_test::render (processor, 1, 1, { { 0, engine_test::noteOn (60) } });
    // A single sample in, before any tick has run, the register period reads 1.0.
    EXPECT_EQ (processor.getSequencer().getRegisters().tonePeriod, 1.0);
    engine_test::render (processor, samplesPerTick, 1);
    // One tick later the base has moved up by cmdSteps, 8.
    EXPECT_EQ (processor.getSequencer().getState().toneBase, 8.0);

    // Let note 60 settle, then glide to 72 by 8 per tick.
    engine_test::render (processor, samplesPerTick * 200, 512);
    // ASSERT because the glide checks below count from base60.
    ASSERT_EQ (processor.getSequencer().getState().toneBase, base60);
    engine_test::render (processor, 1, 1, { { 0, engine_test::noteOn (72) } });
    // The note-on alone does not move the base; the first glide step waits for the next tick.
    EXPECT_EQ (processor.getSequencer().getState().toneBase, base60);
    engine_test::render (processor, samplesPerTick, 1);
    // Note 72 has the shorter period, so the base steps down by 8 per tick.
    EXPECT_EQ (processor.getSequencer().getState().toneBase, base60 - 8);
    engine_test::render (processor, samplesPerTick * 100, 512);
    // 100 ticks at 8 per tick cover a gap of up to 800, more than the distance between the two
    // bases.
    EXPECT_EQ (processor.getSequencer().getState().toneBase, base72);
}

TEST (Sequencer, ReleasingTheUpperNoteRestartsTheSampleButKeepsTheTonePhase)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    // Loop end 63 lets the sample position reach 2 for the check below.
    processor.getBank().setSampleLoopEnd (0, 63);
    engine_test::render (processor, samplesPerTick * 3 + 100, 512,
                         { { 0, engine_test::noteOn (60) }, { samplesPerTick, engine_test::noteOn (64) } });
    // A snapshot of the chip's tone counter and output before a one-sample block that releases
    // note 64.
    const auto phaseBefore = processor.getSequencer().getChip().getState();
    ASSERT_EQ (processor.getSequencer().getState().samplePosition, 2);

    // One-sample block, so the expected tone phase advances by exactly one sample.
    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    midi.addEvent (engine_test::noteOff (64), 0);
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.getSequencer().getState().samplePosition, 0) << "the sample restarts";

    // The tone counter went on from where it was; a full restart would have zeroed it.
    auto expectedCounter = phaseBefore.toneCounter + 221675.0 / (221675.0 / tuning::noteFrequency (60)) / rate;
    auto expectedOutput = phaseBefore.toneOutput;
    // If the counter passes 1, only its fractional part is kept and the square output flips.
    if (expectedCounter >= 1.0)
    {
        expectedCounter -= std::floor (expectedCounter);
        expectedOutput = 1 - expectedOutput;
    }
    const auto& chip = processor.getSequencer().getChip().getState();
    EXPECT_DOUBLE_EQ (chip.toneCounter, expectedCounter);
    EXPECT_EQ (chip.toneOutput, expectedOutput);
}

TEST (Sequencer, ChangingActiveSampleMidNoteSwitchesDataWithoutRestarting)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    auto& bank = processor.getBank();
    bank.setSampleLoopEnd (0, 63);
    // Bank sample index 1 is the one the sample parameter selects with value 2, as the checks at
    // the end show.
    bank.setSampleStep (stepField::volume, 1, 2, 4);
    bank.setSampleStep (stepField::noiseOn, 1, 2, 0);
    bank.setSampleStep (stepField::toneOn, 1, 2, 0);
    engine_test::render (processor, samplesPerTick * 2 + 10, 512, { { 0, engine_test::noteOn (60) } });
    ASSERT_EQ (processor.getSequencer().getState().samplePosition, 2);

    // The switch happens mid-note, with the sample position at 2.
    engine_test::setParameter (processor, idOf (Param::sample), 2);
    const auto out = engine_test::render (processor, 4, 4);
    // The position stays at 2, so switching samples does not restart the note.
    EXPECT_EQ (processor.getSequencer().getState().samplePosition, 2);
    EXPECT_EQ (bank.selectedSample(), 1);
    // The first sample after the switch already plays step 2 of the new sample at volume 4, scaled
    // by the 0.25 output level.
    EXPECT_EQ (out[0], static_cast<float> (0.03996 * 0.25)) << "sample 2, step 2: volume 4, tone and noise off";
}

TEST (Sequencer, ExtremeBankValuesPlayWithoutNonFiniteOutput)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    auto& bank = processor.getBank();
    // INT_MIN is included to push the sequencer's arithmetic to its limits.
    const int extremes[] = { 1000000, -1000000, 2147483647, -2147483647 - 1 };

    for (int round = 0; round < 4; ++round)
    {
        const auto big = extremes[round];
        // Negating INT_MIN overflows, so its opposite is taken as INT_MAX instead.
        const auto opposite = big == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -big;
        for (std::size_t n = 0; n < bank::numSteps; ++n)
        {
            bank.setSampleStep (stepField::volume, 0, static_cast<int> (n), big);
            bank.setSampleStep (stepField::noise, 0, static_cast<int> (n), opposite);
            bank.setSampleStep (stepField::toneOffset, 0, static_cast<int> (n), big);
            bank.setSampleStep (stepField::volumeOperation, 0, static_cast<int> (n), big);
            bank.setSampleStep (stepField::toneOperation, 0, static_cast<int> (n), 1);
            // Envelope operation alternates between 0 and 1 from one round to the next.
            bank.setSampleStep (stepField::envelopeOperation, 0, static_cast<int> (n), round % 2);
            bank.setOrnamentStep (1, static_cast<int> (n), big);
        }
        bank.setSampleLoopStart (0, big);
        bank.setSampleLoopEnd (0, opposite);
        bank.setOrnamentLoopStart (1, opposite);
        bank.setOrnamentLoopEnd (1, big);
        engine_test::setParameter (processor, idOf (Param::ornament), 1);
        // Rounds use command types 1, 3, 5 and 7, with speed 1 and 255 steps.
        engine_test::setParameter (processor, idOf (Param::cmdType), static_cast<float> (round * 2 + 1));
        engine_test::setParameter (processor, idOf (Param::cmdSpeed), 1);
        engine_test::setParameter (processor, idOf (Param::cmdSteps), 255);

        const auto out = engine_test::render (processor, static_cast<int> (rate), 512,
                                              { { 0, engine_test::noteOn (20 + round * 30) } });
        for (auto v : out)
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 0.25f) << "round " << round << ": " << v;
        const auto& r = processor.getSequencer().getRegisters();
        // The registers must stay within these bounds, so a wrapped or overflowed value is caught
        // here as well as in the sound.
        EXPECT_TRUE (r.tonePeriod > 0.0 && r.tonePeriod <= 4096.0) << r.tonePeriod;
        EXPECT_TRUE (r.envelopePeriod >= 1.0 && r.envelopePeriod < 65536.0) << r.envelopePeriod;
    }
}
