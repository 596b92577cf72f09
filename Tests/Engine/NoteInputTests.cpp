/*
 * Checks NoteInput, which turns raw three-byte channel messages into a current note, a gate and a
 * frequency, and the tuning helpers that turn a frequency into chip periods. Each test builds a
 * NoteInput around an atomic play step it shares with the sequencer side, feeds it bytes through
 * handleMessage and reads the outcome back through the getters. Held keys form a stack with
 * last-note priority: releasing the top note returns to the one below, and only releasing the last
 * key clears the play step to -1.
 */
#include "Engine/NoteInput.h"
#include "Engine/Tuning.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
// A three-byte channel message as it arrives from the host.
using Message = std::array<std::uint8_t, 3>;

// Folds the one-based channel into the low nibble of status 0x9, so channel 1 gives 0x90 and
// channel 16 gives 0x9f; velocity 0 is passed through as given.
Message noteOn (int note, int channel = 1, int velocity = 100)
{
    return { static_cast<std::uint8_t> (0x90 | (channel - 1)), static_cast<std::uint8_t> (note),
             static_cast<std::uint8_t> (velocity) };
}

Message noteOff (int note, int channel = 1)
{
    // Status 0x8 with the same channel folding; the release velocity is always 64.
    return { static_cast<std::uint8_t> (0x80 | (channel - 1)), static_cast<std::uint8_t> (note), 64 };
}

// True when the message struck a note.
bool send (NoteInput& input, const Message& message)
{
    // Any effect other than noteOn reads as false, so a release, a soundOff panic and an ignored
    // message look the same through this helper.
    return input.handleMessage (message.data(), static_cast<int> (message.size())) == NoteInput::Effect::noteOn;
}
} // namespace

TEST (NoteInput, LastNotePriorityWithTheHeldNoteStack)
{
    // Starting at 7 rather than -1 shows which events write the shared play step.
    std::atomic<int> playStep { 7 };
    NoteInput input (playStep);

    EXPECT_TRUE (send (input, noteOn (60)));
    EXPECT_TRUE (send (input, noteOn (64)));
    EXPECT_EQ (input.getCurrentNote(), 64);

    // Returning to 60 after the top note is released is not a new strike, so no noteOn effect is
    // reported.
    EXPECT_FALSE (send (input, noteOff (64)));
    EXPECT_EQ (input.getCurrentNote(), 60);
    EXPECT_TRUE (input.isNoteActive());
    EXPECT_EQ (playStep.load(), 7) << "a pitch return must not clear the play step";

    send (input, noteOff (60));
    EXPECT_FALSE (input.isNoteActive());
    EXPECT_EQ (input.getCurrentNote(), -1);
    EXPECT_EQ (playStep.load(), -1);
    // With no key held the gate is 0 and the frequency falls back to 440 Hz, the frequency of note
    // 69.
    EXPECT_EQ (input.gate(), 0.0);
    EXPECT_EQ (input.frequency(), 440.0);
}

TEST (NoteInput, ReleasingTheLowerNoteKeepsTheUpperSounding)
{
    std::atomic<int> playStep { -1 };
    NoteInput input (playStep);
    send (input, noteOn (60));
    send (input, noteOn (64));
    // Releasing a note below the top only removes it from the stack; the sounding note stays 64.
    send (input, noteOff (60));
    EXPECT_EQ (input.getCurrentNote(), 64);
    EXPECT_EQ (input.getHeldNoteCount(), 1);
}

