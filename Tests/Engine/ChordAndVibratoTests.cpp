#include "Engine/InstrumentSequencer.h"
#include "Engine/NoteInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Chords and vibrato, from the keys and the wheels through NoteInput into the sequencer's
// registers, checked against tables and computations written from the rules:
//   - with Chord on and two or more keys held, the sounding key moves on every Chord Speed ticks:
//     up (by pitch, wrapping to the lowest), down (wrapping to the highest), up-down (turning at
//     the ends without playing them twice) or as played (in the order struck); a chord begins
//     with the first of its order among the keys held at its start; a key struck joins the order
//     at its place, a released key leaves it (the sounding one is replaced at once by the next);
//     one key left sounds plainly;
//   - a step changes the note only: the sample, the ornament and the commands go on;
//   - the vibrato after n ticks of a note, in semitones:
//         depth / 100 x wheel / 127 x sin (2 pi n / speed)
//     scaling the working period by 2^(-semitones / 12) with the bend, rounded down to whole
//     periods in "Native Pitch".
namespace
{
constexpr double rate = 44100.0;
constexpr int samplesPerTick = 882;

double toneBaseOf (int note, bool perfect)
{
    const auto raw = 221675.0 / tuning::noteFrequency (note);
    return perfect ? raw : std::floor (raw);
}

// NoteInput and the sequencer joined as the processor joins them, one sample at a time.
struct Player
{
    BankTables bank;
    std::atomic<int> playStep { -1 };
    NoteInput input { playStep };
    InstrumentSequencer sequencer { bank, playStep };
    EngineParameters parameters;
    EngineParameters lastParameters;
    bool hasRendered = false;
    bool trigger = false;
    int samples = 0;           // rendered so far
    int startedAt = 0;         // the sample of the instrument's last start
    int intervalsRead = 0;     // since then

    Player()
    {
        for (int slot = 0; slot < bank::numSamples; ++slot)
            bank.resetSampleSteps (slot);
    }

    void send (std::uint8_t status, int first, int second)
    {
        input.setChords (parameters[Param::chordMode] != 0.0);
        const std::uint8_t bytes[] { status, static_cast<std::uint8_t> (first), static_cast<std::uint8_t> (second) };
        if (input.handleMessage (bytes, 3) == NoteInput::Effect::noteOn)
            trigger = true;
    }
    void press (int note, int velocity = 127) { send (0x90, note, velocity); }
    void release (int note)                   { send (0x80, note, 0); }
    void wheel (int value)                    { send (0xb0, 1, value); }

    void step()
    {
        const auto unchanged = hasRendered && parameters == lastParameters;
        hasRendered = true;
        lastParameters = parameters;
        if (trigger)
        {
            startedAt = samples;
            intervalsRead = 0;
        }
        sequencer.renderSample ({ parameters, unchanged, input.frequency(), input.gate(), trigger,
                                  truncateToInt (parameters[Param::sample]) - 1, truncateToInt (parameters[Param::ornament]), rate,
                                  input.pitchBend(), input.velocity(), &input.heldKeys(), input.modulation() });
        trigger = false;
        ++samples;
    }

    // To the end of the next tick interval: the sample before the tick that ends it (the start's
    // tick interval begins with the start). Everything a tick changed shows there. `middle` runs
    // halfway through.
    template <typename Middle>
    void toEndOfInterval (Middle&& middle)
    {
        const auto endOf = [this] (int interval) { return startedAt + samplesPerTick * (interval + 1) - 1; };
        while (endOf (intervalsRead) < samples)   // already played past it
            ++intervalsRead;
        const auto end = endOf (intervalsRead);
        const auto half = samples + (end - samples) / 2;
        run (half - samples);
        middle();
        run (end - samples);
        ++intervalsRead;
    }
    void toEndOfInterval() { toEndOfInterval ([] {}); }

    void run (int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }

