#pragma once

// The sound chip: one channel of it
// =================================
//
// What is modelled. A programmable sound generator of the kind trackers were written for: a
// square-wave tone, a noise generator built on a 17-bit shift register, and an envelope
// generator whose 32 levels can stand in for the channel's fixed volume. The enabled tone and
// noise switch the channel on and off; the level that passes is looked up in a 16-entry output
// table. Only one channel of such a chip is here; the limits are at the end.
//
// The clock. Every generator counts steps of one clock, 221,675 a second
// (psg::clockStepsPerSecond): the chip's clock of 1,773,400 Hz divided by its internal
// prescaler of 8. A generator with period P takes one step every P of them:
//   - the tone toggles its output between low and high, so a period P sounds at
//     221675 / (2 P) Hz (P = 503.807 gives 220 Hz);
//   - the noise register is clocked every 2 P steps: its period counts double, and 0 behaves as
//     one half, so it is clocked 221,675 times a second at 0 and 110,837.5 at 1. The noise is
//     bit 16 of the register; the next value comes from bits 13 and 16 (clockUnmasked in
//     PsgGenerators.h). From its seed, 65535, the register comes back after 104,039 clocks, and
//     every note start seeds it again, so a note's noise is the same each time it is played;
//   - the envelope moves by one of its 32 levels.
// None of these rates has anything to do with the host's sample rate. Each generator keeps a
// fractional counter that gains 221675 / P / rate per output sample, and takes the whole steps
// out of it. Toggles within one output sample collapse to their parity, and the noise and the
// envelope repeat after 104,039 and 64 steps, so only the remainder is walked: the work per
// sample stays bounded at any period and rate. The level is then read once per output sample,
// so every edge lands on the nearest sample and aliases; PsgBandLimited.h is the same
// generators, step for step, with each edge placed at its own time.
//
// The registers (PsgRegisters.h, widths in PsgTables.h). The tone period has 12 bits (below
// 4096), the noise period 5 (0..31), the envelope period 16 (below 65536); the sequencer wraps
// a period that leaves its register as the register would. The 12 bits set the bottom of the
// keyboard: MIDI note 33 (55 Hz, period 4030.45) is the lowest whose period fits, and note 32
// (period 4270.12) wraps to 174.12 and sounds near 637 Hz. A period that a slide, a bend or an
// ornament takes past the top wraps the same way.
//
// Why a note sounds an octave low. A note's tone period (Tuning.cpp) is the clock's rate over
// the note's frequency, 221675 / f, as though one step of the counter were one cycle. The
// square takes two toggles per cycle, so it sounds at f / 2, an octave below the note's name:
// note 69 (440 Hz) plays 220 Hz. This is the instrument's tuning: every bank and song made
// with it is pitched by it, so it stays, and a part meant for the nominal pitch is played an
// octave up.
//
// "Native Pitch" and "Perfect Pitch". A chip's register holds whole periods. "Native Pitch"
// rounds the period down to one, so a note comes out sharp by up to one period unit, which
// weighs more the shorter the period: 2.8 cents at note 69, 15 at note 96, 32 at note 108.
// "Perfect Pitch" keeps the fraction (503.807 for note 69): the fractional counters step at
// exactly that rate, and every note is in tune, which no whole-number register allows. Beyond
// the period, both play through the same generators.
//
// The envelope. Its level walks over 32 values (5 bits) in the shape chosen by its register
// code, as the envShape parameter lists them: "8" falls from 31 to 0 and starts again at 31,
// "C" rises the same way, "A" and "E" are triangles that start falling and rising, each end
// held for two steps (64 steps a cycle). "F" stands here for no envelope: the channel keeps its
// fixed volume even with its envelope enabled. The shape register takes sixteen codes, but the
// other eleven sweep once and then hold a level, several of them the same sweep (and so does F
// on the chip: it rises once and falls silent). 8, A, C and E are the codes that repeat for as
// long as a note is held, so they can serve as the note's waveform, their period following the
// note (Tuning.cpp), or, with a manual period, as a tremolo; a one-shot volume curve is what a
// sample's per-step volumes already draw at the 50 Hz tick. A note start or a change of shape
// starts the envelope at the top (8, A) or at the bottom (C, E, F).
//
// The output. The channel's amplitude runs 0..31: the envelope's level where the envelope
// drives the channel, otherwise the fixed amplitude, twice the volume 0..15 that the sequencer
// works out. Half of it, rounded down, picks one of the 16 entries of psg::volumeTable, a
// logarithmic curve from silence to 1.0 (PsgTables.h gives its steps in decibels), so the
// envelope's 32 levels are heard in 16 steps, two levels to an entry. An enabled tone or noise
// lets the level through only while its output is high; with neither enabled the channel holds
// the level.
//
// Between 0 and 0.25, with no DC removal. The table's 1.0 is played at a quarter of digital
// full scale (-12 dBFS): three instances at full level, standing in for a chip's three
// channels, still sum below full scale, and the band-limited output, whose steps ring past
// both ends (to 0.32 and -0.07 on a noise drum at 96 kHz), keeps clear of it too. The sampled
// output is the table's level itself and never goes below 0: a square at full volume runs
// between 0 and 0.25 around an offset of 0.125. Nothing takes the offset away. A high-pass
// filter would make every sample depend on the ones before, and a held level (tone and noise
// off) would sag towards 0 under it; the output stays exactly the level, which the tests check
// value for value, and a host's own filter removes the offset where it matters. A note's start
// and its end are steps of that level.
//
// What it is not. One channel, mono: there are no second and third tone channels, so no mixer
// summing three of them, and the noise and the envelope generator serve this one channel
// alone. The same signal goes to both outputs: there is no stereo placement. The output table
// is 16 levels, looked up for each level the channel takes; it is not an analogue output
// stage, and no resistor network, filter, capacitor or saturation follows it. The registers
// are what the sequencer hands over for each output sample, not writes through the chip's bus
// with their own timing.

#include "PsgBandLimited.h"
#include "PsgGenerators.h"
#include "PsgRegisters.h"

#include <cstdint>

// One channel of the sound chip, advanced one host output sample at a time.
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
