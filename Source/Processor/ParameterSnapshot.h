#pragma once

#include "EngineParameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

// The sixteen raw parameter values as the audio thread sees them, loaded afresh for every
// output sample. Converting them and everything derived from them is only redone when one
// of them actually changed.
class ParameterSnapshot
{
public:
    static constexpr std::size_t numParameters = 16;

    ParameterSnapshot() noexcept;

    // Sources in the order of EngineParameters' fields; a null source keeps the default.
    void bind (const std::array<const std::atomic<float>*, numParameters>& sources) noexcept;

    // Loads every value; returns true when any of them differs from the last load.
    bool refresh() noexcept;

    const EngineParameters& values() const noexcept { return current; }

private:
    // Any bit that differs between the sources now and the last load.
    template <std::size_t... index>
    std::uint32_t differenceFromLast (std::index_sequence<index...>) const noexcept;

    std::array<const std::atomic<float>*, numParameters> sources {};
    std::array<std::atomic<float>, numParameters> defaults {};  // stands in for a missing source
    std::array<std::uint32_t, numParameters> lastBits {};   // bit patterns of the last load
    bool loaded = false;
    EngineParameters current;
};