    double tone() const { return sequencer.getRegisters().tonePeriod; }
};

// The key whose period the chip plays (chords here play in "Perfect Pitch", no ornament).
int soundingKey (const Player& player)
{
    for (int note = 0; note < 128; ++note)
        if (player.tone() == toneBaseOf (note, true))
            return note;
    return -1;
}

struct KeyEvent
{
    int interval;   // the tick interval in whose middle it happens
    int note;
    bool pressed;
};

// Plays keys 64, 60 and 67 struck in that order at the same sample, then 72 struck, 64 and 67
// released mid-cycle, and reads the key sounding at the end of every tick interval.
std::vector<int> playChord (double order, int speed, int intervals)
{
    Player player;
    player.parameters[Param::chordMode] = order;
    player.parameters[Param::chordSpeed] = speed;
    const std::vector<KeyEvent> later { { 4, 72, true }, { 7, 64, false }, { 10, 67, false } };

    player.press (64);
    player.press (60);
    player.press (67);

    std::vector<int> heard;
    for (int interval = 0; interval < intervals; ++interval)
    {
        player.toEndOfInterval ([&] {
            for (const auto& e : later)
                if (e.interval == interval)
                    e.pressed ? player.press (e.note) : player.release (e.note);
        });
        heard.push_back (soundingKey (player));
    }
    return heard;
}
} // namespace

TEST (Chords, EveryOrderStepsThroughTheHeldKeysAsKeysJoinAndLeave)
{
    // Struck: 64, 60, 67 (interval 0); 72 joins in interval 4; 64 leaves in 7, 67 in 10.
    const std::map<std::string, std::pair<double, std::vector<int>>> table {
        { "Up",        { 1.0, { 60, 64, 67, 60, 64, 67, 72, 60, 67, 72, 60, 72, 60, 72 } } },
        // 67 leaves while it sounds: the next below it takes its place at once.
        { "Down",      { 2.0, { 67, 64, 60, 67, 64, 60, 72, 67, 60, 72, 60, 72, 60, 72 } } },
        // Turning at 67 (then at 72) and at 60 without playing them twice; 67 leaves while it
        // sounds on the way up: 72 takes its place.
        { "Up-Down",   { 3.0, { 60, 64, 67, 64, 60, 64, 67, 72, 67, 60, 72, 60, 72, 60 } } },
        // 64, struck first, leaves while it sounds: 60, struck after it, takes its place.
        { "As Played", { 4.0, { 64, 60, 67, 64, 60, 67, 72, 60, 67, 72, 60, 72, 60, 72 } } },
    };

    for (const auto& [name, row] : table)
    {
        const auto& [order, expected] = row;
        EXPECT_EQ (playChord (order, 1, static_cast<int> (expected.size())), expected) << name;
    }
}

TEST (Chords, ChordSpeedHoldsEachKeyForThatManyTicks)
{
    // Three keys held from the start, none changing: interval n plays key (n / speed) mod 3 of the order.
    const int up[] { 60, 64, 67 };
    for (const auto speed : { 1, 2, 3, 7, 16 })
    {
        Player player;
        player.parameters[Param::chordMode] = 1.0;
        player.parameters[Param::chordSpeed] = speed;
        player.press (67);
        player.press (60, 90);
        player.press (64, 20);
        for (int interval = 0; interval < 3 * speed + 2; ++interval)
        {
            player.toEndOfInterval();
            EXPECT_EQ (soundingKey (player), up[(interval / speed) % 3]) << "speed " << speed << ", interval " << interval;
        }
    }
}

