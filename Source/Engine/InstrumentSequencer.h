#pragma once

#include "PsgChip.h"
#include "BankTables.h"
#include "EngineParameters.h"
#include "OutputModeSwitch.h"
#include "Tuning.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

// Everything the sequencer takes for one output sample.
struct SequencerInput
{
    const EngineParameters& parameters;
    bool parametersUnchanged;   // the same values as for the sample before
    double frequency;           // note frequency in hertz
    double gate;                // 1 while a note is held, 0 otherwise
    bool trigger;               // a note-on arrived at this sample
    int sampleIndex;            // 0..15
    int ornamentIndex;          // the raw Active Ornament value
    double sampleRateHz;
    int pitchBend = 8192;       // the bend wheel's 14-bit value, 8192 at rest
    int velocity = 127;         // the sounding note's velocity, 1..127
};

// The tracker half of the engine: per output sample it detects note starts, reads the
// current step of the playing sample and ornament, runs the 50 Hz tick (commands, per-step
// operations, step advance with loops) and builds the chip's registers. Audio thread only;
// it reads the bank without locks and publishes the play position for the editor.
class InstrumentSequencer
{
public:
    static constexpr double ticksPerSecond = 50.0;

    InstrumentSequencer (BankTables& bank, std::atomic<int>& playStep) noexcept;

    // Sequencer and chip back to their initial state.
    void reset() noexcept;

    // One output sample.
    float renderSample (const SequencerInput& input) noexcept;

    // The same work split in two, for a caller with its own sample loop. For every output
    // sample call continuesRun first: it does the per-sample reads and publishing, and returns
    // true when the sample plays on the registers of the one before; the caller then renders
    // it with the chip run taken by beginRun. Otherwise it hands the run back with endRun and
    // renders the sample with renderWithNewRegisters (same arguments), then takes a new run.
    bool continuesRun (const SequencerInput& input) noexcept
    {
        // Inline: this runs for every output sample; what changes rarely is out of line.
        if (! input.parametersUnchanged || ! registersValid || input.sampleRateHz != tickRateFor)
            followInputs (input.parameters, input.parametersUnchanged, input.sampleRateHz);

        // Stored on every sample: the editor may have written its own choice in between.
        bank.currentSample.store (publishedSample, std::memory_order_relaxed);
        bank.currentOrnament.store (publishedOrnament, std::memory_order_relaxed);

        if (! canReuseRegisters (input.parametersUnchanged, input.frequency, input.gate, input.trigger,
                                 bank::clampIndex (input.sampleIndex, bank::numSamples), input.ornamentIndex)
            || input.pitchBend != lastPitchBend || input.velocity != lastVelocity)
            return false;

        state.tickCounter += 1.0;
        return true;
    }

    PsgChip::Run beginRun() const noexcept         { return chip.beginRun(); }
    void endRun (const PsgChip::Run& run) noexcept { chip.endRun (run); }
    float renderWithNewRegisters (const SequencerInput& input) noexcept;

    // A sample of the run, on whichever output the switch chooses.
    float nextInRun (PsgChip::Run& run, double gate) noexcept { return outputMode.next (run, gate); }

    // Samples a switch of the Band-Limited Output parameter takes to crossfade.
    int outputFadeLength() const noexcept { return outputMode.fadeLengthSamples(); }

    // Per-note state. Periods stay real numbers ("Perfect Pitch" keeps their fractions), and so
    // does what is added to them: Command Steps and Global Noise as the host gives them, and
    // the bank's tone offsets, whose sum can pass the int range. Positions and counts of ticks
    // are whole; the counts of ticks that a note may run up without end are 64-bit.
    struct State
    {
        double toneBase = 0.0;
        double envelopeBase = 0.0;
        double portamentoTarget = 0.0;
        double toneOffsetAccumulator = 0.0;
        std::int64_t volumeSlide = 0;            // volume steps of the ticks so far, unbounded
        double noiseOffsetAccumulator = 0.0;     // wrapped as the 5-bit noise period
        double envelopeOffsetAccumulator = 0.0;  // wrapped as a signed 8-bit value
        std::int64_t commandCounter = 0;         // ticks since the slide command last acted
        std::int64_t gateCounter = 0;            // ticks in the gate command's current phase
        bool soundOn = true;                     // the gate command's state
        double tickCounter = 0.0;                // samples toward the next tick, a real number of samples long
        int samplePosition = 0;                  // steps, within the bank's loop points (any int)
        int ornamentPosition = 0;
        double lastToneBase = 0.0;
        double lastEnvelopeBase = 0.0;
        double lastGate = 0.0;                   // the input's gate and frequency, as given
        double lastFrequency = 0.0;
    };

    const State& getState() const noexcept          { return state; }
    const PsgChip& getChip() const noexcept         { return chip; }
    const PsgRegisters& getRegisters() const noexcept { return registers; }

private:
    // Parameter values after the clamps that renderSample applies once per sample. What is
    // compared with counts or added to periods stays the host's value, fraction and all.
    struct Controls
    {
        double globalNoise;
        EnvelopeShape shape;
        double globalVolume;
        Command command;
        double speed, steps;
        int sampleStartStep, ornamentStartStep;   // 0..63
    };