TEST (NoteInput, ClassifiesMessagesByStatusOnAnyChannel)
{
    // trigger is whether the message itself strikes a note; activeAfter is whether the note 60
    // struck first still sounds afterwards.
    struct Case { const char* what; Message message; bool trigger; bool activeAfter; };
    const Case cases[] = {
        { "note-on channel 16", noteOn (50, 16, 1), true, true },
        { "velocity 0 is a note-off", noteOn (60, 1, 0), false, false },
        { "all notes off on channel 9 releases the note", { 0xb8, 123, 0 }, false, false },
        { "all sound off releases the note", { 0xbf, 120, 0 }, false, false },
        { "reset all controllers keeps the note", { 0xb0, 121, 0 }, false, true },
        { "the sustain pedal is ignored", { 0xb0, 64, 127 }, false, true },
        { "the volume controller is ignored", { 0xb0, 7, 0 }, false, true },
        { "pitch bend is ignored", { 0xe0, 0, 0 }, false, true },
        { "program change is ignored", { 0xc0, 3, 0 }, false, true },
    };

    for (const auto& c : cases)
    {
        std::atomic<int> playStep { -1 };
        NoteInput input (playStep);
        // Each case starts from a fresh input holding note 60 on channel 1, so the panic cases
        // must release it even when they name another channel.
        send (input, noteOn (60));
        EXPECT_EQ (send (input, c.message), c.trigger) << c.what;
        EXPECT_EQ (input.isNoteActive(), c.activeAfter) << c.what;
    }
}

TEST (NoteInput, ShortMessagesAreNeverReadPastTheirEnd)
{
    std::atomic<int> playStep { -1 };
    NoteInput input (playStep);
    const std::uint8_t bytes[] = { 0x90, 60 };
    // Truncated input is rejected, including a null pointer with a length of 3, and no byte past
    // the given length is read.
    EXPECT_EQ (input.handleMessage (bytes, 2), NoteInput::Effect::none);
    EXPECT_EQ (input.handleMessage (bytes, 1), NoteInput::Effect::none);
    EXPECT_EQ (input.handleMessage (nullptr, 3), NoteInput::Effect::none);
    const std::uint8_t shortController[] = { 0xb0, 120 };
    // A controller message missing its value byte is dropped, even though controller 120 would
    // otherwise release the note.
    EXPECT_EQ (input.handleMessage (shortController, 2), NoteInput::Effect::none);
    EXPECT_FALSE (input.isNoteActive());
}

TEST (NoteInput, RepeatedNoteKeepsItsPlaceAndSeventeenthIsForgotten)
{
    std::atomic<int> playStep { -1 };
    NoteInput input (playStep);
    // Seventeen notes, 40 to 56, one more than the stack holds: the last still sounds, but the
    // count stops at 16.
    for (int note = 40; note < 57; ++note)
        EXPECT_TRUE (send (input, noteOn (note)));
    EXPECT_EQ (input.getHeldNoteCount(), 16);
    EXPECT_EQ (input.getCurrentNote(), 56);

    // Striking the held note 45 again retriggers it but does not add a second entry.
    EXPECT_TRUE (send (input, noteOn (45))) << "a repeated note retriggers";
    EXPECT_EQ (input.getHeldNoteCount(), 16);

    send (input, noteOff (30)); // not held: re-selects the last held entry
    // 55 rather than 45 shows the repeat did not move 45 to the top, and that 56, the seventeenth,
    // was never stored.
    EXPECT_EQ (input.getCurrentNote(), 55);
}

TEST (Tuning, BasePeriodsInBothModes)
{
    EngineParameters p;
    const auto a4 = tuning::noteFrequency (69);
    EXPECT_EQ (a4, 440.0);

    p[Param::perfectTune] = 1.0;
    auto perfect = tuning::basePeriods (a4, p);
    // With perfect tune the tone period is the unrounded 221675 / 440 = 503.806818, and the
    // envelope period is an eighth of it.
    EXPECT_NEAR (perfect.tone, 503.806818, 1.0e-6);
    EXPECT_DOUBLE_EQ (perfect.envelope, perfect.tone * 0.125);

    p[Param::perfectTune] = 0.0;
    auto native = tuning::basePeriods (a4, p);
    // Without perfect tune both periods are whole numbers: 503 from 503.8 and 62 for the envelope.
    EXPECT_EQ (native.tone, 503.0);
    EXPECT_EQ (native.envelope, 62.0);

    struct RatioCase { double index; double ratio; };
    // Envelope ratio indices 0 to 8 give the listed multipliers; -1, outside the table, gives 1.
    for (const auto& c : { RatioCase { 0, 1 }, RatioCase { 1, 0.75 }, RatioCase { 2, 0.5 }, RatioCase { 3, 0.25 },
                           RatioCase { 4, 3 }, RatioCase { 5, 2.5 }, RatioCase { 6, 2 }, RatioCase { 7, 1.5 },
                           RatioCase { 8, 1 }, RatioCase { -1, 1 } })
        EXPECT_EQ (tuning::envelopeRatio (c.index), c.ratio) << c.index;

    // In manual envelope mode the envelope period is manualEnvVal as given, 0 included, whatever
    // the note.
    p[Param::envMode] = 1.0;
    p[Param::manualEnvVal] = 0.0;
    EXPECT_EQ (tuning::basePeriods (a4, p).envelope, 0.0);
    p[Param::manualEnvVal] = 1234.0;
    EXPECT_EQ (tuning::basePeriods (a4, p).envelope, 1234.0);
}