TEST (Chords, AStepChangesTheNoteOnlyAndSoundsAtItsKeysVelocity)
{
    // A sample of 8 steps looping, its volume sliding down one a tick from 15; Velocity on; an
    // ornament of two steps, +12 then 0. The chord's steps must not bring the sample, the
    // ornament or the slide back to their start.
    Player player;
    player.parameters[Param::chordMode] = 4.0;   // as played
    player.parameters[Param::chordSpeed] = 2.0;
    player.parameters[Param::velocityOn] = 1.0;
    player.parameters[Param::ornament] = 2.0;
    player.bank.sampleLoopStart[0] = 0;
    player.bank.sampleLoopEnd[0] = 7;
    for (std::size_t i = 0; i < 8; ++i)
    {
        player.bank.envData[0][i] = 15;
        player.bank.maskEData[0][i] = 0;
    }
    player.bank.ornData[2][0] = 12;
    player.bank.ornData[2][1] = 0;
    player.bank.ornamentLoopStart[2] = 0;
    player.bank.ornamentLoopEnd[2] = 1;

    const int keys[] { 50, 62, 55 };
    const int velocities[] { 127, 64, 20 };
    for (int i = 0; i < 3; ++i)
        player.press (keys[i], velocities[i]);

    for (int interval = 0; interval < 12; ++interval)
    {
        player.toEndOfInterval();
        const auto key = interval / 2 % 3;
        const auto ornament = interval % 2 == 0 ? 12 : 0;
        const auto& registers = player.sequencer.getRegisters();
        EXPECT_DOUBLE_EQ (registers.tonePeriod, toneBaseOf (keys[key], true) / std::pow (2.0, ornament / 12.0)) << interval;
        EXPECT_EQ (registers.fixedAmplitude, 2 * ((15 * 15 * velocities[key]) / (15 * 127))) << interval;
        // Sample positions counted from the note's start, never restarted: the tick that ends
        // the interval has not moved it yet.
        EXPECT_EQ (player.sequencer.getState().samplePosition, interval % 8) << interval;
    }
}

TEST (Chords, ASingleKeyPlaysAsWithoutChordsAndTheLastKeyLeftSoundsPlainly)
{
    // One key at a time, with commands and an ornament busy: Chord on plays sample for sample
    // the registers Chord off plays.
    const auto configure = [] (Player& player, double chord) {
        player.parameters[Param::chordMode] = chord;
        player.parameters[Param::cmdType] = static_cast<double> (Command::toneDown);
        player.parameters[Param::cmdSpeed] = 2.0;
        player.parameters[Param::cmdSteps] = 5.0;
        player.parameters[Param::ornament] = 1.0;
        player.bank.ornData[1][1] = 7;
        player.bank.ornamentLoopEnd[1] = 2;
    };
    Player plain, chord;
    configure (plain, 0.0);
    configure (chord, 3.0);
    for (auto* player : { &plain, &chord })
        player->press (57, 100);

    for (int i = 0; i < 20 * samplesPerTick; ++i)
    {
        if (i == 9 * samplesPerTick + 100)
            for (auto* player : { &plain, &chord })
                player->release (57);
        if (i == 11 * samplesPerTick)
            for (auto* player : { &plain, &chord })
                player->press (45, 100);
        plain.step();
        chord.step();
        ASSERT_EQ (chord.sequencer.getRegisters().tonePeriod, plain.sequencer.getRegisters().tonePeriod) << i;
        ASSERT_EQ (chord.sequencer.getRegisters().fixedAmplitude, plain.sequencer.getRegisters().fixedAmplitude) << i;
    }

    // Two keys, then the first released: the other sounds at once and stays.
    Player player;
    player.parameters[Param::chordMode] = 1.0;
    player.press (60);
    player.press (65);
    player.run (3 * samplesPerTick + 10);
    player.release (60);
    player.step();
    EXPECT_EQ (soundingKey (player), 65);
    for (int interval = 0; interval < 5; ++interval)
    {
        player.toEndOfInterval();
        EXPECT_EQ (soundingKey (player), 65) << interval;
    }
    EXPECT_TRUE (player.input.isNoteActive());
    player.release (65);
    player.step();
    EXPECT_FALSE (player.input.isNoteActive());
}

TEST (Chords, PortamentoGlidesIntoTheChordButNotBetweenItsSteps)
{
    // Portamento, 8 periods a tick. Note 48 alone first, until it has arrived; then the chord
    // 60 + 67 (60 struck first, so the instrument's note): the working period glides from 48's
    // toward 60's, and each step plays it moved to the step's key by the ratio of the two keys'
    // periods, jumping between them.
    Player player;
    player.parameters[Param::perfectTune] = 0.0;
    player.parameters[Param::cmdType] = static_cast<double> (Command::tonePortamento);
    player.parameters[Param::cmdSpeed] = 1.0;
    player.parameters[Param::cmdSteps] = 8.0;
    player.parameters[Param::chordMode] = 1.0;
    player.press (48);
    player.run (300 * samplesPerTick);
    const auto from = toneBaseOf (48, false);
    ASSERT_EQ (player.tone(), from);
    player.release (48);

    player.press (60);
    player.press (67);
    const auto to = toneBaseOf (60, false);
    for (int interval = 0; interval < 30; ++interval)
    {
        player.toEndOfInterval();
        const auto glided = std::max (from - 8.0 * interval, to);
        const auto key = interval % 2 == 0 ? 60 : 67;
        const auto expected = key == 60 ? glided : glided / to * toneBaseOf (67, false);
        ASSERT_EQ (player.tone(), expected) << "interval " << interval;
    }
}

