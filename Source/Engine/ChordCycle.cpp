/*
 * Chooses which held key a chord sounds, for each chord order, by linear scans over the held keys.
 * The helpers search by pitch relative to a note, or by stroke number after a given stroke, and
 * return a slot or -1. begin, step and follow pick among them and pass the slot to sound, which
 * copies that key's note, velocity and stroke. Apart from the sounding key, goingDown is the only
 * state carried from step to step, and begin clears it.
 */
#include "ChordCycle.h"

namespace
{
// The held key nearest above (or below) `note`, or -1.
int nearestAbove (const HeldKeys& held, int note) noexcept
{
    int found = -1;
    for (int i = 0; i < held.count; ++i)
        if (held.note (i) > note && (found < 0 || held.note (i) < held.note (found)))
            found = i;
    return found;
}

int nearestBelow (const HeldKeys& held, int note) noexcept
{
    int found = -1;
    for (int i = 0; i < held.count; ++i)
        if (held.note (i) < note && (found < 0 || held.note (i) > held.note (found)))
            found = i;
    return found;
}

// The bounds -1 and 128 lie outside every MIDI note, so each held key qualifies: for {60, 64, 67},
// lowest finds 60 and highest 67.
int lowest (const HeldKeys& held) noexcept  { return nearestAbove (held, -1); }
int highest (const HeldKeys& held) noexcept { return nearestBelow (held, 128); }

// The earliest struck after `stroke`, or -1.
int earliestStruckAfter (const HeldKeys& held, std::uint64_t stroke) noexcept
{
    int found = -1;
    for (int i = 0; i < held.count; ++i)
        if (held.stroke (i) > stroke && (found < 0 || held.stroke (i) < held.stroke (found)))
            found = i;
    return found;
}
} // namespace

ChordOrder chordOrderFrom (double value) noexcept
{
    // The comparison is exact, so only 1.0 through 4.0 select an order: 2.5, 0 or 7 all give off.
    for (int code = 1; code <= static_cast<int> (ChordOrder::asPlayed); ++code)
        if (value == static_cast<double> (code))
            return static_cast<ChordOrder> (code);
    return ChordOrder::off;
}

void ChordCycle::sound (const HeldKeys& held, int index) noexcept
{
    // A failed search's -1 leaves the previous key sounding.
    if (index < 0)
        return;
    soundingNote = held.note (index);
    soundingVelocity = held.velocity (index);
    soundingStroke = held.stroke (index);
}

void ChordCycle::begin (const HeldKeys& held, ChordOrder order) noexcept
{
    // Up-down always starts upward.
    goingDown = false;
    if (held.count == 0)
        return;

    switch (order)
    {
        case ChordOrder::down:     sound (held, highest (held)); break;
        case ChordOrder::asPlayed: sound (held, earliestStruckAfter (held, 0)); break;
        // Off cycles like up.
        case ChordOrder::off:
        case ChordOrder::up:
        case ChordOrder::upDown:   sound (held, lowest (held)); break;
    }
}

int ChordCycle::nextIndex (const HeldKeys& held, ChordOrder order) noexcept
{
    // A single held key is returned directly, before any order is applied.
    if (held.count == 1)
        return 0;

    switch (order)
    {
        case ChordOrder::down:
        {
            const auto below = nearestBelow (held, soundingNote);
            return below >= 0 ? below : highest (held);
        }
        case ChordOrder::upDown:
        {
            // Trace with {60, 64, 67} held: from 67 going up, nothing lies above, so the order
            // turns and gives 64. From 60 going down it turns again and gives 64, so each end is
            // played once per turn.
            if (! goingDown)
            {
                if (const auto above = nearestAbove (held, soundingNote); above >= 0)
                    return above;
                goingDown = true;
                return nearestBelow (held, soundingNote);
            }
            if (const auto below = nearestBelow (held, soundingNote); below >= 0)
                return below;
            goingDown = false;
            return nearestAbove (held, soundingNote);
        }
        case ChordOrder::asPlayed:
        {
            const auto after = earliestStruckAfter (held, soundingStroke);
            // Past the last struck key, it wraps to the earliest.
            return after >= 0 ? after : earliestStruckAfter (held, 0);
        }
        case ChordOrder::off:
        case ChordOrder::up:
        {
            const auto above = nearestAbove (held, soundingNote);
            return above >= 0 ? above : lowest (held);
        }
    }
    return -1;
}

void ChordCycle::step (const HeldKeys& held, ChordOrder order) noexcept
{
    if (held.count > 0)
        sound (held, nextIndex (held, order));
}

void ChordCycle::follow (const HeldKeys& held, ChordOrder order) noexcept
{
    // With nothing held, the last key and direction stay in place, so later keys carry on from
    // them.
    if (held.count == 0)
        return;

    if (const auto index = held.find (soundingNote); index >= 0)
        sound (held, index);   // still held: it keeps sounding, at its velocity if struck again
    else
        step (held, order);
}
