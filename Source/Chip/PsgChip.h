#pragma once

#include "PsgRegisters.h"
#include "PsgTables.h"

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
    void restart (bool fullTrigger, double envelopeShape) noexcept;

    // Advances by one output sample and returns the level, 0 .. 0.25. `gate` is 1 while a
    // note is held, 0 otherwise.
    float render (const PsgRegisters& registers, double gate, double sampleRateHz) noexcept
    {
        setRegisters (registers, sampleRateHz);
        return renderNext (gate);
    }

    // The two halves of render, for a caller that renders runs of samples on the same
    // registers: taking the registers (step rates, shape change, mixer settings), and one
    // output sample on the registers last taken.
    void setRegisters (const PsgRegisters& registers, double sampleRateHz) noexcept;
    float renderNext (double gate) noexcept;

    // `numSamples` output samples on the registers last taken, as many renderNext calls would.
    void renderRun (float* destination, int numSamples, double gate) noexcept;

    // Generator state, readable for tests and displays.
    struct State
    {
        double toneCounter = 0.0;
        int toneOutput = 0;
        double noiseCounter = 0.0;
        std::uint32_t noiseShiftRegister = 65535;
        int noiseOutput = 0;
        double envelopeCounter = 0.0;
        int envelopeLevel = 31;
        int envelopeDirection = -1;
        double lastEnvelopeShape = -1.0;

        bool operator== (const State& other) const noexcept;
    };

    const State& getState() const noexcept { return state; }

    // One clock of the shift register: returns the next register value.
    static std::uint32_t clockNoiseRegister (std::uint32_t value) noexcept
    {
        return clockUnmasked (value) & noiseRegisterMask;
    }

    // A clock that leaves the bits above 16 in place: they never reach the bits a clock
    // reads, so a run of clocks needs the mask only once. Shifts in 1 when bits 13 and 16
    // differ; otherwise adds 2 to the doubled value.
    static std::uint32_t clockUnmasked (std::uint32_t value) noexcept
    {
        return 2u * value + 2u - (((value >> 13) ^ (value >> 16)) & 1u);
    }

    static constexpr auto noiseRegisterMask = static_cast<std::uint32_t> (psg::noiseRegisterModulus - 1);

private:
    void followShapeChange (double envelopeShape) noexcept;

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

    // What the last registers mean for each output sample.
    struct Mixer
    {
        double toneIncrement = 0.0, noiseIncrement = 0.0, envelopeIncrement = 0.0;
        double soundOn = 1.0;
        int fixedIndex = 0;    // output table index of the fixed amplitude
        bool sawtooth = false;
        bool envelopeDrives = false;
        int toneBypass = 1;    // 1 when the tone does not gate the output
        int noiseBypass = 1;   // 1 when the noise does not gate the output
    };
    Mixer mixer;

    static float renderOne (State& state, const Mixer& mixer, double gate) noexcept;
};