namespace
{
// A whole cycle is exactly the note's pitch again: the sine is taken of the ticks into the cycle.
double vibratoSemitones (int depth, int wheel, int speed, int ticks)
{
    return depth / 100.0 * wheel / 127.0 * std::sin (2.0 * 3.14159265358979323846 * (ticks % speed) / speed);
}

double scaled (double period, double semitones, bool perfect)
{
    const auto result = period * std::pow (2.0, -semitones / 12.0);
    return perfect ? result : std::floor (result);
}
} // namespace

TEST (Vibrato, ThePeriodFollowsASineOfTheTicksScaledByTheWheelInBothTunings)
{
    const struct
    {
        int depth, wheel, speed, note;
    } cases[] {
        { 100, 127, 8, 60 }, { 50, 64, 5, 45 }, { 100, 1, 2, 72 }, { 37, 100, 64, 36 }, { 100, 127, 13, 96 },
    };

    for (const auto perfect : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << (perfect ? "Perfect" : "Native") << ", depth " << c.depth << ", wheel "
                                             << c.wheel << ", speed " << c.speed << ", note " << c.note);
            Player player;
            player.parameters[Param::perfectTune] = perfect ? 1.0 : 0.0;
            player.parameters[Param::vibratoDepth] = c.depth;
            player.parameters[Param::vibratoSpeed] = c.speed;
            player.wheel (c.wheel);
            player.press (c.note);
            const auto period = toneBaseOf (c.note, perfect);
            for (int ticks = 0; ticks < 2 * c.speed + 3; ++ticks)
            {
                player.toEndOfInterval();
                EXPECT_DOUBLE_EQ (player.tone(), scaled (period, vibratoSemitones (c.depth, c.wheel, c.speed, ticks), perfect))
                    << "after " << ticks << " ticks";
            }
        }
    }
}

TEST (Vibrato, DepthZeroOrTheWheelAtRestChangesNothing)
{
    for (const auto& setting : { std::pair { 0, 127 }, std::pair { 0, 0 }, std::pair { 100, 0 } })
    {
        // Named copies: a lambda below reads them, and C++17 lambdas cannot capture structured bindings.
        const auto depth = setting.first, wheel = setting.second;
        Player player;
        player.parameters[Param::vibratoDepth] = depth;
        player.press (60);
        for (int interval = 0; interval < 20; ++interval)
        {
            player.toEndOfInterval ([&] { player.wheel (interval % 2 == 0 ? wheel : 127 - wheel); });
            // The tick that began this interval read the wheel as the interval before left it.
            const auto wheelRead = interval == 0 ? 0 : ((interval - 1) % 2 == 0 ? wheel : 127 - wheel);
            if (depth == 0 || wheelRead == 0)
            {
                EXPECT_EQ (player.tone(), toneBaseOf (60, true)) << depth << " " << wheel << " " << interval;
            }
        }
    }
}

