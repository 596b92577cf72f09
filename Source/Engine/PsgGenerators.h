#pragma once

#include "PsgTables.h"

#include <cmath>
#include <cstdint>

// The chip's work for one output sample, inline so that a caller's sample loop can keep the
// generators in registers: three fractional counters, the shift register, the envelope and
// the mixer, driven by settings that only change with the registers.
namespace psg
{
struct GeneratorState
{
    double toneCounter = 0.0;
    int toneOutput = 0;
    double noiseCounter = 0.0;
    std::uint32_t noiseShiftRegister = noiseRegisterSeed;
    int noiseOutput = 0;
    double envelopeCounter = 0.0;
    int envelopeLevel = envelopeLevelCount - 1;
    int envelopeDirection = -1;
    int lastEnvelopeShape = -1;   // the EnvelopeShape last seen; -1 before the first

    bool operator== (const GeneratorState& other) const noexcept
    {
        return toneCounter == other.toneCounter && toneOutput == other.toneOutput
            && noiseCounter == other.noiseCounter && noiseShiftRegister == other.noiseShiftRegister
            && noiseOutput == other.noiseOutput && envelopeCounter == other.envelopeCounter
            && envelopeLevel == other.envelopeLevel && envelopeDirection == other.envelopeDirection
            && lastEnvelopeShape == other.lastEnvelopeShape;
    }
};

// What a set of registers means for every output sample until the next set.
struct SampleSettings
{
    double toneIncrement = 0.0, noiseIncrement = 0.0, envelopeIncrement = 0.0;
    bool soundOn = true;
    int fixedIndex = 0;    // output table index of the fixed amplitude
    bool sawtooth = false;
    bool envelopeDrives = false;
    int toneBypass = 1;    // 1 when the tone does not gate the output
    int noiseBypass = 1;   // 1 when the noise does not gate the output
};

constexpr auto noiseRegisterMask = static_cast<std::uint32_t> (noiseRegisterModulus - 1);

// The noise generator's rules, for the sampled and the band-limited output alike: one clock of
// the shift register, and the output bit a register value gives.

// One clock of the shift register that leaves the bits above 16 in place: they never reach
// the bits a clock reads, so a run of clocks needs the mask only once. Shifts in 1 when bits
// 13 and 16 differ; otherwise adds 2 to the doubled value.
inline std::uint32_t clockUnmasked (std::uint32_t value) noexcept
{
    return 2u * value + 2u - (((value >> 13) ^ (value >> 16)) & 1u);
}

// The output bit is bit 16, of a masked or an unmasked value alike.
inline int noiseOutputBit (std::uint32_t value) noexcept
{
    return static_cast<int> ((value >> 16) & 1u);
}

// One clock of the shift register: the next register value.
inline std::uint32_t clockNoiseRegister (std::uint32_t value) noexcept
{
    return clockUnmasked (value) & noiseRegisterMask;
}

// Takes a register value, masked here after a run of unmasked clocks, with its output bit.
inline void loadNoiseRegister (GeneratorState& state, std::uint32_t value) noexcept
{
    state.noiseShiftRegister = value & noiseRegisterMask;
    state.noiseOutput = noiseOutputBit (state.noiseShiftRegister);
}

constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53

// Takes the whole steps out of a counter that has reached 1 or more and returns how many
// there were, reduced modulo `cycle` (exact at any size: beyond 2^53 through fmod).
template <std::int64_t cycle>
std::int64_t takeWholeSteps (double& counter) noexcept
{
    if (counter < exactIntegerLimit)
    {
        const auto whole = static_cast<std::int64_t> (counter);
        counter -= static_cast<double> (whole);
        return whole < cycle ? whole : whole % cycle;
    }

    const auto whole = std::floor (counter);
    counter -= whole;
    return static_cast<std::int64_t> (std::fmod (whole, static_cast<double> (cycle)));
}

// Index into the output table for an amplitude: amplitude / 2 rounded down, below 0 as 0 and
// above maxVolume as maxVolume.
constexpr int tableIndex (int amplitude) noexcept
{
    if (amplitude >= 2 * maxVolume)
        return maxVolume;
    return amplitude > 0 ? amplitude / 2 : 0;
}

inline void advanceTone (GeneratorState& state, double increment) noexcept
{
    state.toneCounter += increment;

    // Several toggles within one output sample collapse to their parity.
    if (state.toneCounter >= 1.0 && takeWholeSteps<2> (state.toneCounter) != 0)
        state.toneOutput = 1 - state.toneOutput;
}

inline void advanceNoise (GeneratorState& state, double increment) noexcept
{
    state.noiseCounter += increment;

    if (state.noiseCounter < 1.0)
        return;

    // The register runs on a cycle of 104039 states, so only the remainder of the clock
    // count matters; this bounds the work per sample at any rate.
    const auto clocks = takeWholeSteps<noiseSequenceLength> (state.noiseCounter);

    auto value = state.noiseShiftRegister;
    for (std::int64_t i = 0; i < clocks; ++i)
        value = clockUnmasked (value);

    loadNoiseRegister (state, value);
}

// The envelope's walk: `steps` (0 .. 63) steps along its shape from any level and direction,
// one step at a time in the band-limited output and in strides in the sampled one.
inline void stepEnvelope (GeneratorState& state, int steps, bool sawtooth) noexcept
{
    constexpr int levels = envelopeLevelCount;

    if (sawtooth)
    {
        // A sawtooth wraps around the 32 levels.
        state.envelopeLevel = ((state.envelopeLevel + state.envelopeDirection * steps) % levels + levels) % levels;
        return;
    }

    // A triangle visits 64 states, each end level held for two steps: falling 31..0 is phase
    // 0..31, rising 0..31 is phase 32..63.
    const auto phase = state.envelopeDirection < 0 ? levels - 1 - state.envelopeLevel : levels + state.envelopeLevel;
    const auto next = (phase + steps) % envelopeCycleSteps;
    state.envelopeDirection = next < levels ? -1 : 1;
    state.envelopeLevel = next < levels ? levels - 1 - next : next - levels;
}

inline void advanceEnvelope (GeneratorState& state, double increment, bool sawtooth) noexcept
{
    state.envelopeCounter += increment;

    if (state.envelopeCounter < 1.0)
        return;

    // Every shape repeats after 64 steps (a sawtooth after 32), from any level and direction.
    stepEnvelope (state, static_cast<int> (takeWholeSteps<envelopeCycleSteps> (state.envelopeCounter)), sawtooth);
}

// The channel's output for the generators as they are, 0 .. 0.25.
inline float outputLevel (const GeneratorState& state, const SampleSettings& settings, double gate) noexcept
{
    auto index = settings.fixedIndex;
    if (settings.envelopeDrives)
        index = settings.soundOn ? state.envelopeLevel / 2 : 0;

    // An enabled tone or noise silences the channel while its output is low; with neither
    // enabled the level passes unchanged. Masked rather than branched on: the noise bit is
    // random.
    const auto audible = (state.toneOutput | settings.toneBypass) & (state.noiseOutput | settings.noiseBypass);
    index &= -audible;

    return static_cast<float> (volumeTable[static_cast<std::size_t> (index)] * gate * outputGain);
}

// Advances the generators by one output sample and returns the output, 0 .. 0.25.
inline float renderSample (GeneratorState& state, const SampleSettings& settings, double gate) noexcept
{
    advanceTone (state, settings.toneIncrement);
    advanceNoise (state, settings.noiseIncrement);
    advanceEnvelope (state, settings.envelopeIncrement, settings.sawtooth);
    return outputLevel (state, settings, gate);
}
} // namespace psg
