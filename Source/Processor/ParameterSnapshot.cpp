#include "ParameterSnapshot.h"

#include <cstdint>
#include <cstring>

namespace
{
// EngineParameters as a flat table of doubles, in field order.
constexpr std::size_t fieldCount = sizeof (EngineParameters) / sizeof (double);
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
    loaded = false;
}

namespace
{
std::uint32_t bitsOf (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
} // namespace

template <std::size_t... index>
std::uint32_t ParameterSnapshot::differenceFromLast (std::index_sequence<index...>) const noexcept
{
    // Unrolled: this runs for every output sample.
    return ((bitsOf (sources[index]->load (std::memory_order_relaxed)) ^ lastBits[index]) | ...);
}

bool ParameterSnapshot::refresh() noexcept
{
    // Compared bit for bit: the same bits give the same results downstream, NaN included.
    // Each value goes straight from its load into the comparison; staging them in an array
    // first made the comparison wait on the stores.
    const auto difference = differenceFromLast (std::make_index_sequence<numParameters>()) | (loaded ? 0u : 1u);

    if (difference == 0)
        return false;

    // Something moved: take the values as they are now. A writer may have moved another one
    // since the comparison; what is converted here is what the next comparison starts from.
    std::array<float, numParameters> raw;
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        raw[i] = sources[i]->load (std::memory_order_relaxed);
        lastBits[i] = bitsOf (raw[i]);
    }

    auto value = [&raw] (std::size_t i) { return static_cast<double> (raw[i]); };
    current = { value (0), value (1), value (2), value (3), value (4), value (5), value (6), value (7),
                value (8), value (9), value (10), value (11), value (12), value (13), value (14), value (15) };

    loaded = true;
    return true;
}
