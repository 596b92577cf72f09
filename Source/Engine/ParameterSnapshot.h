#pragma once

#include "EngineParameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

// The raw parameter values as the audio thread sees them, loaded afresh for every
// output sample. Converting them and everything derived from them is only redone when one
// of them actually changed.
class ParameterSnapshot
{
public:
    static constexpr std::size_t numParameters = ::numParameters;

    ParameterSnapshot() noexcept;

    // Sources in the order of the parameter table; a null source keeps the default.
    void bind (const std::array<const std::atomic<float>*, numParameters>& sources) noexcept;

    // Loads every value; returns true when any of them differs from the last load. Inline:
    // this runs for every output sample.
    bool refresh() noexcept
    {
        if ((differenceFromLast (std::make_index_sequence<numParameters>()) | (loaded ? 0u : 1u)) == 0)
            return false;

        reload();
        return true;
    }

    const EngineParameters& values() const noexcept { return current; }

private:
    static std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    // Any bit that differs between the sources now and the last load, compared bit for bit:
    // the same bits give the same results downstream, NaN included. Each value goes straight
    // from its load into the comparison; staging them in an array first made the comparison
    // wait on the stores.
    template <std::size_t... index>
    std::uint32_t differenceFromLast (std::index_sequence<index...>) const noexcept
    {
        return ((bitsOf (sources[index]->load (std::memory_order_relaxed)) ^ lastBits[index]) | ...);
    }

    // Takes and converts the values as they are now.
    void reload() noexcept;

    std::array<const std::atomic<float>*, numParameters> sources {};
    std::array<std::atomic<float>, numParameters> defaults {};  // stands in for a missing source
    std::array<std::uint32_t, numParameters> lastBits {};   // bit patterns of the last load
    bool loaded = false;
    EngineParameters current;
};
