#pragma once

#include <array>
#include <cstdint>

// The keys held down, in the order they were struck, each with the velocity it was struck with
// and the number of its stroke. A key struck again keeps its place and its number.
struct HeldKeys
{
    static constexpr int capacity = 16;

    std::array<int, capacity> notes {};
    std::array<int, capacity> velocities {};
    std::array<std::uint64_t, capacity> strokes {};   // rising in the order struck
    int count = 0;
    // Advanced by every change of the keys or their velocities, so that a reader can tell.
    std::uint32_t changes = 0;

    int note (int index) const noexcept     { return notes[static_cast<std::size_t> (index)]; }
    int velocity (int index) const noexcept { return velocities[static_cast<std::size_t> (index)]; }
    std::uint64_t stroke (int index) const noexcept { return strokes[static_cast<std::size_t> (index)]; }

    // The slot holding `midiNote`, or -1.
    int find (int midiNote) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (note (i) == midiNote)
                return i;
        return -1;
    }
};
