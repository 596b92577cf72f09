/*
 * Turns raw MIDI messages into the monophonic note state. handleMessage routes note-on, note-off,
 * pitch bend and controllers into hold, notePressed and noteReleased, which keep the held-key
 * stack, its change counter and the sounding note in step. setCurrentNote recalculates the
 * frequency only when the note changes. Releasing the last key, by note-off or by a panic
 * controller, goes through releaseAll, which also stores -1 into the shared play step.
 */
#include "NoteInput.h"

#include "Tuning.h"

NoteInput::NoteInput (std::atomic<int>& playStep) noexcept
    : sampleStep (playStep)
{
}

void NoteInput::reset() noexcept
{
    held.count = 0;
    ++held.changes;
    noteActive = false;
    setCurrentNote (-1);
    currentVelocity = fullVelocity;
    bend = bendCentre;
    wheel = 0;
}

void NoteInput::setCurrentNote (int note) noexcept
{
    // Striking the same note again skips the tuning call.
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

    // The status byte's high nibble picks the message kind; the low nibble, the channel, is
    // dropped.
    const auto kind = data[0] & 0xf0;
    const auto note = data[1] & 0x7f;
    const auto velocity = data[2];

    if (kind == 0xe0)
    {
        // For example, data[1] = 0x00 and data[2] = 0x40 give 0x40 << 7 = 8192, the centre.
        bend = (data[1] & 0x7f) | ((data[2] & 0x7f) << 7);   // least significant seven bits first
        return Effect::none;
    }

    if (kind == 0xb0)
        return handleController (data[1] & 0x7f, data[2] & 0x7f);

    // A note-on with velocity 0 falls through to the release below, as a note-off.
    if (kind == 0x90 && velocity > 0)
    {
        // A malformed velocity byte above 127 still strikes the note, at full velocity.
        const auto struck = velocity < fullVelocity ? velocity : fullVelocity;

        // A chord's key joins the keys held; only the first key starts the instrument.
        const auto joinsChord = chords && held.count > 0 && ! (held.count == 1 && held.note (0) == note);
        // With chords on and key 60 held, striking 64 only adds it to the stack. Striking 60 again
        // while it is the only key restarts the instrument instead.
        if (joinsChord)
        {
            hold (note, struck);
            return Effect::none;
        }

        notePressed (note, struck);
        return Effect::noteOn;
    }

    if (kind == 0x80 || kind == 0x90)
        noteReleased (note);

    return Effect::none;
}

NoteInput::Effect NoteInput::handleController (int controller, int value) noexcept
{
    // Only the wheel's value matters: hosts send the others with 0, some with other values.
    switch (controller)
    {
        case modulationWheel:
            wheel = value;
            return Effect::none;
        case allSoundOff:
            releaseAll();
            return Effect::soundOff;
        case allNotesOff:
            releaseAll();
            return Effect::none;
        case resetAllControllers:
            bend = bendCentre;
            wheel = 0;
            return Effect::none;
        default:
            return Effect::none;
    }
}

void NoteInput::releaseAll() noexcept
{
    held.count = 0;
    ++held.changes;
    setCurrentNote (-1);
    noteActive = false;
    // The play step is the one value shared beyond the audio thread, so it is cleared through the
    // atomic.
    sampleStep.store (-1);
}

void NoteInput::hold (int note, int velocity) noexcept
{
    // A note struck again keeps its place in the stack and takes the new velocity.
    bool alreadyHeld = false;
    for (int i = 0; i < held.count; ++i)
    {
        const auto slot = static_cast<std::size_t> (i);
        if (held.notes[slot] == note)
        {
            alreadyHeld = true;
            held.velocities[slot] = velocity;
        }
    }

    // Once the stack is full, a new key is not stored, but the change counter still moves.
    if (! alreadyHeld && held.count < maxHeldNotes)
    {
        const auto slot = static_cast<std::size_t> (held.count++);
        held.notes[slot] = note;
        held.velocities[slot] = velocity;
        // The stamp is given only to a newly added key; a key struck again keeps its first stamp.
        held.strokes[slot] = ++strokes;
    }

    ++held.changes;
}

void NoteInput::notePressed (int note, int velocity) noexcept
{
    hold (note, velocity);
    setCurrentNote (note);
    currentVelocity = velocity;
    noteActive = true;
}

void NoteInput::noteReleased (int note) noexcept
{
    for (int i = 0; i < held.count; ++i)
    {
        if (held.notes[static_cast<std::size_t> (i)] == note)
        {
            // Shifting the later keys down keeps the stack in the order struck, so the top stays
            // the newest.
            for (int j = i; j < held.count - 1; ++j)
            {
                const auto to = static_cast<std::size_t> (j), from = static_cast<std::size_t> (j + 1);
                held.notes[to] = held.notes[from];
                held.velocities[to] = held.velocities[from];
                held.strokes[to] = held.strokes[from];
            }

            --held.count;
            ++held.changes;
            break;
        }
    }

    if (held.count > 0 && chords)
    {
        // The chord plays the keys left; the instrument's note stays the one it started with.
        noteActive = true;
    }
    else if (held.count > 0)
    {
        // With 60 and 64 held and chords off, releasing 64 makes 60 sound again with its own
        // velocity.
        const auto top = static_cast<std::size_t> (held.count - 1);
        setCurrentNote (held.notes[top]);
        currentVelocity = held.velocities[top];
        noteActive = true;
    }
    else
    {
        releaseAll();
    }
}
