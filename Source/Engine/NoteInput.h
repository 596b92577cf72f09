#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Monophonic note state with last-note priority: a stack of up to 16 held notes, the
// newest of which sounds, each with the velocity it was struck with; and the bend wheel's
// position. A host's panic reaches it as controllers 120 (All Sound Off), 121 (Reset All
// Controllers) and 123 (All Notes Off). Audio thread only, except the play step it clears.
class NoteInput
{
public:
    static constexpr int maxHeldNotes = 16;
    static constexpr int bendCentre = 8192;        // the 14-bit bend at rest
    static constexpr int fullVelocity = 127;

    // The controllers that act; every other controller changes nothing.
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

    // Empties the stack (the stored note numbers themselves are left as they are) and
    // centres the bend.
    void reset() noexcept;

    // Handles one raw MIDI message of `size` bytes. Only the first three bytes matter, the
    // channel is ignored, and anything shorter than three bytes, or neither a note, a
    // pitch-bend message nor one of the three controllers above, is ignored.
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

    int getCurrentNote() const noexcept { return currentNote; }
    bool isNoteActive() const noexcept  { return noteActive; }
    int getHeldNoteCount() const noexcept { return heldNoteCount; }

private:
    Effect handleController (int controller) noexcept;
    void setCurrentNote (int note) noexcept;

    std::atomic<int>& sampleStep;
    std::array<int, maxHeldNotes> heldNotes {};
    std::array<int, maxHeldNotes> heldVelocities {};
    int heldNoteCount = 0;
    int currentNote = -1;
    int currentVelocity = fullVelocity;
    int bend = bendCentre;
    bool noteActive = false;
    double currentFrequency = 440.0; // follows currentNote, kept to spare a pow per sample
};
