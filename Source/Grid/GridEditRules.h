#pragma once

#include "Engine/BankTables.h"
#include "Engine/PsgTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The value arithmetic of the grid's gestures, apart from any mouse or window. Bank values
// may hold any 32-bit integer after a load, so the sums are done in 64 bits before they are
// clamped back into the editing range.
namespace gridEdit
{
// The editing ranges are the chip's registers and the bank's ornament range: a bar or a drag
// reaches exactly what the engine plays.
constexpr int maxVolume = psg::maxVolume;
constexpr int maxNoise = psg::noisePeriodRange - 1;
constexpr int maxToneOffset = static_cast<int> (psg::tonePeriodRange) - 1;
constexpr int maxOrnamentOffset = bank::maxOrnamentOffset;

// Pixels of the dead zone around the drag base, and per further unit.
constexpr int dragDeadZone = 5;
constexpr int dragPixelsPerUnit = 10;

enum class DragTarget { toneOffset, ornamentOffset };

// Step size of a value drag: the first modifier that holds, Alt before Ctrl before Shift.
constexpr int dragUnit (DragTarget target, bool shift, bool ctrl, bool alt) noexcept
{
    const bool tone = target == DragTarget::toneOffset;
    if (alt)   return tone ? 1024 : 24;
    if (ctrl)  return tone ? 128 : 12;
    if (shift) return 1;
    return tone ? 16 : 4;
}

constexpr int dragLimit (DragTarget target) noexcept
{
    return target == DragTarget::toneOffset ? maxToneOffset : maxOrnamentOffset;
}

// Value a drag reaches `distance` pixels above its base (negative: below).
constexpr int dragTargetValue (int startValue, int distance, int unit, int limit) noexcept
{
    const auto magnitude = distance < 0 ? -static_cast<std::int64_t> (distance) : static_cast<std::int64_t> (distance);
    if (magnitude < dragDeadZone)
        return startValue;

    const auto units = (magnitude - dragDeadZone) / dragPixelsPerUnit + 1;
    const auto target = static_cast<std::int64_t> (startValue) + (distance > 0 ? units : -units) * unit;
    return static_cast<int> (std::clamp<std::int64_t> (target, -limit, limit));
}

// A bar level 0..1 as a value 0..maximum, halves rounded to even.
inline int barValue (float level, int maximum) noexcept
{
    return static_cast<int> (std::nearbyint (static_cast<double> (level) * maximum));
}

// The volume operation as shown and cycled: any stored value reduced into 0..2.
constexpr int volumeOperationShown (int value) noexcept
{
    return static_cast<int> (((static_cast<std::int64_t> (value) % 3) + 3) % 3);
}

constexpr int nextVolumeOperation (int value) noexcept
{
    return (volumeOperationShown (value) + 1) % 3;
}

// The on/off operations show "+" for any non-zero value; a click turns what is shown over.
constexpr int toggledOperation (int value) noexcept
{
    return value != 0 ? 0 : 1;
}
} // namespace gridEdit