    // The values of the current step of the playing sample and ornament: the bank's whole
    // numbers, its 0/1 cells as switches (on when above 0), and the noise, which a fractional
    // Global Noise can make fractional.
    struct StepValues
    {
        int volume, toneOffset, ornamentOffset;
        int opsVolume;   // 1 down, 2 up, anything else none
        bool maskTone, maskNoise, maskEnvelope, opsTone, opsEnvelope;
        double noise, signedNoise;
    };

    // What the keyboard adds: the bend wheel and the note's velocity, as the parameters let them act.
    struct Expression
    {
        double bendSemitones = 0.0;    // 0: the periods stay exactly as the sequencer made them
        bool wholePeriods = false;     // "Native Pitch": a bent period is rounded down
        bool bendsEnvelope = true;     // a manual envelope period follows no note, so no bend
        bool velocityScales = false;
        int velocity = 127;
    };

    static Controls readControls (const EngineParameters& parameters) noexcept;
    static Expression readExpression (const EngineParameters& parameters, int pitchBend, int velocity) noexcept;
    void carryOver (const BasePeriods& periods, Command command) noexcept;
    void start (bool fullTrigger, const BasePeriods& periods, const Controls& controls) noexcept;
    void tick (const Controls& controls, const StepValues& step, int sampleIndex, int ornamentIndex,
               const EngineParameters& parameters) noexcept;
    void applySlideStep (Command command, double steps) noexcept;
    void buildRegisters (const Controls& controls, const StepValues& step, const Expression& expression) noexcept;
    double ornamentDivisor (int ornamentOffset) noexcept;
    double bendMultiplier (double semitones) noexcept;
    const BasePeriods& basePeriodsFor (double frequency, const EngineParameters& parameters) noexcept;

    BankTables& bank;
    std::atomic<int>& sampleStep;
    State state;
    PsgChip chip;
    PsgRegisters registers;
    OutputModeSwitch outputMode;

    // Inputs of the last full pass. Between ticks, with the same inputs and the same step
    // values, the registers come out the same, so the pass is skipped.
    struct RawStep
    {
        enum Field { volume, noise, toneOffset, maskTone, maskNoise, maskEnvelope,
                     opsVolume, opsTone, opsEnvelope, ornamentOffset, numFields };
        int values[numFields];
    };
    // Where the current step lives in the bank; fixed between ticks.
    struct StepLocation
    {
        std::size_t sample = 0, step = 0, ornamentSlot = 0, ornamentStep = 0;
        bool hasOrnament = false;
    };
    // The bank cells of one step, in RawStep's field order.
    using StepCells = std::array<const SharedValue*, RawStep::numFields>;

    StepLocation locateStep (int sampleIndex, int ornamentIndex) const noexcept;
    StepCells cellsAt (const StepLocation& location) const noexcept;
    static RawStep readRawStep (const StepCells& cells) noexcept;
    template <std::size_t... field>
    bool stepUnchanged (std::index_sequence<field...>) const noexcept
    {
        return ((lastCells[field]->get() ^ lastStep.values[field]) | ...) == 0;
    }

    bool canReuseRegisters (bool parametersUnchanged, double frequency, double gate, bool trigger,
                            int sampleIndex, int ornamentIndex) const noexcept
    {
        // Between ticks the positions and accumulators hold still; with the same inputs and the
        // same step values the register pass would give the same registers.
        return registersValid && parametersUnchanged && ! trigger && gate == state.lastGate
            && frequency == state.lastFrequency && sampleIndex == lastSampleIndex
            && ornamentIndex == lastOrnamentIndex && state.tickCounter + 1.0 < samplesPerTick
            && stepUnchanged (std::make_index_sequence<RawStep::numFields>());
    }

    // The published indices and the tick length, when the parameters or the rate changed.
    void followInputs (const EngineParameters& parameters, bool parametersUnchanged, double sampleRateHz) noexcept;

    static StepValues stepValues (const RawStep& raw, double globalNoise) noexcept;

    RawStep lastStep {};
    StepCells lastCells {};
    int lastSampleIndex = -1;
    int lastOrnamentIndex = -1;
    int lastPitchBend = 8192;
    int lastVelocity = 127;
    bool registersValid = false;

    // Derived from the parameters and the rate only when those change.
    int publishedSample = 0;
    int publishedOrnament = 0;
    double tickRateFor = -1.0;
    double samplesPerTick = 882.0;

    // The base periods only change with the note and four parameters: spare the division.
    struct TuningCache
    {
        double frequency = -1.0, perfectTune = -1.0, ratioIdx = -1.0, envMode = -1.0, manualEnvVal = -1.0;
        BasePeriods periods;
    };
    TuningCache tuningCache;

    // 2^(offset / 12) for the last ornament offset: the offset changes at most once per tick.
    int cachedOrnamentOffset = 0;
    double cachedOrnamentDivisor = 1.0;

    // 2^(-semitones / 12) for the last bend: it changes only with a bend message or the range.
    double cachedBendSemitones = 0.0;
    double cachedBendMultiplier = 1.0;
};
