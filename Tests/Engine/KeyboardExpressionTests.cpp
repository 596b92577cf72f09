#include "Engine/InstrumentSequencer.h"
#include "Engine/NoteInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// The bend wheel and the note velocity: how NoteInput reads them, and what the sequencer's
// registers make of them, checked against a computation written from the rules:
//   bend in semitones  = range x (value - 8192) / 8192
//   bent period        = period x 2^(-semitones / 12), rounded down to whole periods in
//                        "Native Pitch"; tone and (unless manual) envelope alike, taken where
//                        the slides and the portamento left the working period, before the
//                        ornament and the offsets
//   level              = floor (step volume x Global Volume x velocity / (15 x 127))
namespace
{
constexpr double rate = 44100.0;
constexpr int samplesPerTick = 882;

bool send (NoteInput& input, std::uint8_t status, std::uint8_t first, std::uint8_t second)
{
    const std::uint8_t bytes[] { status, first, second };
    return input.handleMessage (bytes, 3) == NoteInput::Effect::noteOn;
}

TEST (KeyboardInput, PitchBendIsReadAsFourteenBitsOnAnyChannelAndOutlivesTheNotes)
{
    std::atomic<int> playStep { 0 };
    NoteInput input (playStep);
    EXPECT_EQ (input.pitchBend(), NoteInput::bendCentre);

    const struct
    {
        std::uint8_t status, low, high;
        int expected;
    } cases[] {
        { 0xe0, 0x00, 0x40, 8192 },  { 0xe0, 0x00, 0x00, 0 },     { 0xe0, 0x7f, 0x7f, 16383 },
        { 0xef, 0x01, 0x00, 1 },     { 0xe5, 0x00, 0x01, 128 },   { 0xe0, 0xff, 0xff, 16383 },   // data bytes are seven bits
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (send (input, c.status, c.low, c.high)) << "a bend is not a note-on";
        EXPECT_EQ (input.pitchBend(), c.expected) << std::hex << int (c.status) << " " << int (c.low) << " " << int (c.high);
    }

    // A bend moves no note, and stays through the notes that follow.
    send (input, 0xe0, 0x00, 0x60);
    EXPECT_TRUE (send (input, 0x90, 60, 100));
    send (input, 0x80, 60, 0);
    EXPECT_TRUE (send (input, 0x91, 62, 100));
    EXPECT_EQ (input.pitchBend(), 0x60 << 7);
    EXPECT_EQ (input.getCurrentNote(), 62);
    EXPECT_EQ (input.getHeldNoteCount(), 1);

    // Two bytes are not a bend message.
    const std::uint8_t shortBend[] { 0xe0, 0x10 };
    input.handleMessage (shortBend, 2);
    EXPECT_EQ (input.pitchBend(), 0x60 << 7);

    input.reset();
    EXPECT_EQ (input.pitchBend(), NoteInput::bendCentre);
}

TEST (KeyboardInput, EachHeldNoteKeepsTheVelocityItWasStruckWith)
{
    std::atomic<int> playStep { 0 };
    NoteInput input (playStep);

    send (input, 0x90, 60, 100);
    send (input, 0x90, 64, 30);
    send (input, 0x90, 67, 1);
    EXPECT_EQ (input.velocity(), 1);

    send (input, 0x80, 67, 64);          // the release velocity plays no part
    EXPECT_EQ (input.getCurrentNote(), 64);
    EXPECT_EQ (input.velocity(), 30);

    send (input, 0x90, 60, 45);          // struck again: keeps its place, takes the new velocity
    EXPECT_EQ (input.velocity(), 45);
    send (input, 0x90, 64, 0);           // velocity 0 releases
    EXPECT_EQ (input.getCurrentNote(), 60);
    EXPECT_EQ (input.velocity(), 45);

    send (input, 0x80, 99, 0);           // a note never held re-selects the top of the stack
    EXPECT_EQ (input.velocity(), 45);

    // A malformed velocity byte above 127 still strikes, as it always did, at full velocity.
    EXPECT_TRUE (send (input, 0x90, 70, 0x90));
    EXPECT_EQ (input.velocity(), 127);
}

// Drives the sequencer directly, sample by sample.
struct Rig
{
    BankTables bank;
    std::atomic<int> playStep { -1 };
    InstrumentSequencer sequencer { bank, playStep };
    EngineParameters parameters;
    EngineParameters lastParameters;
    bool hasRendered = false;
    double frequency = tuning::noteFrequency (60);
    int ornamentIndex = 0;
    int pitchBend = NoteInput::bendCentre;
    int velocity = 127;

    Rig()
    {
        for (int slot = 0; slot < bank::numSamples; ++slot)
            bank.resetSampleSteps (slot);
    }

