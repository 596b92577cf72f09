#pragma once

#include "HeldKeys.h"

#include <atomic>
#include <cstdint>

// Monophonic note state with last-note priority: a stack of up to 16 held notes, the
// newest of which sounds, each with the velocity it was struck with; the bend wheel's and the
// modulation wheel's positions. With chords on, a key struck while others are held joins them
// without sounding itself (the sequencer's chord plays the held keys), and releasing a key
// other keys outlive changes no note either. A host's panic reaches it as controllers 120 (All
// Sound Off), 121 (Reset All Controllers) and 123 (All Notes Off). Audio thread only, except
// the play step it clears.
class NoteInput
{
public:
    static constexpr int maxHeldNotes = HeldKeys::capacity;
    static constexpr int bendCentre = 8192;        // the 14-bit bend at rest
    static constexpr int fullVelocity = 127;

    // The controllers that act; every other controller changes nothing.
    static constexpr int modulationWheel = 1;
    static constexpr int allSoundOff = 120;
    static constexpr int resetAllControllers = 121;
    static constexpr int allNotesOff = 123;

    // What a message asks of the sound beyond the note state it changed.
    enum class Effect
    {
        none,
        noteOn,     // a note was struck at this sample: the instrument starts
        soundOff    // every key was released and the output must stop at once
    };

    // `playStep` receives -1 when the last held note is released.
    explicit NoteInput (std::atomic<int>& playStep) noexcept;

    // Empties the stack (the stored note numbers themselves are left as they are), centres
    // the bend and brings the modulation wheel to 0.
    void reset() noexcept;

    // Whether a key struck while others are held joins a chord instead of sounding.
    void setChords (bool on) noexcept   { chords = on; }

    // Handles one raw MIDI message of `size` bytes. Only the first three bytes matter, the
    // channel is ignored, and anything shorter than three bytes, or neither a note, a
    // pitch-bend message nor the modulation wheel or one of the three controllers above, is
    // ignored.
    Effect handleMessage (const std::uint8_t* data, int size) noexcept;

    void notePressed (int note, int velocity = fullVelocity) noexcept;
    void noteReleased (int note) noexcept;
    // Every held key released at once, as their note-offs would release them.
    void releaseAll() noexcept;

    double frequency() const noexcept   { return currentFrequency; }
    double gate() const noexcept        { return noteActive ? 1.0 : 0.0; }

    // The last pitch-bend message's 14-bit value, 0..16383 (bendCentre until one arrives).
    // It outlives the notes: a note struck while bent starts bent.
    int pitchBend() const noexcept      { return bend; }
    // The velocity the sounding note was struck with, 1..127; a note that sounds again when
    // the one above it is released keeps its own.
    int velocity() const noexcept       { return currentVelocity; }
    // The modulation wheel (controller 1), 0..127; 0 until it moves, and after a reset.
    int modulation() const noexcept     { return wheel; }
    // The held keys in the order struck, for the chord.
    const HeldKeys& heldKeys() const noexcept { return held; }

    int getCurrentNote() const noexcept { return currentNote; }
    bool isNoteActive() const noexcept  { return noteActive; }
    int getHeldNoteCount() const noexcept { return held.count; }

private:
    Effect handleController (int controller, int value) noexcept;
    void setCurrentNote (int note) noexcept;
    // Adds the key to the held ones, or gives a held one its new velocity.
    void hold (int note, int velocity) noexcept;

    std::atomic<int>& sampleStep;
    HeldKeys held;
    std::uint64_t strokes = 0;
    int currentNote = -1;
    int currentVelocity = fullVelocity;
    int bend = bendCentre;
    int wheel = 0;
    bool noteActive = false;
    bool chords = false;
    double currentFrequency = 440.0; // follows currentNote, kept to spare a pow per sample
};