TEST (Tuning, LowestNoteWithoutWrapIs33)
{
    EngineParameters p;
    // The tone register tops out below 4096: note 33 fits, while note 32 needs about 4270.
    EXPECT_LT (tuning::basePeriods (tuning::noteFrequency (33), p).tone, 4096.0);
    EXPECT_NEAR (tuning::basePeriods (tuning::noteFrequency (32), p).tone, 4270.12, 0.01);
    // A zero frequency still yields a finite period, 2216750.
    EXPECT_EQ (tuning::basePeriods (0.0, p).tone, 2216750.0);
}

// A host's panic: All Notes Off and All Sound Off release every held key at once, whatever the
// channel and the value byte; Reset All Controllers centres the wheel and leaves the keys.
TEST (NoteInput, PanicControllersReleaseTheKeysOrCentreTheWheel)
{
    struct Case
    {
        const char* what;
        Message message;
        NoteInput::Effect effect;
        int heldAfter;
        int bendAfter;
    };
    // The wheel is bent before the notes are struck, so each case can show whether the message
    // recentres it.
    constexpr int bent = 0x3000;
    const Case cases[] = {
        { "all notes off", { 0xb0, 123, 0 }, NoteInput::Effect::none, 0, bent },
        { "all notes off, channel 16, value 127", { 0xbf, 123, 127 }, NoteInput::Effect::none, 0, bent },
        { "all sound off", { 0xb3, 120, 0 }, NoteInput::Effect::soundOff, 0, bent },
        { "reset all controllers", { 0xb5, 121, 0 }, NoteInput::Effect::none, 3, NoteInput::bendCentre },
        { "omni off is not a panic here", { 0xb0, 124, 0 }, NoteInput::Effect::none, 3, bent },
        { "controller 1", { 0xb0, 1, 90 }, NoteInput::Effect::none, 3, bent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::atomic<int> playStep { 5 };
        NoteInput input (playStep);
        // Pitch bend sends its 14 bits low 7 first: 0x3000 splits into 0x00 and 0x60.
        send (input, { 0xe0, bent & 0x7f, bent >> 7 });
        // The three notes are on channel 2, so the panics on channels 1, 4 and 16 must release
        // keys struck on another channel.
        for (const auto note : { 60, 64, 67 })
            send (input, noteOn (note, 2, 40 + note));

        EXPECT_EQ (input.handleMessage (c.message.data(), 3), c.effect);
        EXPECT_EQ (input.getHeldNoteCount(), c.heldAfter);
        EXPECT_EQ (input.isNoteActive(), c.heldAfter > 0);
        // After a panic the note is -1 and the play step -1; otherwise 67, the last note struck,
        // and the untouched 5 remain.
        EXPECT_EQ (input.getCurrentNote(), c.heldAfter > 0 ? 67 : -1);
        EXPECT_EQ (playStep.load(), c.heldAfter > 0 ? 5 : -1);
        EXPECT_EQ (input.pitchBend(), c.bendAfter);

        // The keys released by a panic stay released: a later note-off of one of them
        // brings no other back, and the next note sounds alone.
        send (input, noteOff (64, 2));
        EXPECT_EQ (input.isNoteActive(), c.heldAfter > 0);
        EXPECT_TRUE (send (input, noteOn (50)));
        // After a panic the new note is held alone; otherwise 60 and 67 remain after 64 is
        // released, and with 50 that makes 3.
        EXPECT_EQ (input.getHeldNoteCount(), c.heldAfter > 0 ? 3 : 1);
    }
}
