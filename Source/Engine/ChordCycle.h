#pragma once

#include "HeldKeys.h"

#include <cstdint>

// The orders of the Chord parameter, numbered as its values.
enum class ChordOrder
{
    off = 0,
    up,        // by pitch, lowest first
    down,      // by pitch, highest first
    upDown,    // up, then down, the highest and the lowest played once a turn
    asPlayed   // in the order the keys were struck
};

// The order a chordMode value selects; anything outside the list is off.
ChordOrder chordOrderFrom (double value) noexcept;

// Which of the held keys a chord sounds. The next key is always found from the one sounding,
// so a key struck or released mid-cycle takes or leaves its place in the order at once:
//   up        the lowest held key above the sounding one, else the lowest;
//   down      the highest held key below it, else the highest;
//   up-down   going up, the lowest held key above it, else turning down; going down, the
//             highest below it, else turning up;
//   as played the earliest struck after it, else the earliest struck.
// One held key is played plainly. The sounding key, once released, is still the place the
// order goes on from. No allocation, no lock: audio thread.
class ChordCycle
{
public:
    // The first key of the order among those held: the chord's start.
    void begin (const HeldKeys& held, ChordOrder order) noexcept;
    // The next key of the order.
    void step (const HeldKeys& held, ChordOrder order) noexcept;
    // After the keys changed: the sounding key sounds on while it is held; once released,
    // the next key of the order takes its place.
    void follow (const HeldKeys& held, ChordOrder order) noexcept;

    int note() const noexcept     { return soundingNote; }
    int velocity() const noexcept { return soundingVelocity; }

private:
    void sound (const HeldKeys& held, int index) noexcept;
    int nextIndex (const HeldKeys& held, ChordOrder order) noexcept;

    int soundingNote = -1;
    int soundingVelocity = 127;
    std::uint64_t soundingStroke = 0;
    bool goingDown = false;
};
