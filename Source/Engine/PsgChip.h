#pragma once

#include "PsgBandLimited.h"
#include "PsgGenerators.h"
#include "PsgRegisters.h"

#include <cstdint>

// One channel of the sound chip: square-wave tone, 17-bit LFSR noise, hardware envelope,
// mixer and the 16-level output table. Advanced one host output sample at a time; each
// generator owns a fractional counter that gains its step rate divided by the sample rate.
class PsgChip
{
public:
    // Every generator back to its power-on state.
    void reset() noexcept;

    // Prepares the generators for a new note. A full trigger also restarts the tone on its
    // low half; a pitch change keeps the tone's phase.
    void restart (bool fullTrigger, EnvelopeShape envelopeShape) noexcept;

    // Advances by one output sample and returns the level, 0 .. 0.25. `gate` is 1 while a
    // note is held, 0 otherwise.
    float render (const PsgRegisters& registers, double gate, double sampleRateHz) noexcept
    {
        setRegisters (registers, sampleRateHz);
        return next (gate);
    }

    // The two halves of render, for a caller that renders runs of samples on the same
    // registers: taking the registers (step rates, shape change, mixer settings), and one
    // output sample on the registers last taken.
    void setRegisters (const PsgRegisters& registers, double sampleRateHz) noexcept;
    float next (double gate) noexcept { return psg::renderSample (state, settings, gate); }

    // One output sample on the registers last taken, band-limited into `output`; the
    // generators move exactly as next moves them. (Run has the same two verbs, so that one
    // choice of output serves both.)
    float nextBandLimited (double gate, psg::BandLimitedOutput& output) noexcept
    {
        return psg::renderSampleBandLimited (state, settings, gate, output);
    }

    // The output level of the generators as they stand, on the registers last taken.
    float level (double gate) const noexcept { return psg::outputLevel (state, settings, gate); }

    // Generator state, readable for tests and displays.
    using State = psg::GeneratorState;

    // The generators and the settings of the registers last taken, copied out for a caller's
    // own loop over samples on those registers, so that the copies can live in registers.
    // Hand them back with endRun before the chip is used otherwise.
    class Run
    {
    public:
        float next (double gate) noexcept { return psg::renderSample (state, settings, gate); }

        float nextBandLimited (double gate, psg::BandLimitedOutput& output) noexcept
        {
            return psg::renderSampleBandLimited (state, settings, gate, output);
        }

    private:
        friend class PsgChip;
        State state;
        psg::SampleSettings settings;
    };

    Run beginRun() const noexcept
    {
        Run run;
        run.state = state;
        run.settings = settings;
        return run;
    }

    void endRun (const Run& run) noexcept { state = run.state; }

    const State& getState() const noexcept { return state; }

    // One clock of the shift register: returns the next register value.
    static std::uint32_t clockNoiseRegister (std::uint32_t value) noexcept
    {
        return psg::clockNoiseRegister (value);
    }

private:
    void followShapeChange (EnvelopeShape envelopeShape) noexcept;
    void startEnvelope (EnvelopeShape envelopeShape) noexcept;

    State state;

    // The step rates only change with the registers, so the divisions are cached.
    struct CachedRate
    {
        double period = -1.0;
        double sampleRateHz = -1.0;
        double increment = 0.0;
    };

    static double stepIncrement (CachedRate& cache, double period, double sampleRateHz) noexcept;

    CachedRate toneRate, noiseRate, envelopeRate;
    psg::SampleSettings settings;
};
