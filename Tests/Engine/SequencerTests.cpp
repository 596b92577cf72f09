/*
 * Drives InstrumentSequencer one output sample at a time against a bank reset to its default
 * steps, and checks the chip registers and state that each tick leaves in place. SequencerRig owns
 * the bank, the shared play step and the parameters. Its step method also tells the sequencer
 * whether the parameters are unchanged since the last sample, which lets the tests reach the
 * between-tick caching. playTicks and positions strike a note, then record a value after each
 * whole tick period.
 */
#include "Engine/InstrumentSequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
// At 44.1 kHz a 50 Hz tick lasts exactly 882 samples, so whole ticks can be stepped without any
// drift.
constexpr int samplesPerTick = 882; // 44100 / 50

// The bank as a new plug-in instance holds it.
struct DefaultBank : BankTables
{
    // Every sample slot is reset, so each test starts from the default steps and changes only the
    // fields it needs.
    DefaultBank()
    {
        for (int slot = 0; slot < bank::numSamples; ++slot)
            resetSampleSteps (slot);
    }
};

// Drives the sequencer directly with a held note, sample by sample.
struct SequencerRig
{
    DefaultBank bank;
    std::atomic<int> playStep { -1 };
    InstrumentSequencer sequencer { bank, playStep };
    EngineParameters parameters;
    double frequency = tuning::noteFrequency (60);
    int sampleIndex = 0;
    int ornamentIndex = 0;

    float step (bool trigger = false, double gate = 1.0)
    {
        // The first render is never marked unchanged; after that, equal parameters mark the sample
        // as unchanged, and the bank-edit test checks that bank edits still get through.
        const auto unchanged = hasRendered && parameters == lastParameters;
        hasRendered = true;
        lastParameters = parameters;
        return sequencer.renderSample ({ parameters, unchanged, frequency, gate, trigger, sampleIndex, ornamentIndex, rate });
    }

    EngineParameters lastParameters;
    bool hasRendered = false;

    // Note-on, then `ticks` whole ticks; returns the registers seen in the last sample of each
    // tick period (the values the tick just left in place).
    std::vector<PsgRegisters> playTicks (int ticks)
    {
        std::vector<PsgRegisters> seen;
        // seen[0] holds the registers right after the note-on sample, so n ticks return n + 1
        // entries.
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

    // Same pattern as playTicks, recording the step position instead: the note-on position first,
    // then one entry per tick.
    std::vector<int> positions (int ticks)
    {
        std::vector<int> seen;
        step (true);
        seen.push_back (sequencer.getState().samplePosition);
        for (int t = 0; t < ticks; ++t)
        {
            for (int i = 0; i < samplesPerTick; ++i)
                step();
            seen.push_back (sequencer.getState().samplePosition);
        }
        return seen;
    }
};
} // namespace

TEST (Sequencer, ABankEditBetweenTicksIsHeardAtTheNextSample)
{
    // Between ticks the registers of the sample before are kept only while the step's bank
    // values stay the same; an edit must still reach the very next sample, as must one to the
    // playing ornament.
    SequencerRig rig;
    rig.bank.maskTData[0][0] = 0;
    rig.bank.maskNData[0][0] = 0;
    rig.ornamentIndex = 1;

    // With ornament 1 selected and step 0's tone and noise masks cleared, the output is a steady
    // 0.25 through the first tick until something is edited.
    EXPECT_EQ (rig.step (true), 0.25f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (rig.step(), 0.25f);

    rig.bank.envData[0][0] = 4;
    // A step volume of 4 scales the output by volumeTable[4] on the very next sample, well before
    // the next tick.
    EXPECT_EQ (rig.step(), static_cast<float> (psg::volumeTable[4] * 0.25));

    const auto periodBefore = rig.sequencer.getRegisters().tonePeriod;
    rig.bank.ornData[1][0] = 12;
    rig.step();
    // A 12-semitone ornament step halves the tone period at once.
    EXPECT_DOUBLE_EQ (rig.sequencer.getRegisters().tonePeriod, periodBefore / 2.0);
    EXPECT_LT (rig.sequencer.getState().tickCounter, samplesPerTick) << "still within the first tick";
}

TEST (Sequencer, StepPositionsFollowLoopsAndStartSteps)
{
    struct Case { const char* what; int loopStart, loopEnd; double command, startStep; std::vector<int> expected; };
    constexpr int top = std::numeric_limits<int>::max();
    // Each list starts with the note-on position. Past loopEnd the position jumps to loopStart;
    // start step 10 plays once, then the loop runs from 0. An inverted loop parks at its start, a
    // loop past the table keeps advancing beyond 63, and a loop start of INT_MAX is held there.
    const Case cases[] = {
        { "loop 2..5", 2, 5, 0, 0, { 0, 1, 2, 3, 4, 5, 2, 3, 4 } },
        { "start above the loop end", 0, 3, 7, 10, { 10, 0, 1, 2, 3, 0, 1 } },
        { "start step ignored without command 7", 0, 63, 0, 5, { 0, 1, 2, 3 } },
        { "start step with command 7", 0, 63, 7, 5, { 5, 6, 7, 8 } },
        { "inverted loop stays at its start", 40, 10, 0, 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 40, 40, 40 } },
        { "loop beyond the table", 70, 200, 7, 63, { 63, 64, 65 } },
        { "loop start at the top of the int range", top, 0, 0, 0, { 0, top, top, top } },
    };

    for (const auto& c : cases)
    {
        SequencerRig rig;
        rig.bank.sampleLoopStart[0] = c.loopStart;
        rig.bank.sampleLoopEnd[0] = c.loopEnd;
        rig.parameters[Param::cmdType] = c.command;
        rig.parameters[Param::smpStartStep] = c.startStep;
        // One tick fewer than the expected entries, since positions records the note-on position
        // first.
        const auto seen = rig.positions (static_cast<int> (c.expected.size()) - 1);
        EXPECT_EQ (seen, c.expected) << c.what;
    }
}

