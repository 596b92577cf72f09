#pragma once

#include "Engine/ParameterTable.h"

#include <cmath>
#include <cstdint>

// The ports of the LV2 build, derived from the parameter table: one input control port per row,
// at the row's index (its symbol the parameter ID), then the atom input (MIDI), the atom output
// (the state-changed notice) and the two audio outputs. Plain C++: the Turtle generator
// (Tools/lv2-turtle) writes the bundle's description from this same layout.
namespace lv2Ports
{
inline constexpr std::uint32_t numParameterPorts = static_cast<std::uint32_t> (numParameters);
inline constexpr std::uint32_t eventInput = numParameterPorts;
inline constexpr std::uint32_t noticeOutput = numParameterPorts + 1;
inline constexpr std::uint32_t firstAudioOutput = numParameterPorts + 2;
inline constexpr std::uint32_t numAudioOutputs = 2;
inline constexpr std::uint32_t numPorts = firstAudioOutput + numAudioOutputs;

// Bytes the host must offer on each atom port: a block's MIDI events (the processor takes at most
// 4096 per block), a notice, the sequence's header.
inline constexpr std::uint32_t atomPortMinimumSize = 8192;

// Appended to the plug-in's URI: the window's URI, the key of the whole state in the state
// extension (the framework's LV2 export used the same key, so its sessions restore), and the key
// of its one preset's program number.
inline constexpr const char* uiSuffix = ":UI";
inline constexpr const char* stateKeySuffix = ":StateString";
inline constexpr const char* programKeySuffix = ":Program";

// The parameter value a control port's value stands for: a switch is on from 0.5, an integer is
// rounded to the nearest whole number; both are held to the row's range, and a value that is not
// a number reads as the default.
inline float plainValueOf (const ParameterRow& row, float portValue) noexcept
{
    if (! std::isfinite (portValue))
    {
        if (std::isnan (portValue))
            return static_cast<float> (row.defaultValue);
        return static_cast<float> (portValue > 0.0f ? row.maximum : row.minimum);
    }

    if (row.isSwitch)
        return portValue >= 0.5f ? 1.0f : 0.0f;

    const auto rounded = std::nearbyint (static_cast<double> (portValue));
    if (rounded <= row.minimum)
        return static_cast<float> (row.minimum);
    if (rounded >= row.maximum)
        return static_cast<float> (row.maximum);
    return static_cast<float> (rounded);
}
} // namespace lv2Ports
