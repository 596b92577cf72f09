#include "PsgChip.h"

#include "PsgTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Counters beyond 2^53 hold only even whole numbers, so an increment at or above 2^60 has
// the same effect as any larger one (no tone toggle, envelope steps a multiple of 64).
// Capping it keeps an infinite rate from turning a counter into NaN.
constexpr double maximumIncrement = 1152921504606846976.0; // 2^60

constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53

bool isOdd (double wholeNumber) noexcept
{
    if (wholeNumber < exactIntegerLimit)
        return (static_cast<std::int64_t> (wholeNumber) & 1) != 0;
    return std::fmod (wholeNumber, 2.0) != 0.0;
}

// floor() of the counters, which are nearly always small non-negative numbers.
double wholePart (double value) noexcept
{
    if (value >= 0.0 && value < exactIntegerLimit)
        return static_cast<double> (static_cast<std::int64_t> (value));
    return std::floor (value);
}

// wholeNumber mod divisor for a non-negative whole number, without fmod on the common path.
std::int64_t remainderOf (double wholeNumber, std::int64_t divisor) noexcept
{
    if (wholeNumber < exactIntegerLimit)
        return static_cast<std::int64_t> (wholeNumber) % divisor;
    return static_cast<std::int64_t> (std::fmod (wholeNumber, static_cast<double> (divisor)));
}
} // namespace

bool PsgChip::State::operator== (const State& other) const noexcept
{
    return toneCounter == other.toneCounter && toneOutput == other.toneOutput
        && noiseCounter == other.noiseCounter && noiseShiftRegister == other.noiseShiftRegister
        && noiseOutput == other.noiseOutput && envelopeCounter == other.envelopeCounter
        && envelopeLevel == other.envelopeLevel && envelopeDirection == other.envelopeDirection
        && lastEnvelopeShape == other.lastEnvelopeShape;
}

void PsgChip::reset() noexcept
{
    state = State {};
}

void PsgChip::restart (bool fullTrigger, double envelopeShape) noexcept
{
    state.noiseCounter = 0.0;
    state.noiseShiftRegister = psg::noiseRegisterSeed;
    state.noiseOutput = 0;
    state.envelopeCounter = 0.0;

    if (fullTrigger)
    {
        state.toneCounter = 0.0;
        state.toneOutput = 0;
    }

    const bool startsRising = envelopeShape == psg::shapeSawtoothRising
                           || envelopeShape == psg::shapeTriangleRising;
    state.envelopeLevel = startsRising ? 0 : psg::envelopeLevelCount - 1;
    state.envelopeDirection = startsRising ? 1 : -1;
}

std::uint32_t PsgChip::clockNoiseRegister (std::uint32_t value) noexcept
{
    const auto feedback = ((value >> 13) ^ (value >> 16)) & 1u;
    return (2u * value + 1u + (feedback == 0 ? 1u : 0u)) % static_cast<std::uint32_t> (psg::noiseRegisterModulus);
}

double PsgChip::stepIncrement (CachedRate& cache, double period, double sampleRateHz) noexcept
{
    if (period != cache.period || sampleRateHz != cache.sampleRateHz)
    {
        cache.period = period;
        cache.sampleRateHz = sampleRateHz;
        cache.increment = std::min (psg::clockStepsPerSecond / period / sampleRateHz, maximumIncrement);
    }

    return cache.increment;
}

void PsgChip::advanceTone (double increment) noexcept
{
    state.toneCounter += increment;

    if (state.toneCounter >= 1.0)
    {
        const auto steps = wholePart (state.toneCounter);
        state.toneCounter -= steps;

        // Several toggles within one output sample collapse to their parity.
        if (isOdd (steps))
            state.toneOutput = 1 - state.toneOutput;
    }
}

