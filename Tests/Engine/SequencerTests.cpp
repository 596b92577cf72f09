#include "Processor/InstrumentSequencer.h"
#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr int samplesPerTick = 882; // 44100 / 50

// Drives the sequencer directly with a held note, sample by sample.
struct SequencerRig
{
    InstrumentBank bank;
    std::atomic<int> playStep { -1 };
    InstrumentSequencer sequencer { bank, playStep };
    EngineParameters parameters;
    double frequency = tuning::noteFrequency (60);
    int sampleIndex = 0;
    int ornamentIndex = 0;

    float step (bool trigger = false, double gate = 1.0)
    {
        return sequencer.renderSample (parameters, frequency, gate, trigger, sampleIndex, ornamentIndex, rate);
    }

    // Note-on, then `ticks` whole ticks; returns the registers seen in the last sample of each
    // tick period (the values the tick just left in place).
    std::vector<PsgRegisters> playTicks (int ticks)
    {
        std::vector<PsgRegisters> seen;
        step (true);
        seen.push_back (sequencer.getRegisters());
        for (int t = 0; t < ticks; ++t)
        {
            for (int i = 0; i < samplesPerTick; ++i)
                step();
            seen.push_back (sequencer.getRegisters());
        }
        return seen;
    }

    std::vector<int> positions (int ticks)
    {
        std::vector<int> seen;
        step (true);
        seen.push_back (static_cast<int> (sequencer.getState().samplePosition));
        for (int t = 0; t < ticks; ++t)
        {
            for (int i = 0; i < samplesPerTick; ++i)
                step();
            seen.push_back (static_cast<int> (sequencer.getState().samplePosition));
        }
        return seen;
    }
};
} // namespace

TEST (Sequencer, DefaultInstrumentPlaysToneGatedByNoiseAtFullVolume)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    const auto out = engine_test::render (processor, 20000, 512, { { 0, engine_test::noteOn (60) } });

    int loud = 0;
    for (auto v : out)
    {
        ASSERT_TRUE (v == 0.0f || v == 0.25f) << v;
        loud += v > 0.0f ? 1 : 0;
    }
    // Tone and noise each high about half of the time.
    EXPECT_GT (loud, 3000);
    EXPECT_LT (loud, 7000);

    const auto& r = processor.getSequencer().getRegisters();
    EXPECT_TRUE (r.toneEnabled && r.noiseEnabled && r.envelopeEnabled);
    EXPECT_EQ (r.envelopeShape, 4.0);
    EXPECT_EQ (r.fixedAmplitude, 30.0);
    EXPECT_NEAR (r.tonePeriod, 221675.0 / tuning::noteFrequency (60), 1e-9);
}

TEST (Sequencer, ABankEditBetweenTicksIsHeardAtTheNextSample)
{
    // Between ticks the registers of the sample before are kept only while the step's bank
    // values stay the same; an edit must still reach the very next sample, as must one to the
    // playing ornament.
    SequencerRig rig;
    rig.bank.maskTData[0][0] = 0;
    rig.bank.maskNData[0][0] = 0;
    rig.ornamentIndex = 1;

    EXPECT_EQ (rig.step (true), 0.25f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (rig.step(), 0.25f);

    rig.bank.envData[0][0] = 4;
    EXPECT_EQ (rig.step(), static_cast<float> (psg::volumeTable[4] * 0.25));

    const auto periodBefore = rig.sequencer.getRegisters().tonePeriod;
    rig.bank.ornData[1][0] = 12;
    rig.step();
    EXPECT_DOUBLE_EQ (rig.sequencer.getRegisters().tonePeriod, periodBefore / 2.0);
    EXPECT_LT (rig.sequencer.getState().tickCounter, samplesPerTick) << "still within the first tick";
}

TEST (Sequencer, StepPositionsFollowLoopsAndStartSteps)
{
    struct Case { const char* what; int loopStart, loopEnd; double command, startStep; std::vector<int> expected; };
    const Case cases[] = {
        { "loop 2..5", 2, 5, 0, 0, { 0, 1, 2, 3, 4, 5, 2, 3, 4 } },
        { "start above the loop end", 0, 3, 7, 10, { 10, 0, 1, 2, 3, 0, 1 } },
        { "start step ignored without command 7", 0, 63, 0, 5, { 0, 1, 2, 3 } },
        { "start step with command 7", 0, 63, 7, 5, { 5, 6, 7, 8 } },
        { "inverted loop stays at its start", 40, 10, 0, 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 40, 40, 40 } },
        { "loop beyond the table", 70, 200, 7, 63, { 63, 64, 65 } },
    };

    for (const auto& c : cases)
    {
        SequencerRig rig;
        rig.bank.sampleLoopStart[0] = c.loopStart;
        rig.bank.sampleLoopEnd[0] = c.loopEnd;
        rig.parameters.cmdType = c.command;
        rig.parameters.smpStartStep = c.startStep;
        const auto seen = rig.positions (static_cast<int> (c.expected.size()) - 1);
        EXPECT_EQ (seen, c.expected) << c.what;
    }
}