TEST (Sequencer, PlayStepIsPublishedAtTheFirstTickNotAtTheNoteOn)
{
    SequencerRig rig;
    // The marker 42 shows that nothing is written to the play step at the note-on sample.
    rig.playStep = 42;
    rig.bank.sampleLoopEnd[0] = 10;
    rig.step (true);
    for (int i = 1; i < samplesPerTick - 1; ++i)
        rig.step();
    EXPECT_EQ (rig.playStep.load(), 42) << "unchanged before the first tick";
    rig.step(); // the 882nd sample
    // The first tick lands on sample 882, counting the note-on as sample 1, and publishes the
    // position it moved to, 1.
    EXPECT_EQ (rig.playStep.load(), 1);
}

TEST (Sequencer, VolumeSlideFallsOneLevelPerTickAndHolds)
{
    SequencerRig rig;
    rig.bank.opsData[0][0][bank::opsVol] = 1;
    const auto seen = rig.playTicks (18);
    // The note-on entry is already one level down from 15. The slide stops at 0 instead of going
    // negative, and the register holds twice the 0 to 15 level.
    const int expected[] = { 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0 };
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ (seen[i].fixedAmplitude, 2 * expected[i]) << "tick " << i;
}

TEST (Sequencer, GlobalVolumeScalesTheStepVolume)
{
    struct Case { int stepVolume; double globalVolume; int amplitude; };
    // The amplitude is twice the step volume times the global volume over 15, truncated, with the
    // step volume clamped to 0 to 15. For example, 10 at 8 gives 5.33, so 5, so 10; 1000000 acts
    // as 15 and -5 as 0.
    for (const auto& c : { Case { 15, 15, 30 }, Case { 15, 7, 14 }, Case { 10, 8, 10 }, Case { 1000000, 15, 30 },
                           Case { -5, 15, 0 }, Case { 9, 0, 0 } })
    {
        SequencerRig rig;
        rig.bank.envData[0][0] = c.stepVolume;
        rig.parameters[Param::noteVol] = c.globalVolume;
        rig.step (true);
        EXPECT_EQ (rig.sequencer.getRegisters().fixedAmplitude, c.amplitude) << c.stepVolume << " at " << c.globalVolume;
    }
}

TEST (Sequencer, ToneOffsetAccumulatesOnlyWithTheOperation)
{
    for (int operation : { 1, 0 })
    {
        SequencerRig rig;
        rig.parameters[Param::perfectTune] = 0.0;
        rig.bank.valData[0][0] = 10;
        rig.bank.opsData[0][0][bank::opsTone] = operation;
        // Without perfect tune the base period is the truncated 221675 / f, as in the tuning test.
        const auto base = std::floor (221675.0 / rig.frequency);
        const auto seen = rig.playTicks (3);
        for (std::size_t t = 0; t < seen.size(); ++t)
        {
            // With the operation the value 10 accumulates every tick, starting at the note-on, so
            // entry t sits 10 × (t + 1) below the base; without it the offset stays at 10.
            const auto lowered = operation == 1 ? 10.0 * static_cast<double> (t + 1) : 10.0;
            EXPECT_EQ (seen[t].tonePeriod, base - lowered) << "operation " << operation << " tick " << t;
        }
    }
}