    void step (bool trigger = false)
    {
        const auto unchanged = hasRendered && parameters == lastParameters;
        hasRendered = true;
        lastParameters = parameters;
        sequencer.renderSample ({ parameters, unchanged, frequency, 1.0, trigger, 0, ornamentIndex, rate, pitchBend, velocity });
    }

    void strike (int note)
    {
        frequency = tuning::noteFrequency (note);
        step (true);
    }

    // To the last sample before the next tick, where the registers show what that tick left.
    void toEndOfTick()
    {
        for (int i = 0; i < samplesPerTick - 1; ++i)
            step();
    }

    const PsgRegisters& registers() const { return sequencer.getRegisters(); }
};

double toneBaseOf (int note, bool perfect)
{
    const auto raw = 221675.0 / tuning::noteFrequency (note);
    return perfect ? raw : std::floor (raw);
}

double bendSemitones (int range, int value)
{
    return range * (value - 8192.0) / 8192.0;
}

double bent (double period, double semitones, bool perfect)
{
    const auto scaled = period * std::pow (2.0, -semitones / 12.0);
    return perfect ? scaled : std::floor (scaled);
}

TEST (KeyboardExpression, AHeldNoteBendsItsToneAndEnvelopePeriodsByTheRange)
{
    const struct
    {
        bool perfect;
        int range, value;
    } cases[] {
        { true, 12, 0 },     { true, 12, 16383 }, { true, 2, 4096 },  { true, 24, 0 },    { true, 24, 12000 },
        { false, 12, 0 },    { false, 12, 16383 }, { false, 2, 4096 }, { false, 7, 9000 }, { false, 24, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.perfect ? "Perfect" : "Native") << ", range " << c.range << ", bend " << c.value);
        Rig rig;
        rig.parameters[Param::perfectTune] = c.perfect ? 1.0 : 0.0;
        rig.parameters[Param::pitchBendRange] = c.range;
        rig.strike (60);
        const auto unbentTone = rig.registers().tonePeriod;
        const auto unbentEnvelope = rig.registers().envelopePeriod;
        EXPECT_EQ (unbentTone, toneBaseOf (60, c.perfect));

        rig.pitchBend = c.value;
        rig.step();
        const auto semitones = bendSemitones (c.range, c.value);
        EXPECT_DOUBLE_EQ (rig.registers().tonePeriod, bent (unbentTone, semitones, c.perfect));
        EXPECT_DOUBLE_EQ (rig.registers().envelopePeriod, bent (unbentEnvelope, semitones, c.perfect));

        // The bend is not a start: the sample keeps its place and the tick its count.
        EXPECT_EQ (rig.sequencer.getState().tickCounter, 2.0);
    }

    // The ends of the wheel on the engine itself: -8192 reaches the range (an octave down
    // doubles the period exactly); +8191 stops one step short of it (not quite half).
    Rig ends;
    ends.parameters[Param::pitchBendRange] = 12.0;
    ends.strike (60);
    const auto unbent = ends.registers().tonePeriod;
    ends.pitchBend = 0;
    ends.step();
    EXPECT_EQ (ends.registers().tonePeriod, 2.0 * unbent);
    ends.pitchBend = 16383;
    ends.step();
    EXPECT_GT (ends.registers().tonePeriod, 0.5 * unbent);
}

TEST (KeyboardExpression, WithoutARangeOrAtTheCentreTheBendChangesNothing)
{
    for (const auto& [range, value] : { std::pair { 0, 0 }, std::pair { 0, 16383 }, std::pair { 12, 8192 } })
    {
        Rig rig;
        rig.parameters[Param::perfectTune] = 0.0;
        rig.parameters[Param::pitchBendRange] = range;
        rig.strike (57);
        const auto before = rig.registers();
        rig.pitchBend = value;
        rig.step();
        EXPECT_EQ (rig.registers().tonePeriod, before.tonePeriod) << range << " " << value;
        EXPECT_EQ (rig.registers().envelopePeriod, before.envelopePeriod) << range << " " << value;
    }
}

TEST (KeyboardExpression, AManualEnvelopePeriodIsNotBent)
{
    Rig rig;
    rig.parameters[Param::envMode] = 1.0;
    rig.parameters[Param::manualEnvVal] = 300.0;
    rig.parameters[Param::pitchBendRange] = 12.0;
    rig.pitchBend = 0;
    rig.strike (60);
    EXPECT_EQ (rig.registers().envelopePeriod, 300.0);
    EXPECT_DOUBLE_EQ (rig.registers().tonePeriod, toneBaseOf (60, true) * 2.0);
}