TEST (Sequencer, PlayStepIsPublishedAtTheFirstTickNotAtTheNoteOn)
{
    SequencerRig rig;
    rig.playStep = 42;
    rig.bank.sampleLoopEnd[0] = 10;
    rig.step (true);
    for (int i = 1; i < samplesPerTick - 1; ++i)
        rig.step();
    EXPECT_EQ (rig.playStep.load(), 42) << "unchanged before the first tick";
    rig.step(); // the 882nd sample
    EXPECT_EQ (rig.playStep.load(), 1);
}

TEST (Sequencer, VolumeSlideFallsOneLevelPerTickAndHolds)
{
    SequencerRig rig;
    rig.bank.opsData[0][0][bank::opsVol] = 1;
    const auto seen = rig.playTicks (18);
    const int expected[] = { 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0 };
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ (seen[i].fixedAmplitude, 2.0 * expected[i]) << "tick " << i;
}

TEST (Sequencer, GlobalVolumeScalesTheStepVolume)
{
    struct Case { int stepVolume; double globalVolume; double amplitude; };
    for (const auto& c : { Case { 15, 15, 30 }, Case { 15, 7, 14 }, Case { 10, 8, 10 }, Case { 1000000, 15, 30 },
                           Case { -5, 15, 0 }, Case { 9, 0, 0 } })
    {
        SequencerRig rig;
        rig.bank.envData[0][0] = c.stepVolume;
        rig.parameters.noteVol = c.globalVolume;
        rig.step (true);
        EXPECT_EQ (rig.sequencer.getRegisters().fixedAmplitude, c.amplitude) << c.stepVolume << " at " << c.globalVolume;
    }
}

TEST (Sequencer, ToneOffsetAccumulatesOnlyWithTheOperation)
{
    for (int operation : { 1, 0 })
    {
        SequencerRig rig;
        rig.parameters.perfectTune = 0.0;
        rig.bank.valData[0][0] = 10;
        rig.bank.opsData[0][0][bank::opsTone] = operation;
        const auto base = std::floor (221675.0 / rig.frequency);
        const auto seen = rig.playTicks (3);
        for (std::size_t t = 0; t < seen.size(); ++t)
        {
            const auto lowered = operation == 1 ? 10.0 * static_cast<double> (t + 1) : 10.0;
            EXPECT_EQ (seen[t].tonePeriod, base - lowered) << "operation " << operation << " tick " << t;
        }
    }
}

TEST (Sequencer, NoiseValuesAbsoluteOrAccumulated)
{
    SequencerRig rig;
    rig.parameters.patternNoise = 20;
    rig.bank.noiseData[0][0] = 15;
    rig.step (true);
    EXPECT_EQ (rig.sequencer.getRegisters().noisePeriod, 3.0) << "(15 + 20) mod 32";

    // With the operation on, 31 stands for -1 and accumulates into 0..31.
    SequencerRig accumulating;
    accumulating.bank.noiseData[0][0] = 31;
    accumulating.bank.opsData[0][0][bank::opsEnv] = 1;
    accumulating.bank.maskEData[0][0] = 0;
    const auto seen = accumulating.playTicks (2);
    EXPECT_EQ (seen[0].noisePeriod, 31.0);  // 0 + (-1), wrapped
    EXPECT_EQ (seen[1].noisePeriod, 30.0);  // accumulator 31, plus -1
    EXPECT_EQ (seen[2].noisePeriod, 29.0);

    // On steps with the envelope enabled the delta moves the envelope period instead.
    SequencerRig envelope;
    envelope.parameters.envMode = 1.0;
    envelope.parameters.manualEnvVal = 1000;
    envelope.bank.noiseData[0][0] = 5;
    envelope.bank.opsData[0][0][bank::opsEnv] = 1;
    const auto envSeen = envelope.playTicks (2);
    EXPECT_EQ (envSeen[0].envelopePeriod, 1005.0);
    EXPECT_EQ (envSeen[1].envelopePeriod, 1010.0);
    EXPECT_EQ (envSeen[1].noisePeriod, 0.0);
}

