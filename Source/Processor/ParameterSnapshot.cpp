/*
 * Holds sixteen pointers to atomic float parameter values, with private default atomics used where
 * none is bound. Each load copies the values into an EngineParameters record and keeps their bit
 * patterns for the next comparison. Sources must be bound in field order, because the copy fills
 * fields by position.
 */
#include "ParameterSnapshot.h"

#include <cstdint>
#include <cstring>

namespace
{
// EngineParameters as a flat table of doubles, in field order.
constexpr std::size_t fieldCount = sizeof (EngineParameters) / sizeof (double);
// The count comes from the struct's size, so it holds only while every field is a double.
static_assert (fieldCount == ParameterSnapshot::numParameters, "one field per parameter");

std::array<double, fieldCount> fieldsOf (const EngineParameters& parameters) noexcept
{
    return { parameters.sample, parameters.ornament, parameters.perfectTune, parameters.envShape,
             parameters.envMode, parameters.manualEnvVal, parameters.ratioIdx, parameters.cmdType,
             parameters.cmdSpeed, parameters.cmdSteps, parameters.gateOn, parameters.gateOff,
             parameters.smpStartStep, parameters.ornStartStep, parameters.patternNoise, parameters.noteVol };
}
} // namespace

ParameterSnapshot::ParameterSnapshot() noexcept
{
    // Each default starts at the struct's initializer, so an unbound source reads, for example,
    // noteVol 15.
    const auto initial = fieldsOf (EngineParameters {});
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        defaults[i].store (static_cast<float> (initial[i]));
        sources[i] = &defaults[i];
    }
}

void ParameterSnapshot::bind (const std::array<const std::atomic<float>*, numParameters>& newSources) noexcept
{
    for (std::size_t i = 0; i < numParameters; ++i)
        sources[i] = newSources[i] != nullptr ? newSources[i] : &defaults[i];
    // The stored bits and values now describe the old sources.
    loaded = false;
}

void ParameterSnapshot::reload() noexcept
{
    // A writer may have moved another value since the comparison; what is converted here is
    // what the next comparison starts from.
    std::array<float, numParameters> raw;
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        raw[i] = sources[i]->load (std::memory_order_relaxed);
        // Bits are kept rather than floats, so the next comparison also sees NaN, or -0 against
        // +0, as values.
        lastBits[i] = bitsOf (raw[i]);
    }

    auto value = [&raw] (std::size_t i) { return static_cast<double> (raw[i]); };
    // Index i fills the i-th field, the same order fieldsOf uses.
    current = { value (0), value (1), value (2), value (3), value (4), value (5), value (6), value (7),
                value (8), value (9), value (10), value (11), value (12), value (13), value (14), value (15) };

    loaded = true;
}