TEST (Vibrato, ActsOnTopOfTheChordAndTheBendAndTheWheelTakesEffectAtTheTick)
{
    // Chord up over 57 and 64, Chord Speed 3; bend range 2, bend -1 semitone; vibrato 80 cents,
    // 6 ticks a cycle. The wheel goes to 127 in interval 2 and to 32 in interval 9: a tick
    // takes the position the wheel has then.
    for (const auto perfect : { true, false })
    {
        Player player;
        player.parameters[Param::perfectTune] = perfect ? 1.0 : 0.0;
        player.parameters[Param::chordMode] = 1.0;
        player.parameters[Param::chordSpeed] = 3.0;
        player.parameters[Param::pitchBendRange] = 2.0;
        player.parameters[Param::vibratoDepth] = 80.0;
        player.parameters[Param::vibratoSpeed] = 6.0;
        player.send (0xe0, 0, 0x20);   // 4096: -1 semitone
        player.press (64);
        player.press (57);

        int wheelAtLastTick = 0;
        int wheel = 0;
        for (int interval = 0; interval < 24; ++interval)
        {
            player.toEndOfInterval ([&] {
                if (interval == 2)  player.wheel (wheel = 127);
                if (interval == 9)  player.wheel (wheel = 32);
            });
            const auto key = (interval / 3) % 2 == 0 ? 57 : 64;
            const auto semitones = -1.0 + vibratoSemitones (80, wheelAtLastTick, 6, interval);
            EXPECT_DOUBLE_EQ (player.tone(), scaled (toneBaseOf (key, perfect), semitones, perfect))
                << (perfect ? "Perfect" : "Native") << ", interval " << interval;
            wheelAtLastTick = wheel;   // the tick ending this interval reads it
        }
    }
}

TEST (KeyboardInput, TheModulationWheelIsReadOnAnyChannelAndResetWithTheControllers)
{
    std::atomic<int> playStep { 0 };
    NoteInput input (playStep);
    EXPECT_EQ (input.modulation(), 0);

    const std::uint8_t wheelOnChannel5[] { 0xb4, 1, 90 };
    EXPECT_EQ (input.handleMessage (wheelOnChannel5, 3), NoteInput::Effect::none);
    EXPECT_EQ (input.modulation(), 90);

    const std::uint8_t otherController[] { 0xb0, 2, 10 };
    input.handleMessage (otherController, 3);
    EXPECT_EQ (input.modulation(), 90);

    const std::uint8_t resetAll[] { 0xbf, 121, 0 };
    input.handleMessage (resetAll, 3);
    EXPECT_EQ (input.modulation(), 0);

    const std::uint8_t full[] { 0xb0, 1, 127 };
    input.handleMessage (full, 3);
    input.reset();
    EXPECT_EQ (input.modulation(), 0);
}

TEST (KeyboardInput, WithChordsAKeyStruckWhileOthersAreHeldJoinsThemWithoutStartingANote)
{
    std::atomic<int> playStep { 0 };
    NoteInput input (playStep);
    input.setChords (true);

    const auto press = [&input] (int note, int velocity) {
        const std::uint8_t bytes[] { 0x90, static_cast<std::uint8_t> (note), static_cast<std::uint8_t> (velocity) };
        return input.handleMessage (bytes, 3);
    };
    const auto release = [&input] (int note) {
        const std::uint8_t bytes[] { 0x80, static_cast<std::uint8_t> (note), 0 };
        return input.handleMessage (bytes, 3);
    };

    EXPECT_EQ (press (60, 100), NoteInput::Effect::noteOn);
    EXPECT_EQ (press (60, 90), NoteInput::Effect::noteOn) << "the only key struck again starts again, as without chords";
    EXPECT_EQ (press (64, 50), NoteInput::Effect::none);
    EXPECT_EQ (press (67, 40), NoteInput::Effect::none);
    EXPECT_EQ (press (64, 70), NoteInput::Effect::none) << "struck again while others are held";
    EXPECT_EQ (input.getCurrentNote(), 60);
    EXPECT_EQ (input.getHeldNoteCount(), 3);

    const auto& held = input.heldKeys();
    EXPECT_EQ (held.velocity (held.find (64)), 70);
    EXPECT_LT (held.stroke (held.find (60)), held.stroke (held.find (64)));
    EXPECT_LT (held.stroke (held.find (64)), held.stroke (held.find (67)));

    release (60);
    EXPECT_EQ (input.getCurrentNote(), 60) << "the instrument's note stays while keys are held";
    EXPECT_TRUE (input.isNoteActive());
    release (64);
    release (67);
    EXPECT_FALSE (input.isNoteActive());
    EXPECT_EQ (playStep.load(), -1);
}