TEST (Sequencer, GateCommandTwoOnThreeOff)
{
    SequencerRig rig;
    rig.parameters.cmdType = 6;
    rig.parameters.gateOn = 2;
    rig.parameters.gateOff = 3;
    const auto seen = rig.playTicks (11);
    std::vector<double> soundOn;
    for (const auto& r : seen)
        soundOn.push_back (r.soundOn);
    // Sound from the start for 2 ticks, 3 ticks of silence, repeating.
    EXPECT_EQ (soundOn, (std::vector<double> { 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1 }));
}

TEST (Sequencer, PortamentoGlidesAndStopsAtTheTarget)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    engine_test::setParameter (processor, paramId::cmdType, 3);
    engine_test::setParameter (processor, paramId::cmdSpeed, 1);
    engine_test::setParameter (processor, paramId::cmdSteps, 8);
    engine_test::setParameter (processor, paramId::perfectTune, 0);

    const auto base60 = std::floor (221675.0 / tuning::noteFrequency (60));
    const auto base72 = std::floor (221675.0 / tuning::noteFrequency (72));

    // The first note after prepareToPlay glides from a tone base of 0.
    engine_test::render (processor, 1, 1, { { 0, engine_test::noteOn (60) } });
    EXPECT_EQ (processor.getSequencer().getRegisters().tonePeriod, 1.0);
    engine_test::render (processor, samplesPerTick, 1);
    EXPECT_EQ (processor.getSequencer().getState().toneBase, 8.0);

    // Let note 60 settle, then glide to 72 by 8 per tick.
    engine_test::render (processor, samplesPerTick * 200, 512);
    ASSERT_EQ (processor.getSequencer().getState().toneBase, base60);
    engine_test::render (processor, 1, 1, { { 0, engine_test::noteOn (72) } });
    EXPECT_EQ (processor.getSequencer().getState().toneBase, base60);
    engine_test::render (processor, samplesPerTick, 1);
    EXPECT_EQ (processor.getSequencer().getState().toneBase, base60 - 8);
    engine_test::render (processor, samplesPerTick * 100, 512);
    EXPECT_EQ (processor.getSequencer().getState().toneBase, base72);
}

TEST (Sequencer, PortamentoWithSpeedZeroKeepsTheOldPeriod)
{
    SequencerRig rig;
    rig.parameters.perfectTune = 0;
    rig.playTicks (1);
    const auto before = rig.sequencer.getState().toneBase;
    ASSERT_EQ (before, std::floor (221675.0 / rig.frequency));

    rig.parameters.cmdType = 3;
    rig.frequency = tuning::noteFrequency (72);
    rig.playTicks (20);
    EXPECT_EQ (rig.sequencer.getState().toneBase, before);
    EXPECT_EQ (rig.sequencer.getState().portamentoTarget, std::floor (221675.0 / rig.frequency));
}

TEST (Sequencer, ToneUpPastZeroWrapsToTheTopOfTheRegister)
{
    SequencerRig rig;
    rig.parameters.perfectTune = 0;
    rig.parameters.cmdType = 2;
    rig.parameters.cmdSpeed = 1;
    rig.parameters.cmdSteps = 255;
    rig.frequency = 2000.0; // tone base 110
    const auto seen = rig.playTicks (1);
    EXPECT_EQ (seen[0].tonePeriod, 110.0);
    EXPECT_EQ (seen[1].tonePeriod, 110.0 - 255.0 + 4096.0);
}

TEST (Sequencer, SlideWithSpeedZeroActsOnceAtTheNoteStart)
{
    SequencerRig rig;
    rig.parameters.perfectTune = 0;
    rig.parameters.cmdType = 1;
    rig.parameters.cmdSteps = 30;
    rig.frequency = 2000.0;
    const auto seen = rig.playTicks (3);
    for (const auto& r : seen)
        EXPECT_EQ (r.tonePeriod, 140.0);
}

