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
    currentVelocity = fullVelocity;
    bend = bendCentre;
}

void NoteInput::setCurrentNote (int note) noexcept
{
    if (note != currentNote)
    {
        currentNote = note;
        currentFrequency = tuning::noteFrequency (note);
    }
}

NoteInput::Effect NoteInput::handleMessage (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 3)
        return Effect::none;

    const auto kind = data[0] & 0xf0;
    const auto note = data[1] & 0x7f;
    const auto velocity = data[2];

    if (kind == 0xe0)
    {
        bend = (data[1] & 0x7f) | ((data[2] & 0x7f) << 7);   // least significant seven bits first
        return Effect::none;
    }

    if (kind == 0xb0)
        return handleController (data[1] & 0x7f);

    if (kind == 0x90 && velocity > 0)
    {
        // A malformed velocity byte above 127 still strikes the note, at full velocity.
        notePressed (note, velocity < fullVelocity ? velocity : fullVelocity);
        return Effect::noteOn;
    }

    if (kind == 0x80 || kind == 0x90)
        noteReleased (note);

    return Effect::none;
}

NoteInput::Effect NoteInput::handleController (int controller) noexcept
{
    // The value byte plays no part: hosts send these with 0, some with other values.
    switch (controller)
    {
        case allSoundOff:
            releaseAll();
            return Effect::soundOff;
        case allNotesOff:
            releaseAll();
            return Effect::none;
        case resetAllControllers:
            bend = bendCentre;
            return Effect::none;
        default:
            return Effect::none;
    }
}

void NoteInput::releaseAll() noexcept
{
    heldNoteCount = 0;
    setCurrentNote (-1);
    noteActive = false;
    sampleStep.store (-1);
}

void NoteInput::notePressed (int note, int velocity) noexcept
{
    // A note struck again keeps its place in the stack and takes the new velocity.
    bool alreadyHeld = false;
    for (int i = 0; i < heldNoteCount; ++i)
    {
        const auto slot = static_cast<std::size_t> (i);
        if (heldNotes[slot] == note)
        {
            alreadyHeld = true;
            heldVelocities[slot] = velocity;
        }
    }

    if (! alreadyHeld && heldNoteCount < maxHeldNotes)
    {
        const auto slot = static_cast<std::size_t> (heldNoteCount++);
        heldNotes[slot] = note;
        heldVelocities[slot] = velocity;
    }

    setCurrentNote (note);
    currentVelocity = velocity;
    noteActive = true;
}

void NoteInput::noteReleased (int note) noexcept
{
    for (int i = 0; i < heldNoteCount; ++i)
    {
        if (heldNotes[static_cast<std::size_t> (i)] == note)
        {
            for (int j = i; j < heldNoteCount - 1; ++j)
            {
                heldNotes[static_cast<std::size_t> (j)] = heldNotes[static_cast<std::size_t> (j + 1)];
                heldVelocities[static_cast<std::size_t> (j)] = heldVelocities[static_cast<std::size_t> (j + 1)];
            }

            --heldNoteCount;
            break;
        }
    }

    if (heldNoteCount > 0)
    {
        const auto top = static_cast<std::size_t> (heldNoteCount - 1);
        setCurrentNote (heldNotes[top]);
        currentVelocity = heldVelocities[top];
        noteActive = true;
    }
    else
    {
        releaseAll();
    }
}
