#pragma once

// The sequencer: a tracker's instrument, played on the chip
// =========================================================
//
// The chip (PsgChip.h) knows registers, not notes. The sequencer is the tracker half of the
// engine: once per output sample it turns the held note, the parameters and the bank into the
// chip's registers. The note gives the base periods (Tuning.cpp); the playing sample and
// ornament shape them step by step, as a tracker plays an instrument.
//
// The bank (BankTables.h). 16 samples of 64 steps, each step with a volume (0..15), a noise
// value (0..31), a tone offset (-4095..4095 as the editor keeps it), the tone, noise and
// envelope enables, and three operations: the volume slides down or up by one each tick, the
// tone offset accumulates, the noise value accumulates. Beside them 17 ornament slots of 64
// semitone offsets (-96..96), slot 0 standing for no ornament. Every sample and ornament has a
// loop. The bank is read without a lock, one 32-bit cell at a time, while the editor may be
// writing it; nothing checks its values on the way in, so every value read here is bounded
// before it indexes or counts anything.
//
// The tick, 50 times a second. A tracker moves through an instrument's lines once per frame;
// the tick is that frame, at a fixed 50 a second, and every bank is timed in it (a module made
// for another frame rate plays at 50 Hz, and the import says so). The tick is counted on the
// host's sample clock, every rate / 50 samples: 882 at 44.1 kHz, 960 at 48 kHz, a real number
// whose fraction carries from tick to tick. The host's transport plays no part. A
// note's start counts as its first sample, so its first tick falls on its 882nd sample at
// 44.1 kHz. Only a held note ticks; without one the count goes on and nothing else moves.
// Given a tempo (Tick Rate at Host Tempo, and a host that tells it), the tick runs at 24 a beat
// instead, placed by TempoTickClock; everything the tick paces follows it, the chip does not.
// Without a tempo the fixed clock above runs exactly as it always has.
//
// A tick, in order: the gate command (Gate Sound On ticks of sound, then Gate Sound Off ticks
// of silence, from the start, repeating); the slide command, once every Command Speed ticks
// (the tone or the envelope period up or down by Command Steps, or the portamento's glide
// toward the new note's period, which stops there; at speed 0 a slide acts once, at the note's
// start); the step's operations; then the sample and the ornament move on by a step, back to
// their loop's start once past its end. A start step beyond the loop's end plays for one tick;
// with the loop's start after its end, a position that gets there stays there. The step read
// before the tick still shapes the tick's own sample; the next step sounds from the sample
// after.
//
// Note starts. A note-on, or a gate that opens, is a full start: the chip restarts (the tone on
// its low half, the noise seeded again, the envelope from its start), the positions go to their
// start steps (commands 7 and 8 choose them, else step 0), and every slide, sum and count goes
// back to 0. A new pitch while a note is held (a legato note, the release of the upper of two)
// is a pitch start: the same, but the tone keeps its phase. Only the portamento carries the
// working tone period from one note into the next. A change of pitch mode, ratio or manual
// envelope during a note moves the working periods by as much as the base periods moved,
// keeping the slides made so far.
//
// The registers, built on every sample whose inputs changed:
//   - tone: the working period (after the bend) divided by 2^(ornament / 12), less the sum of
//     the tone offsets and the step's own offset (counted once more where it accumulates), so a
//     positive offset raises the pitch; wrapped into the 12-bit register, a period of 0 made 1;
//   - noise: the step's value plus Global Noise, modulo 32. Where the step accumulates it is a
//     signed change instead (16..31 stand for -16..-1), summed into the noise period, or, on a
//     step with the envelope enabled, into an envelope offset of -128..127 (a signed byte);
//   - envelope: the working envelope period plus that offset, wrapped into 16 bits, at least 1;
//   - volume: the slide so far plus the step's volume (its own slide counted at once), held to
//     0..15, scaled as floor (volume x Global Volume / 15), with Velocity on also by
//     velocity / 127, then doubled into the chip's amplitude 0..30;
//   - the enables, the envelope shape, and whether the gate command lets the sound on.
// Between ticks the same inputs give the same registers, so the pass is skipped while the
// parameters, the note, the wheel, the velocity and the step's cells stay as they were
// (continuesRun): most samples only count the tick and run the chip.
//
// The numbers kept. Periods are real numbers, as "Perfect Pitch" keeps their fractions, and
// so is what is added to them: Command Steps and Global Noise as the host gives them, and the
// sum of the bank's tone offsets, which can pass the int range. Positions, the step's values
// and the counts of ticks are integers; the volume slide and the command's and the gate's
// counts are 64-bit, so that no note, held however long, overflows them. The tick counter is
// real, a tick being a real number of samples. The input's gate and frequency are kept as the
// note input gives them.
//
// What the grid sees: the sample's play position after each tick (not at the note's start).
// Which sample and ornament the grid shows is the parameters' business, not the sequencer's.

#include "PsgChip.h"
#include "BankTables.h"
#include "ChordCycle.h"
#include "TempoTickClock.h"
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
    const HeldKeys* heldKeys = nullptr;   // the keys a chord plays; none: no chord
    int modulation = 0;         // the modulation wheel, 0..127
    double tempoBpm = 0.0;      // the tempo the tick follows; 0 (none): the fixed 50 Hz
};

