#pragma once

#include "BandLimitedOutput.h"
#include "PsgGenerators.h"

#include <array>
#include <cstdint>

// The chip's work for one output sample with every transition of the tone, noise and
// envelope placed at its exact time: the generators take the same steps as in renderSample
// (their state afterwards is the same, bit for bit), one at a time and in time order, and
// each change of the output level becomes a band-limited step.
namespace psg
{
// A generator with more transitions than this in one output sample (a tone period below
// about 1/14 at 48 kHz, or output rates far below 22050 Hz) takes them at once at the end of
// the sample, as the sampled output does: this bounds the work per sample.
constexpr std::int64_t maxTransitionsPerSample = 64;   // also the bits of the noise's change mask

// The transitions of one generator within the current output sample.
struct Transitions
{
    std::int64_t count = 0;   // to be taken one by one
    double first = 0.0;       // time of the first, 0 .. 1 through the sample's interval
    double spacing = 0.0;     // time between two
    bool atOnce = false;      // too many: the counter is left for the sampled step

    double timeOf (std::int64_t taken) const noexcept { return taken < count ? first + spacing * static_cast<double> (taken) : 2.0; }
};

// Advances a counter by one sample as takeWholeSteps would and says when its whole steps
// fall. A generator whose transitions cannot change the output (`heard` false) takes its
// steps at once.
inline Transitions countTransitions (double& counter, double increment, bool heard) noexcept
{
    Transitions transitions;
    const auto before = counter;
    const auto after = before + increment;

    if (after < 1.0)
    {
        counter = after;
        return transitions;
    }

    if (! heard || after >= exactIntegerLimit || static_cast<std::int64_t> (after) > maxTransitionsPerSample)
    {
        transitions.atOnce = true;
        return transitions;
    }

    const auto whole = static_cast<std::int64_t> (after);
    counter = after - static_cast<double> (whole);
    transitions.count = whole;
    transitions.spacing = 1.0 / increment;
    transitions.first = (1.0 - before) * transitions.spacing;
    return transitions;
}

// The common case of a sample in which only the noise changes what is heard: its clocks are run
// first and only the changes of its output bit are visited, so that the random bit costs no
// mispredicted branch per clock.
inline void placeNoiseTransitions (GeneratorState& state, const SampleSettings& settings, double gate,
                                   const Transitions& noise, BandLimitedOutput& output) noexcept
{
    const auto previous = state.noiseOutput;
    state.noiseOutput = 0;
    const auto low = outputLevel (state, settings, gate);
    state.noiseOutput = 1;
    const auto high = outputLevel (state, settings, gate);

    // Bit j: the output after clock j; a change is a bit that differs from the one before.
    auto value = state.noiseShiftRegister;
    std::uint64_t bits = 0;
    for (std::int64_t j = 0; j < noise.count; ++j)
    {
        value = clockUnmasked (value);
        bits |= static_cast<std::uint64_t> (noiseOutputBit (value)) << j;
    }
    loadNoiseRegister (state, value);

    const auto taken = noise.count == maxTransitionsPerSample ? ~std::uint64_t {} : (std::uint64_t { 1 } << noise.count) - 1;
    for (auto changes = (bits ^ ((bits << 1) | static_cast<std::uint64_t> (previous))) & taken; changes != 0;
         changes &= changes - 1)
    {
        const auto j = __builtin_ctzll (changes);
        output.stepTo ((bits >> j) & 1u ? high : low, noise.timeOf (j));
    }
}

// Advances the generators by one output sample, feeding every change of level to `output`,
// and returns the band-limited output sample.
inline float renderSampleBandLimited (GeneratorState& state, const SampleSettings& settings, double gate,
                                      BandLimitedOutput& output) noexcept
{
    // New registers, the gate or a restart change the level at the start of the interval.
    output.stepTo (outputLevel (state, settings, gate), 0.0);

    const auto tone = countTransitions (state.toneCounter, settings.toneIncrement, settings.toneBypass == 0);
    const auto noise = countTransitions (state.noiseCounter, settings.noiseIncrement, settings.noiseBypass == 0);
    const auto envelope = countTransitions (state.envelopeCounter, settings.envelopeIncrement, settings.envelopeDrives);

    if (tone.count == 0 && envelope.count == 0 && noise.count > 0)
        placeNoiseTransitions (state, settings, gate, noise, output);

    std::int64_t toneTaken = 0, noiseTaken = 0, envelopeTaken = 0;
    auto toneTime = tone.timeOf (0), envelopeTime = envelope.timeOf (0);
    auto noiseTime = tone.count == 0 && envelope.count == 0 ? 2.0 : noise.timeOf (0);

    // Merges the three runs of transitions in time order (a time of 2 means none is left) and
    // notes the level after each; only the changes are placed afterwards, so that a transition
    // that changes nothing (a noise bit while the level is 0, say) costs no mispredicted branch.
    constexpr auto most = static_cast<std::size_t> (3 * maxTransitionsPerSample);
    std::array<double, most> times;
    std::array<float, most> levels;
    std::size_t taken = 0;

    for (;;)
    {
        if (toneTime <= noiseTime && toneTime <= envelopeTime)
        {
            if (toneTime > 1.5)
                break;
            times[taken] = toneTime;
            state.toneOutput = 1 - state.toneOutput;
            toneTime = tone.timeOf (++toneTaken);
        }
        else if (noiseTime <= envelopeTime)
        {
            times[taken] = noiseTime;
            loadNoiseRegister (state, clockUnmasked (state.noiseShiftRegister));
            noiseTime = noise.timeOf (++noiseTaken);
        }
        else
        {
            times[taken] = envelopeTime;
            stepEnvelope (state, 1, settings.sawtooth);
            envelopeTime = envelope.timeOf (++envelopeTaken);
        }

        levels[taken++] = outputLevel (state, settings, gate);
    }

    std::array<std::uint8_t, most> changed;
    std::size_t changes = 0;
    auto previous = output.level();
    for (std::size_t i = 0; i < taken; ++i)
    {
        changed[changes] = static_cast<std::uint8_t> (i);
        changes += levels[i] != previous ? 1u : 0u;
        previous = levels[i];
    }
    for (std::size_t c = 0; c < changes; ++c)
        output.stepTo (levels[changed[c]], times[changed[c]]);

    if (tone.atOnce || noise.atOnce || envelope.atOnce)
    {
        if (tone.atOnce)
            advanceTone (state, settings.toneIncrement);
        if (noise.atOnce)
            advanceNoise (state, settings.noiseIncrement);
        if (envelope.atOnce)
            advanceEnvelope (state, settings.envelopeIncrement, settings.sawtooth);
        output.stepTo (outputLevel (state, settings, gate), 1.0);
    }

    return output.next();
}
} // namespace psg