TEST (KeyboardExpression, TheBendActsOnTheOrnamentsNotes)
{
    const int offsets[] { 0, 4, 7, -12 };
    for (const auto perfect : { true, false })
    {
        Rig rig;
        rig.parameters[Param::perfectTune] = perfect ? 1.0 : 0.0;
        rig.parameters[Param::pitchBendRange] = 5.0;
        rig.ornamentIndex = 3;
        for (std::size_t i = 0; i < 4; ++i)
            rig.bank.ornData[3][i] = offsets[i];
        rig.bank.ornamentLoopStart[3] = 0;
        rig.bank.ornamentLoopEnd[3] = 3;

        rig.pitchBend = 2000;
        rig.strike (64);
        const auto semitones = bendSemitones (5, 2000);
        for (int tick = 0; tick < 8; ++tick)
        {
            const auto offset = offsets[tick % 4];
            EXPECT_DOUBLE_EQ (rig.registers().tonePeriod,
                              bent (toneBaseOf (64, perfect), semitones, perfect) / std::pow (2.0, offset / 12.0))
                << (perfect ? "Perfect" : "Native") << ", tick " << tick;
            rig.toEndOfTick();
            rig.step();   // the tick: the ornament moves on
        }
    }
}

TEST (KeyboardExpression, ThePortamentoGlidesUnderTheBend)
{
    // Portamento, speed 1, 8 periods a tick, from note 60 to 72; the wheel is moved mid-glide.
    Rig rig;
    rig.parameters[Param::cmdType] = static_cast<double> (Command::tonePortamento);
    rig.parameters[Param::cmdSpeed] = 1.0;
    rig.parameters[Param::cmdSteps] = 8.0;
    rig.parameters[Param::pitchBendRange] = 3.0;
    rig.parameters[Param::perfectTune] = 0.0;

    // The first note glides up from a period of 0; give it time to arrive.
    rig.strike (60);
    for (int i = 0; i < samplesPerTick * 300; ++i)
        rig.step();
    const auto from = toneBaseOf (60, false);
    const auto to = toneBaseOf (72, false);
    ASSERT_EQ (rig.registers().tonePeriod, from);

    rig.strike (72);
    const auto semitones = bendSemitones (3, 15000);
    for (int tick = 1; tick <= 40; ++tick)
    {
        rig.toEndOfTick();
        if (tick == 5)
            rig.pitchBend = 15000;
        rig.step();

        const auto glided = std::max (from - 8.0 * tick, to);
        const auto expected = tick < 5 ? glided : bent (glided, semitones, false);
        ASSERT_EQ (rig.registers().tonePeriod, expected) << "tick " << tick;
    }
}

TEST (KeyboardExpression, ANoteStruckWhileBentStartsBentAndTheSlideMovesUnderIt)
{
    // "Tone down" by 3 periods a tick: the bend scales the period wherever the slide took it.
    Rig rig;
    rig.parameters[Param::cmdType] = static_cast<double> (Command::toneDown);
    rig.parameters[Param::cmdSpeed] = 1.0;
    rig.parameters[Param::cmdSteps] = 3.0;
    rig.parameters[Param::pitchBendRange] = 12.0;
    rig.pitchBend = 4096;   // -6 semitones
    rig.strike (48);
    rig.strike (67);        // a new note, the wheel untouched
    for (int tick = 0; tick < 5; ++tick)
    {
        EXPECT_DOUBLE_EQ (rig.registers().tonePeriod, bent (toneBaseOf (67, true) + 3.0 * tick, -6.0, true)) << tick;
        rig.toEndOfTick();
        rig.step();
    }
}

TEST (KeyboardExpression, VelocityScalesTheFixedLevelAsGlobalVolumeDoes)
{
    const struct
    {
        int velocity, globalVolume, stepVolume;
    } cases[] {
        { 127, 15, 15 }, { 64, 15, 15 }, { 1, 15, 15 }, { 9, 15, 15 }, { 100, 15, 9 }, { 64, 10, 15 }, { 127, 7, 12 },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.bank.envData[0][0] = c.stepVolume;
        rig.bank.maskEData[0][0] = 0;   // the fixed level, not the envelope
        rig.parameters[Param::noteVol] = c.globalVolume;
        rig.velocity = c.velocity;

        rig.parameters[Param::velocityOn] = 0.0;
        rig.strike (60);
        const auto ignoring = rig.registers().fixedAmplitude;
        EXPECT_EQ (ignoring, 2.0 * std::floor (c.stepVolume * c.globalVolume / 15.0));

        rig.parameters[Param::velocityOn] = 1.0;
        rig.strike (60);
        const auto level = (c.stepVolume * c.globalVolume * c.velocity) / (15 * 127);
        EXPECT_EQ (rig.registers().fixedAmplitude, 2 * level)
            << "velocity " << c.velocity << ", volume " << c.globalVolume << ", step " << c.stepVolume;
    }
}
} // namespace
