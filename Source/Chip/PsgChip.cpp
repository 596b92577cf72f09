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
// Index into the output table for an amplitude: floor (amplitude / 2), below 0 (or NaN) as
// 0 and above 15 as 15.
int tableIndex (double amplitude) noexcept
{
    const auto half = amplitude * 0.5;
    if (half >= 15.0)
        return 15;
    return half > 0.0 ? static_cast<int> (half) : 0;
}
} // namespace

namespace
{
using State = PsgChip::State;

inline void advanceTone (State& state, double increment) noexcept
{
    state.toneCounter += increment;

    // Several toggles within one output sample collapse to their parity.
    if (state.toneCounter >= 1.0 && takeWholeSteps<2> (state.toneCounter) != 0)
        state.toneOutput = 1 - state.toneOutput;
}

inline void advanceNoise (State& state, double increment) noexcept
{
    state.noiseCounter += increment;

    if (state.noiseCounter < 1.0)
        return;

    // The register runs on a cycle of 104039 states, so only the remainder of the clock
    // count matters; this bounds the work per sample at any rate.
    const auto clocks = takeWholeSteps<psg::noiseSequenceLength> (state.noiseCounter);

    auto value = state.noiseShiftRegister;
    for (std::int64_t i = 0; i < clocks; ++i)
        value = PsgChip::clockUnmasked (value);

    state.noiseShiftRegister = value & PsgChip::noiseRegisterMask;
    state.noiseOutput = static_cast<int> ((state.noiseShiftRegister >> 16) & 1u);
}

inline void advanceEnvelope (State& state, double increment, bool sawtooth) noexcept
{
    state.envelopeCounter += increment;

    if (state.envelopeCounter < 1.0)
        return;

    // Every shape repeats after 64 steps (a sawtooth after 32), from any level and direction.
    const auto remaining = static_cast<int> (takeWholeSteps<psg::envelopeCycleSteps> (state.envelopeCounter));
    constexpr int levels = psg::envelopeLevelCount;

    if (sawtooth)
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

void PsgChip::setRegisters (const PsgRegisters& registers, double sampleRateHz) noexcept
{
    mixer.toneIncrement = stepIncrement (toneRate, registers.tonePeriod, sampleRateHz);
    // The noise period counts double; period 0 behaves as one half.
    mixer.noiseIncrement = stepIncrement (noiseRate, std::max (2.0 * registers.noisePeriod, 1.0), sampleRateHz);
    mixer.envelopeIncrement = stepIncrement (envelopeRate, registers.envelopePeriod, sampleRateHz);

    // Only the envelope reads the shape, so a change can restart it before the tone and noise
    // advance.
    followShapeChange (registers.envelopeShape);

    mixer.sawtooth = registers.envelopeShape == psg::shapeSawtoothFalling
                  || registers.envelopeShape == psg::shapeSawtoothRising;
    mixer.envelopeDrives = registers.envelopeEnabled && registers.envelopeShape != psg::shapeFixedVolume;
    mixer.soundOn = registers.soundOn;
    mixer.fixedIndex = tableIndex (registers.fixedAmplitude * registers.soundOn);
    mixer.toneBypass = registers.toneEnabled ? 0 : 1;
    mixer.noiseBypass = registers.noiseEnabled ? 0 : 1;
}

inline float PsgChip::renderOne (State& state, const Mixer& mixer, double gate) noexcept
{
    advanceTone (state, mixer.toneIncrement);
    advanceNoise (state, mixer.noiseIncrement);
    advanceEnvelope (state, mixer.envelopeIncrement, mixer.sawtooth);

    auto index = mixer.fixedIndex;
    if (mixer.envelopeDrives)
        index = mixer.soundOn == 1.0 ? state.envelopeLevel / 2 : tableIndex (state.envelopeLevel * mixer.soundOn);

    // An enabled tone or noise silences the channel while its output is low; with neither
    // enabled the level passes unchanged. Masked rather than branched on: the noise bit is
    // random. (A silenced amplitude of 0, scaled by soundOn, always lands on index 0.)
    const auto audible = (state.toneOutput | mixer.toneBypass) & (state.noiseOutput | mixer.noiseBypass);
    index &= -audible;

    return static_cast<float> (psg::volumeTable[static_cast<std::size_t> (index)] * gate * psg::outputGain);
}

float PsgChip::renderNext (double gate) noexcept
{
    return renderOne (state, mixer, gate);
}

void PsgChip::renderRun (float* destination, int numSamples, double gate) noexcept
{
    // Local copies, so that the generators stay in registers for the whole run.
    auto running = state;
    const auto settings = mixer;

    for (int i = 0; i < numSamples; ++i)
        destination[i] = renderOne (running, settings, gate);

    state = running;
}