TEST (Sequencer, NoiseValuesAbsoluteOrAccumulated)
{
    SequencerRig rig;
    rig.parameters[Param::patternNoise] = 20;
    rig.bank.noiseData[0][0] = 15;
    rig.step (true);
    EXPECT_EQ (rig.sequencer.getRegisters().noisePeriod, 3.0) << "(15 + 20) mod 32";

    // With the operation on, 31 stands for -1 and accumulates into 0..31.
    SequencerRig accumulating;
    accumulating.bank.noiseData[0][0] = 31;
    accumulating.bank.opsData[0][0][bank::opsEnv] = 1;
    // Step 0's envelope mask is cleared so the delta moves the noise; the envelope rig below
    // leaves the mask at its default.
    accumulating.bank.maskEData[0][0] = 0;
    const auto seen = accumulating.playTicks (2);
    EXPECT_EQ (seen[0].noisePeriod, 31.0);  // 0 + (-1), wrapped
    EXPECT_EQ (seen[1].noisePeriod, 30.0);  // accumulator 31, plus -1
    EXPECT_EQ (seen[2].noisePeriod, 29.0);

    // On steps with the envelope enabled the delta moves the envelope period instead.
    SequencerRig envelope;
    envelope.parameters[Param::envMode] = 1.0;
    // In manual mode the envelope base is fixed at 1000, so the +5 a tick shows directly, while
    // the noise stays 0.
    envelope.parameters[Param::manualEnvVal] = 1000;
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
    // Command 6 gates the sound: gateOn ticks on, then gateOff ticks off, counted from the note-on
    // entry.
    rig.parameters[Param::cmdType] = 6;
    rig.parameters[Param::gateOn] = 2;
    rig.parameters[Param::gateOff] = 3;
    const auto seen = rig.playTicks (11);
    std::vector<bool> soundOn;
    for (const auto& r : seen)
        soundOn.push_back (r.soundOn);
    // Sound from the start for 2 ticks, 3 ticks of silence, repeating.
    const bool on = true, off = false;
    EXPECT_EQ (soundOn, (std::vector<bool> { on, on, off, off, off, on, on, off, off, off, on, on }));
}

TEST (Sequencer, PortamentoWithSpeedZeroKeepsTheOldPeriod)
{
    SequencerRig rig;
    rig.parameters[Param::perfectTune] = 0;
    rig.playTicks (1);
    const auto before = rig.sequencer.getState().toneBase;
    ASSERT_EQ (before, std::floor (221675.0 / rig.frequency));

    // Command 3 with no speed set records the new target, but toneBase never moves toward it.
    rig.parameters[Param::cmdType] = 3;
    rig.frequency = tuning::noteFrequency (72);
    rig.playTicks (20);
    EXPECT_EQ (rig.sequencer.getState().toneBase, before);
    EXPECT_EQ (rig.sequencer.getState().portamentoTarget, std::floor (221675.0 / rig.frequency));
}

TEST (Sequencer, ToneUpPastZeroWrapsToTheTopOfTheRegister)
{
    SequencerRig rig;
    rig.parameters[Param::perfectTune] = 0;
    rig.parameters[Param::cmdType] = 2;
    rig.parameters[Param::cmdSpeed] = 1;
    rig.parameters[Param::cmdSteps] = 255;
    rig.frequency = 2000.0; // tone base 110
    const auto seen = rig.playTicks (1);
    EXPECT_EQ (seen[0].tonePeriod, 110.0);
    // Command 2 with 255 steps at speed 1 takes 255 off the period in one tick; below zero, 4096
    // is added, so 110 - 255 = -145 becomes 3951.
    EXPECT_EQ (seen[1].tonePeriod, 110.0 - 255.0 + 4096.0);
}

TEST (Sequencer, SlideWithSpeedZeroActsOnceAtTheNoteStart)
{
    SequencerRig rig;
    rig.parameters[Param::perfectTune] = 0;
    // Command 1 with 30 steps and no speed applies the slide once at the note-on and then holds
    // it: 110 + 30 = 140 on every entry.
    rig.parameters[Param::cmdType] = 1;
    rig.parameters[Param::cmdSteps] = 30;
    rig.frequency = 2000.0;
    const auto seen = rig.playTicks (3);
    for (const auto& r : seen)
        EXPECT_EQ (r.tonePeriod, 140.0);
}

TEST (Sequencer, OrnamentTransposesBySemitonesAndLoops)
{
    SequencerRig rig;
    rig.parameters[Param::perfectTune] = 1;
    rig.ornamentIndex = 3;
    rig.bank.ornData[3][0] = 12;
    rig.bank.ornData[3][1] = -12;
    // Loop end 1 makes the two steps alternate, an octave up and then an octave down.
    rig.bank.ornamentLoopEnd[3] = 1;
    // Perfect tune keeps the period unrounded, so octave jumps are exact halves and doubles.
    const auto base = 221675.0 / rig.frequency;
    const auto seen = rig.playTicks (3);
    EXPECT_DOUBLE_EQ (seen[0].tonePeriod, base / 2.0);
    EXPECT_DOUBLE_EQ (seen[1].tonePeriod, base * 2.0);
    EXPECT_DOUBLE_EQ (seen[2].tonePeriod, base / 2.0);

    // Ornament 0 and slots out of range play no part.
    for (int index : { 0, 17, -3 })
    {
        SequencerRig plain;
        // Index 0 and indices outside the bank leave the base period as it is, even with ornament
        // 0's own first step set to 12.
        plain.ornamentIndex = index;
        plain.bank.ornData[0][0] = 12;
        plain.step (true);
        EXPECT_DOUBLE_EQ (plain.sequencer.getRegisters().tonePeriod, base) << index;
    }
}

