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
} // namespace

void PsgChip::reset() noexcept
{
    state = State {};
}

void PsgChip::restart (bool fullTrigger, EnvelopeShape envelopeShape) noexcept
{
    state.noiseCounter = 0.0;
    psg::loadNoiseRegister (state, psg::noiseRegisterSeed);

    if (fullTrigger)
    {
        state.toneCounter = 0.0;
        state.toneOutput = 0;
    }

    startEnvelope (envelopeShape);
}

void PsgChip::startEnvelope (EnvelopeShape envelopeShape) noexcept
{
    // Shapes "C", "E" and "F" start at the bottom and rise, "8" and "A" at the top and fall.
    // "F" never drives the output, but its envelope runs on, from the same start whether a note
    // or a change of shape began it.
    const bool startsRising = envelopeShape >= EnvelopeShape::sawtoothRising;
    state.envelopeCounter = 0.0;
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

void PsgChip::followShapeChange (EnvelopeShape envelopeShape) noexcept
{
    if (static_cast<int> (envelopeShape) == state.lastEnvelopeShape)
        return;

    startEnvelope (envelopeShape);
    state.lastEnvelopeShape = static_cast<int> (envelopeShape);
}

void PsgChip::setRegisters (const PsgRegisters& registers, double sampleRateHz) noexcept
{
    settings.toneIncrement = stepIncrement (toneRate, registers.tonePeriod, sampleRateHz);
    // The noise period counts double; period 0 behaves as one half.
    settings.noiseIncrement = stepIncrement (noiseRate, std::max (2.0 * registers.noisePeriod, 1.0), sampleRateHz);
    settings.envelopeIncrement = stepIncrement (envelopeRate, registers.envelopePeriod, sampleRateHz);

    // Only the envelope reads the shape, so a change can restart it before the tone and noise
    // advance.
    followShapeChange (registers.envelopeShape);

    settings.sawtooth = registers.envelopeShape == EnvelopeShape::sawtoothFalling
                     || registers.envelopeShape == EnvelopeShape::sawtoothRising;
    settings.envelopeDrives = registers.envelopeEnabled && registers.envelopeShape != EnvelopeShape::fixedVolume;
    settings.soundOn = registers.soundOn;
    settings.fixedIndex = registers.soundOn ? psg::tableIndex (registers.fixedAmplitude) : 0;
    settings.toneBypass = registers.toneEnabled ? 0 : 1;
    settings.noiseBypass = registers.noiseEnabled ? 0 : 1;
}