TEST (Sequencer, OrnamentTransposesBySemitonesAndLoops)
{
    SequencerRig rig;
    rig.parameters.perfectTune = 1;
    rig.ornamentIndex = 3;
    rig.bank.ornData[3][0] = 12;
    rig.bank.ornData[3][1] = -12;
    rig.bank.ornamentLoopEnd[3] = 1;
    const auto base = 221675.0 / rig.frequency;
    const auto seen = rig.playTicks (3);
    EXPECT_DOUBLE_EQ (seen[0].tonePeriod, base / 2.0);
    EXPECT_DOUBLE_EQ (seen[1].tonePeriod, base * 2.0);
    EXPECT_DOUBLE_EQ (seen[2].tonePeriod, base / 2.0);

    // Ornament 0 and slots out of range play no part.
    for (int index : { 0, 17, -3 })
    {
        SequencerRig plain;
        plain.ornamentIndex = index;
        plain.bank.ornData[0][0] = 12;
        plain.step (true);
        EXPECT_DOUBLE_EQ (plain.sequencer.getRegisters().tonePeriod, base) << index;
    }
}

TEST (Sequencer, ReleasingTheUpperNoteRestartsTheSampleButKeepsTheTonePhase)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    processor.getBank().sampleLoopEnd[0] = 63;
    engine_test::render (processor, samplesPerTick * 3 + 100, 512,
                         { { 0, engine_test::noteOn (60) }, { samplesPerTick, engine_test::noteOn (64) } });
    const auto phaseBefore = processor.getSequencer().getChip().getState();
    ASSERT_EQ (processor.getSequencer().getState().samplePosition, 2.0);

    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    midi.addEvent (engine_test::noteOff (64), 0);
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.getSequencer().getState().samplePosition, 0.0) << "the sample restarts";

    // The tone counter went on from where it was; a full restart would have zeroed it.
    auto expectedCounter = phaseBefore.toneCounter + 221675.0 / (221675.0 / tuning::noteFrequency (60)) / rate;
    auto expectedOutput = phaseBefore.toneOutput;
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
    bank.sampleLoopEnd[0] = 63;
    bank.envData[1][2] = 4;
    bank.maskNData[1][2] = 0;
    bank.maskTData[1][2] = 0;
    engine_test::render (processor, samplesPerTick * 2 + 10, 512, { { 0, engine_test::noteOn (60) } });
    ASSERT_EQ (processor.getSequencer().getState().samplePosition, 2.0);

    engine_test::setParameter (processor, paramId::sample, 2);
    const auto out = engine_test::render (processor, 4, 4);
    EXPECT_EQ (processor.getSequencer().getState().samplePosition, 2.0);
    EXPECT_EQ (bank.currentSample.load(), 1);
    EXPECT_EQ (out[0], static_cast<float> (0.03996 * 0.25)) << "sample 2, step 2: volume 4, tone and noise off";
}

TEST (Sequencer, ExtremeBankValuesPlayWithoutNonFiniteOutput)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    auto& bank = processor.getBank();
    const int extremes[] = { 1000000, -1000000, 2147483647, -2147483647 - 1 };

    for (int round = 0; round < 4; ++round)
    {
        const auto big = extremes[round];
        const auto opposite = big == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -big;
        for (std::size_t n = 0; n < bank::numSteps; ++n)
        {
            bank.envData[0][n] = big;
            bank.noiseData[0][n] = opposite;
            bank.valData[0][n] = big;
            bank.opsData[0][n][bank::opsVol] = big;
            bank.opsData[0][n][bank::opsTone] = 1;
            bank.opsData[0][n][bank::opsEnv] = round % 2;
            bank.ornData[1][n] = big;
        }
        bank.sampleLoopStart[0] = big;
        bank.sampleLoopEnd[0] = opposite;
        bank.ornamentLoopStart[1] = opposite;
        bank.ornamentLoopEnd[1] = big;
        engine_test::setParameter (processor, paramId::ornament, 1);
        engine_test::setParameter (processor, paramId::cmdType, static_cast<float> (round * 2 + 1));
        engine_test::setParameter (processor, paramId::cmdSpeed, 1);
        engine_test::setParameter (processor, paramId::cmdSteps, 255);

        const auto out = engine_test::render (processor, static_cast<int> (rate), 512,
                                              { { 0, engine_test::noteOn (20 + round * 30) } });
        for (auto v : out)
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 0.25f) << "round " << round << ": " << v;
        const auto& r = processor.getSequencer().getRegisters();
        EXPECT_TRUE (r.tonePeriod > 0.0 && r.tonePeriod <= 4096.0) << r.tonePeriod;
        EXPECT_TRUE (r.envelopePeriod >= 1.0 && r.envelopePeriod < 65536.0) << r.envelopePeriod;
    }
}