// The tracker half of the engine, one output sample at a time. Audio thread only: it reads
// the bank without locks and publishes the play position for the editor.
class InstrumentSequencer
{
public:
    static constexpr double ticksPerSecond = 50.0;

    InstrumentSequencer (const BankTables& bank, std::atomic<int>& playStep) noexcept;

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
        if (input.sampleRateHz != tickRateFor || input.tempoBpm != tempoFor)
            followRate (input.sampleRateHz, input.tempoBpm);

        if (! canReuseRegisters (input.parametersUnchanged, input.frequency, input.gate, input.trigger,
                                 bank::clampIndex (input.sampleIndex, bank::numSamples), input.ornamentIndex)
            || input.pitchBend != lastPitchBend || input.velocity != lastVelocity
            || (chordPlaying && input.heldKeys != nullptr && input.heldKeys->changes != lastHeldChanges))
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

    // Per-note state; "The numbers kept" above says why each has its type.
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
        std::int64_t chordCounter = 0;           // ticks since the chord last stepped
        std::int64_t vibratoTicks = 0;           // ticks since the note's start: the vibrato's phase
        double vibratoSemitones = 0.0;           // the vibrato's pitch from the last tick on
        bool soundOn = true;                     // the gate command's state
        double tickCounter = 0.0;                // samples toward the next tick
        int samplePosition = 0;                  // a step; any int, as the loop points are the bank's own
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
        double vibratoSemitones = 0.0; // on top of the bend, as the last tick set it
    };

    // The chord's note as it sounds, on top of the note the instrument started with.
    struct ChordPitch
    {
        bool shifted = false;          // false: the instrument's own note sounds
        BasePeriods sounding, started;
    };

    static Controls readControls (const EngineParameters& parameters) noexcept;
    static Expression readExpression (const EngineParameters& parameters, int pitchBend, int velocity) noexcept;
    void carryOver (const BasePeriods& periods, Command command) noexcept;
    void start (bool fullTrigger, const BasePeriods& periods, const Controls& controls) noexcept;
    void tick (const Controls& controls, const StepValues& step, int sampleIndex, int ornamentIndex,
               const EngineParameters& parameters, const SequencerInput& input) noexcept;
    void followChord (const SequencerInput& input, bool started) noexcept;
    void tickVibrato (const EngineParameters& parameters, int modulation) noexcept;
    ChordPitch chordPitch (const BasePeriods& started, const EngineParameters& parameters) noexcept;
    void applySlideStep (Command command, double steps) noexcept;
    void buildRegisters (const Controls& controls, const StepValues& step, const Expression& expression,
                         const ChordPitch& pitch) noexcept;
    double ornamentDivisor (int ornamentOffset) noexcept;
    double bendMultiplier (double semitones) noexcept;
    const BasePeriods& basePeriodsFor (double frequency, const EngineParameters& parameters) noexcept;

    // The base periods of a frequency, through a cache of the last.
    struct TuningCache
    {
        double frequency = -1.0, perfectTune = -1.0, ratioIdx = -1.0, envMode = -1.0, manualEnvVal = -1.0;
        BasePeriods periods;
    };
    static const BasePeriods& periodsThrough (TuningCache& cache, double frequency, const EngineParameters& parameters) noexcept;

    const BankTables& bank;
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

    // The tick length, when the rate or the tempo changed.
    void followRate (double sampleRateHz, double tempoBpm) noexcept;

    static StepValues stepValues (const RawStep& raw, double globalNoise) noexcept;

    RawStep lastStep {};
    StepCells lastCells {};
    int lastSampleIndex = -1;
    int lastOrnamentIndex = -1;
    int lastPitchBend = 8192;
    int lastVelocity = 127;
    std::uint32_t lastHeldChanges = 0;
    bool registersValid = false;

    // The chord: which held key sounds, and whether a chord played at the last pass.
    ChordCycle chord;
    ChordOrder chordOrder = ChordOrder::off;
    bool chordPlaying = false;

    // Derived from the rate only when it changes.
    double tickRateFor = -1.0;
    double samplesPerTick = 882.0;   // at a tempo: the samples from the last tick to the next

    // The tempo the tick follows, 0 for none (the fixed clock), and the input it came from.
    double followedTempo = 0.0;
    double tempoFor = 0.0;
    TempoTickClock tempoClock;

    // The base periods only change with the note and four parameters: spare the division.
    TuningCache tuningCache;
    // The same for the chord's sounding key, and that key's frequency.
    TuningCache chordTuningCache;
    int chordTuningNote = -1;
    double chordTuningFrequency = 440.0;

    // 2^(offset / 12) for the last ornament offset: the offset changes at most once per tick.
    int cachedOrnamentOffset = 0;
    double cachedOrnamentDivisor = 1.0;

    // 2^(-semitones / 12) for the last bend: it changes only with a bend message or the range.
    double cachedBendSemitones = 0.0;
    double cachedBendMultiplier = 1.0;
};
