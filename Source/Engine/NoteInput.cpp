#include "NoteInput.h"

#include "Tuning.h"

NoteInput::NoteInput (std::atomic<int>& playStep) noexcept
    : sampleStep (playStep)
{
}

void NoteInput::reset() noexcept
{
    heldNoteCount = 0;
    noteActive = false;
    setCurrentNote (-1);
}

void NoteInput::setCurrentNote (int note) noexcept
{
    if (note != currentNote)
    {
        currentNote = note;
        currentFrequency = tuning::noteFrequency (note);
    }
}

bool NoteInput::handleMessage (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 3)
        return false;

    const auto kind = data[0] & 0xf0;
    const auto note = data[1] & 0x7f;
    const auto velocity = data[2];

    if (kind == 0x90 && velocity > 0)
    {
        notePressed (note);
        return true;
    }

    if (kind == 0x80 || kind == 0x90)
        noteReleased (note);

    return false;
}

void NoteInput::notePressed (int note) noexcept
{
    bool alreadyHeld = false;
    for (int i = 0; i < heldNoteCount; ++i)
        alreadyHeld = alreadyHeld || heldNotes[static_cast<std::size_t> (i)] == note;

    if (! alreadyHeld && heldNoteCount < maxHeldNotes)
        heldNotes[static_cast<std::size_t> (heldNoteCount++)] = note;

    setCurrentNote (note);
    noteActive = true;
}

void NoteInput::noteReleased (int note) noexcept
{
    for (int i = 0; i < heldNoteCount; ++i)
    {
        if (heldNotes[static_cast<std::size_t> (i)] == note)
        {
            for (int j = i; j < heldNoteCount - 1; ++j)
                heldNotes[static_cast<std::size_t> (j)] = heldNotes[static_cast<std::size_t> (j + 1)];

            --heldNoteCount;
            break;
        }
    }

    if (heldNoteCount > 0)
    {
        setCurrentNote (heldNotes[static_cast<std::size_t> (heldNoteCount - 1)]);
        noteActive = true;
    }
    else
    {
        setCurrentNote (-1);
        noteActive = false;
        sampleStep.store (-1);
    }
}
