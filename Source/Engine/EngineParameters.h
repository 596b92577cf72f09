#pragma once

#include "PsgRegisters.h"
#include "ParameterTable.h"

#include <array>

// A parameter or position as an integer: truncated toward zero, saturating at the ends of
// the int range instead of overflowing; NaN gives 0.
inline int truncateToInt (double value) noexcept
{
    if (! (value > -2147483648.0))   // also catches NaN
        return value != value ? 0 : -2147483647 - 1;
    if (value >= 2147483647.0)
        return 2147483647;
    return static_cast<int> (value);
}

// The parameter values as the audio thread reads them for one output sample: plain values in
// each parameter's own range (1..16 for the sample, 0 or 1 for a switch), indexed by Param.
struct EngineParameters
{
    std::array<double, numParameters> values = defaults();

    double operator[] (Param parameter) const noexcept { return values[static_cast<std::size_t> (parameter)]; }
    double& operator[] (Param parameter) noexcept     { return values[static_cast<std::size_t> (parameter)]; }

    Command command() const noexcept { return commandFrom ((*this)[Param::cmdType]); }

    // The integer parameter sends the codes 0..4; anything else is truncated and clamped to them.
    EnvelopeShape envelopeShape() const noexcept
    {
        const auto code = truncateToInt ((*this)[Param::envShape]);
        const auto last = static_cast<int> (EnvelopeShape::fixedVolume);
        return static_cast<EnvelopeShape> (code < 0 ? 0 : (code > last ? last : code));
    }

    bool operator== (const EngineParameters& other) const noexcept { return values == other.values; }

    static constexpr std::array<double, numParameters> defaults() noexcept
    {
        std::array<double, numParameters> initial {};
        for (std::size_t i = 0; i < numParameters; ++i)
            initial[i] = static_cast<double> (parameterTable[i].defaultValue);
        return initial;
    }
};

