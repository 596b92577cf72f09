#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Monophonic note state with last-note priority: a stack of up to 16 held notes, the
// newest of which sounds. Audio thread only, except the play step it clears.
class NoteInput
{
public:
    static constexpr int maxHeldNotes = 16;

    // `playStep` receives -1 when the last held note is released.
    explicit NoteInput (std::atomic<int>& playStep) noexcept;

    // Empties the stack (the stored note numbers themselves are left as they are).
    void reset() noexcept;

    // Handles one raw MIDI message of `size` bytes; returns true for a note-on. Only the
    // first three bytes matter, the channel is ignored, and anything shorter than three
    // bytes or not a note message is ignored.
    bool handleMessage (const std::uint8_t* data, int size) noexcept;

    void notePressed (int note) noexcept;
    void noteReleased (int note) noexcept;

    double frequency() const noexcept   { return currentFrequency; }
    double gate() const noexcept        { return noteActive ? 1.0 : 0.0; }

    int getCurrentNote() const noexcept { return currentNote; }
    bool isNoteActive() const noexcept  { return noteActive; }
    int getHeldNoteCount() const noexcept { return heldNoteCount; }

private:
    void setCurrentNote (int note) noexcept;

    std::atomic<int>& sampleStep;
    std::array<int, maxHeldNotes> heldNotes {};
    int heldNoteCount = 0;
    int currentNote = -1;
    bool noteActive = false;
    double currentFrequency = 440.0; // follows currentNote, kept to spare a pow per sample
};