void PsgChip::advanceNoise (double increment) noexcept
{
    state.noiseCounter += increment;

    if (state.noiseCounter < 1.0)
        return;

    const auto steps = wholePart (state.noiseCounter);
    state.noiseCounter -= steps;

    // The register runs on a cycle of 104039 states, so only the remainder of the clock
    // count matters; this bounds the work per sample at any rate.
    const auto clocks = remainderOf (steps, psg::noiseSequenceLength);

    auto value = state.noiseShiftRegister;
    for (std::int64_t i = 0; i < clocks; ++i)
        value = clockNoiseRegister (value);

    state.noiseShiftRegister = value;
    state.noiseOutput = static_cast<int> ((value >> 16) & 1u);
}

void PsgChip::followShapeChange (double envelopeShape) noexcept
{
    if (envelopeShape == state.lastEnvelopeShape)
        return;

    state.envelopeCounter = 0.0;

    if (envelopeShape >= psg::shapeSawtoothRising)
    {
        state.envelopeLevel = 0;
        state.envelopeDirection = 1;
    }
    else
    {
        state.envelopeLevel = psg::envelopeLevelCount - 1;
        state.envelopeDirection = -1;
    }

    state.lastEnvelopeShape = envelopeShape;
}

void PsgChip::advanceEnvelope (double increment, double envelopeShape) noexcept
{
    state.envelopeCounter += increment;

    if (state.envelopeCounter < 1.0)
        return;

    const auto steps = wholePart (state.envelopeCounter);
    state.envelopeCounter -= steps;

    // Every shape repeats after 64 steps (a sawtooth after 32), from any level and direction.
    const auto remaining = static_cast<int> (remainderOf (steps, psg::envelopeCycleSteps));
    constexpr int levels = psg::envelopeLevelCount;

    if (envelopeShape == psg::shapeSawtoothFalling || envelopeShape == psg::shapeSawtoothRising)
    {
        // A sawtooth wraps around the 32 levels.
        state.envelopeLevel = ((state.envelopeLevel + state.envelopeDirection * remaining) % levels + levels) % levels;
        return;
    }

    // A triangle visits 64 states, each end level held for two steps: falling 31..0 is phase
    // 0..31, rising 0..31 is phase 32..63.
    const auto phase = state.envelopeDirection < 0 ? levels - 1 - state.envelopeLevel : levels + state.envelopeLevel;
    const auto next = (phase + remaining) % psg::envelopeCycleSteps;
    state.envelopeDirection = next < levels ? -1 : 1;
    state.envelopeLevel = next < levels ? levels - 1 - next : next - levels;
}

float PsgChip::render (const PsgRegisters& registers, double gate, double sampleRateHz) noexcept
{
    const auto toneIncrement = stepIncrement (toneRate, registers.tonePeriod, sampleRateHz);
    // The noise period counts double; period 0 behaves as one half.
    const auto noiseIncrement = stepIncrement (noiseRate, std::max (2.0 * registers.noisePeriod, 1.0), sampleRateHz);
    const auto envelopeIncrement = stepIncrement (envelopeRate, registers.envelopePeriod, sampleRateHz);

    advanceTone (toneIncrement);
    advanceNoise (noiseIncrement);
    followShapeChange (registers.envelopeShape);
    advanceEnvelope (envelopeIncrement, registers.envelopeShape);

    auto amplitude = (registers.envelopeEnabled && registers.envelopeShape != psg::shapeFixedVolume)
                       ? static_cast<double> (state.envelopeLevel)
                       : registers.fixedAmplitude;

    if (registers.toneEnabled || registers.noiseEnabled)
    {
        const auto toneBit = registers.toneEnabled ? state.toneOutput : 1;
        const auto noiseBit = registers.noiseEnabled ? state.noiseOutput : 1;
        if (toneBit == 0 || noiseBit == 0)
            amplitude = 0.0;
    }

    amplitude *= registers.soundOn;

    const auto halfAmplitude = wholePart (amplitude * 0.5);
    int index = 0;
    if (halfAmplitude >= 15.0)
        index = 15;
    else if (halfAmplitude > 0.0)
        index = static_cast<int> (halfAmplitude);

    return static_cast<float> (psg::volumeTable[static_cast<std::size_t> (index)] * gate * psg::outputGain);
}
