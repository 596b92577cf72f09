#include "ParameterSnapshot.h"

#include <cstdint>
#include <cstring>

ParameterSnapshot::ParameterSnapshot() noexcept
{
    const auto initial = EngineParameters::defaults();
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

void ParameterSnapshot::reload() noexcept
{
    // A writer may have moved another value since the comparison; what is converted here is
    // what the next comparison starts from.
    std::array<float, numParameters> raw;
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        raw[i] = sources[i]->load (std::memory_order_relaxed);
        lastBits[i] = bitsOf (raw[i]);
    }

    for (std::size_t i = 0; i < numParameters; ++i)
        current.values[i] = static_cast<double> (raw[i]);

    loaded = true;
}
