#include "InstrumentSequencer.h"

#include "PsgTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxStep = bank::numSteps - 1;
constexpr double semitonesPerOctave = 12.0;

constexpr double noiseRange = psg::noisePeriodRange;
constexpr double maxNoise = noiseRange - 1.0;
constexpr double highestPositiveNoise = noiseRange / 2.0 - 1.0;   // 16..31 stand for -16..-1
constexpr double maxVolume = psg::maxVolume;
constexpr double maxAmplitude = psg::maxAmplitude;
constexpr double maxVelocity = 127.0;
constexpr double maxModulation = 127.0;
constexpr double centsPerSemitone = 100.0;
constexpr double twoPi = 6.283185307179586476925286766559;

// The envelope offset accumulates as a signed 8-bit value, -128..127.
constexpr double envelopeOffsetLow = -128.0;
constexpr double envelopeOffsetRange = 256.0;

// Without an ornament the step's ornament offset reads as 0 from this cell, which nobody writes.
const SharedValue noOrnament {};

double clampValue (double value, double low, double high) noexcept
{
    return std::min (std::max (value, low), high);
}

std::size_t stepIndex (int position) noexcept
{
    return static_cast<std::size_t> (bank::clampIndex (position, bank::numSteps));
}

// The step after `position`: the next one, or the loop's start once the loop's end is passed.
// Compared before the step is taken, so that a loop end at the top of the int range cannot
// overflow.
int advancePosition (int position, int loopStart, int loopEnd) noexcept
{
    return position < loopEnd ? position + 1 : loopStart;
}

// A start step parameter as a step: truncated, then held to the table.
int startStepFrom (double parameterValue) noexcept
{
    return std::clamp (truncateToInt (parameterValue), 0, maxStep);
}

bool isSlideCommand (Command command) noexcept
{
    return command >= Command::toneDown && command <= Command::envelopeUp;
}

bool isOrnamentSlot (int ornamentIndex) noexcept
{
    return ornamentIndex >= 1 && ornamentIndex < bank::numOrnaments;
}

// Brings a value back into [low, low + span) with one addition or subtraction of span.
double wrapOnce (double value, double low, double span) noexcept
{
    if (value > low + span - 1.0)  return value - span;
    if (value < low)               return value + span;
    return value;
}

// Floating-point remainder made non-negative: periods wrap around their register width.
double wrapPeriod (double value, double registerRange) noexcept
{
    // fmod returns its argument unchanged inside the range; only far values need it.
    if (value >= 0.0 && value < registerRange)
        return value;
    if (value < 0.0 && value > -registerRange)
        return value + registerRange;

    auto wrapped = std::fmod (value, registerRange);
    if (wrapped < 0.0)
        wrapped += registerRange;
    return wrapped;
}
} // namespace

InstrumentSequencer::InstrumentSequencer (const BankTables& bankTables, std::atomic<int>& playStep) noexcept
    : bank (bankTables), sampleStep (playStep)
{
}

void InstrumentSequencer::reset() noexcept
{
    state = State {};
    chip.reset();
    outputMode.reset();
    registersValid = false;
    tickRateFor = -1.0;
    chordPlaying = false;
    followedTempo = 0.0;
    tempoFor = 0.0;
}

InstrumentSequencer::Controls InstrumentSequencer::readControls (const EngineParameters& p) noexcept
{
    Controls c {};
    c.globalNoise = clampValue (p[Param::patternNoise], 0.0, maxNoise);
    c.shape = p.envelopeShape();
    c.globalVolume = clampValue (p[Param::noteVol], 0.0, maxVolume);
    c.command = p.command();
    c.speed = std::max (p[Param::cmdSpeed], 0.0);
    c.steps = p[Param::cmdSteps];
    c.sampleStartStep = c.command == Command::sampleStartStep ? startStepFrom (p[Param::smpStartStep]) : 0;
    c.ornamentStartStep = c.command == Command::ornamentStartStep ? startStepFrom (p[Param::ornStartStep]) : 0;
    return c;
}

InstrumentSequencer::Expression InstrumentSequencer::readExpression (const EngineParameters& p, int pitchBend,
                                                                    int velocity) noexcept
{
    constexpr double bendCentre = 8192.0;
    const auto& rangeRow = rowOf (Param::pitchBendRange);

    Expression e;
    const auto range = clampValue (std::trunc (p[Param::pitchBendRange]), rangeRow.minimum, rangeRow.maximum);
    // -8192 reaches the whole range down; +8191 stops one step short of it up.
    e.bendSemitones = range > 0.0 ? range * (pitchBend - bendCentre) / bendCentre : 0.0;
    e.wholePeriods = p[Param::perfectTune] != 1.0;
    e.bendsEnvelope = p[Param::envMode] != 1.0;
    e.velocityScales = p[Param::velocityOn] == 1.0;
    e.velocity = velocity;
    return e;
}

InstrumentSequencer::StepLocation InstrumentSequencer::locateStep (int sampleIndex, int ornamentIndex) const noexcept
{
    StepLocation location;
    location.sample = static_cast<std::size_t> (sampleIndex);
    location.step = stepIndex (state.samplePosition);
    location.hasOrnament = isOrnamentSlot (ornamentIndex);
    if (location.hasOrnament)
    {
        location.ornamentSlot = static_cast<std::size_t> (ornamentIndex);
        location.ornamentStep = stepIndex (state.ornamentPosition);
    }
    return location;
}

InstrumentSequencer::StepCells InstrumentSequencer::cellsAt (const StepLocation& at) const noexcept
{
    const auto s = at.sample;
    const auto n = at.step;
    const auto& operations = bank.opsData[s][n];

    StepCells cells {};
    cells[RawStep::volume] = &bank.envData[s][n];
    cells[RawStep::noise] = &bank.noiseData[s][n];
    cells[RawStep::toneOffset] = &bank.valData[s][n];
    cells[RawStep::maskTone] = &bank.maskTData[s][n];
    cells[RawStep::maskNoise] = &bank.maskNData[s][n];
    cells[RawStep::maskEnvelope] = &bank.maskEData[s][n];
    cells[RawStep::opsVolume] = &operations[bank::opsVol];
    cells[RawStep::opsTone] = &operations[bank::opsTone];
    cells[RawStep::opsEnvelope] = &operations[bank::opsEnv];
    cells[RawStep::ornamentOffset] = at.hasOrnament ? &bank.ornData[at.ornamentSlot][at.ornamentStep] : &noOrnament;
    return cells;
}

InstrumentSequencer::RawStep InstrumentSequencer::readRawStep (const StepCells& cells) noexcept
{
    RawStep raw {};
    for (std::size_t i = 0; i < cells.size(); ++i)
        raw.values[i] = cells[i]->get();
    return raw;
}

float InstrumentSequencer::renderSample (const SequencerInput& input) noexcept
{
    if (continuesRun (input))
        return outputMode.next (chip, input.gate);

    return renderWithNewRegisters (input);
}

void InstrumentSequencer::followRate (double sampleRateHz, double tempoBpm) noexcept
{
    const auto tempo = TempoTickClock::usableTempo (tempoBpm);
    const auto rateChanged = sampleRateHz != tickRateFor;
    tempoFor = tempoBpm;

    if (rateChanged)
        registersValid = false;   // the chip's step rates were taken at the old rate

    if (tempo == 0.0 && followedTempo == 0.0)
    {
        // The fixed clock: the count carries over a change of rate as it is.
        if (rateChanged)
        {
            tickRateFor = sampleRateHz;
            samplesPerTick = sampleRateHz / ticksPerSecond;
        }
        return;
    }

    if (tempo == followedTempo && ! rateChanged)
        return;   // the same tempo, given in another form (held to the range, or not a number)

    // The tick under way keeps the part of it already gone into the new pace. A fixed tick of
    // rate / 50 samples has 60 x rate units, so each of its samples counts 3000.
    constexpr double unitsAFixedSample = 60.0 * ticksPerSecond;
    auto elapsed = followedTempo > 0.0 ? tempoClock.elapsedUnits (state.tickCounter)
                 : tickRateFor > 0.0   ? state.tickCounter * unitsAFixedSample
                                       : 0.0;
    if (rateChanged && tickRateFor > 0.0)
        elapsed = elapsed / TempoTickClock::unitsATick (tickRateFor) * TempoTickClock::unitsATick (sampleRateHz);

    tickRateFor = sampleRateHz;
    followedTempo = tempo;

    if (tempo > 0.0)
    {
        samplesPerTick = tempoClock.anchor (sampleRateHz, tempo, elapsed);
        state.tickCounter = 0.0;
    }
    else
    {
        samplesPerTick = sampleRateHz / ticksPerSecond;
        state.tickCounter = std::max (elapsed, 0.0) / unitsAFixedSample;
    }
}

float InstrumentSequencer::renderWithNewRegisters (const SequencerInput& input) noexcept
{
    const auto& parameters = input.parameters;
    const auto frequency = input.frequency;
    const auto gate = input.gate;
    const auto trigger = input.trigger;
    const auto sampleIndex = bank::clampIndex (input.sampleIndex, bank::numSamples);
    const auto ornamentIndex = input.ornamentIndex;
    const auto sampleRateHz = input.sampleRateHz;

    const auto controls = readControls (parameters);
    const auto& periods = basePeriodsFor (frequency, parameters);

    carryOver (periods, controls.command);

    const bool wasSilent = state.lastGate <= 0.0;   // the sample before played 0
    const bool fullStart = trigger || (gate > 0.0 && state.lastGate <= 0.0);
    const bool pitchStart = gate > 0.0 && state.lastGate > 0.0 && frequency != state.lastFrequency;

    if (fullStart || pitchStart)
        start (fullStart, periods, controls);

    followChord (input, fullStart || pitchStart);
    // The chord's key and the vibrato of this sample: a tick's change sounds from the sample
    // after it, as the step's does.
    const auto chordNow = chordPitch (periods, parameters);
    auto expression = readExpression (parameters, input.pitchBend, chordPlaying ? chord.velocity() : input.velocity);
    expression.vibratoSemitones = state.vibratoSemitones;

    state.lastGate = gate;
    state.lastFrequency = frequency;

    const auto cells = cellsAt (locateStep (sampleIndex, ornamentIndex));
    const auto rawStep = readRawStep (cells);
    const auto step = stepValues (rawStep, controls.globalNoise);

    // The tick runs on the host's sample clock, whatever the transport.
    state.tickCounter += 1.0;
    bool ticked = false;
    if (state.tickCounter >= samplesPerTick)
    {
        state.tickCounter -= samplesPerTick;
        if (followedTempo > 0.0)
            samplesPerTick = tempoClock.advance();
        if (gate > 0.5)
        {
            tick (controls, step, sampleIndex, ornamentIndex, parameters, input);
            ticked = true;
        }
    }

    buildRegisters (controls, step, expression, chordNow);

    // Remember what fed this pass. A tick moves the state, so the next sample needs a full pass.
    lastSampleIndex = sampleIndex;
    lastOrnamentIndex = ornamentIndex;
    lastPitchBend = input.pitchBend;
    lastVelocity = input.velocity;
    lastCells = cells;
    lastStep = rawStep;
    registersValid = ! ticked;

    chip.setRegisters (registers, sampleRateHz);
    outputMode.follow (parameters[Param::bandLimited] >= 0.5, sampleRateHz, chip.level (gate), wasSilent);
    return outputMode.next (chip, gate);
}

void InstrumentSequencer::carryOver (const BasePeriods& periods, Command command) noexcept
{
    // A change of tuning mode, ratio or manual envelope during a note moves the working
    // periods without losing the slides made so far.
    if (state.lastToneBase > 0.0 && periods.tone != state.lastToneBase
        && command != Command::tonePortamento)
        state.toneBase += periods.tone - state.lastToneBase;

    if (state.lastEnvelopeBase > 0.0 && periods.envelope != state.lastEnvelopeBase)
        state.envelopeBase += periods.envelope - state.lastEnvelopeBase;

    state.lastToneBase = periods.tone;
    state.lastEnvelopeBase = periods.envelope;
}

void InstrumentSequencer::start (bool fullTrigger, const BasePeriods& periods, const Controls& controls) noexcept
{
    chip.restart (fullTrigger, controls.shape);

    // Portamento glides from wherever the tone was toward the new note.
    if (controls.command == Command::tonePortamento)
        state.portamentoTarget = periods.tone;
    else
        state.toneBase = periods.tone;

    state.toneOffsetAccumulator = 0.0;
    state.volumeSlide = 0;
    state.noiseOffsetAccumulator = 0.0;
    state.envelopeOffsetAccumulator = 0.0;
    state.commandCounter = 0;
    state.gateCounter = 0;
    state.chordCounter = 0;
    state.vibratoTicks = 0;
    state.vibratoSemitones = 0.0;
    state.soundOn = true;
    state.envelopeBase = periods.envelope;

    // With speed 0 a slide command acts once, at the note start.
    if (controls.speed == 0.0)
    {
        if (controls.command == Command::toneDown)          state.toneBase += controls.steps;
        else if (controls.command == Command::toneUp)       state.toneBase -= controls.steps;
        else if (controls.command == Command::envelopeDown) state.envelopeBase += controls.steps;
        else if (controls.command == Command::envelopeUp)   state.envelopeBase -= controls.steps;
    }

    state.samplePosition = controls.sampleStartStep;
    state.ornamentPosition = controls.ornamentStartStep;
    state.tickCounter = 0.0;
    if (followedTempo > 0.0)
        samplesPerTick = tempoClock.anchor (tickRateFor, followedTempo, 0.0);
}

InstrumentSequencer::StepValues InstrumentSequencer::stepValues (const RawStep& raw, double globalNoise) noexcept
{
    StepValues step {};
    step.volume = raw.values[RawStep::volume];
    step.toneOffset = raw.values[RawStep::toneOffset];
    step.ornamentOffset = raw.values[RawStep::ornamentOffset];
    step.opsVolume = raw.values[RawStep::opsVolume];
    step.maskTone = raw.values[RawStep::maskTone] > 0;
    step.maskNoise = raw.values[RawStep::maskNoise] > 0;
    step.maskEnvelope = raw.values[RawStep::maskEnvelope] > 0;
    step.opsTone = raw.values[RawStep::opsTone] > 0;
    step.opsEnvelope = raw.values[RawStep::opsEnvelope] > 0;

    // Remainder with the sign of the dividend; 16..31 stand for -16..-1 as a signed delta.
    // Both terms are whole numbers from 32-bit values, so the integer remainder is exact.
    const auto noiseValue = raw.values[RawStep::noise];
    step.noise = globalNoise == std::floor (globalNoise)
                   ? static_cast<double> ((static_cast<std::int64_t> (noiseValue) + static_cast<std::int64_t> (globalNoise)) % psg::noisePeriodRange)
                   : std::fmod (noiseValue + globalNoise, noiseRange);
    step.signedNoise = step.noise > highestPositiveNoise ? step.noise - noiseRange : step.noise;
    return step;
}

void InstrumentSequencer::applySlideStep (Command command, double steps) noexcept
{
    if (command == Command::toneDown)
    {
        state.toneBase += steps;   // a larger period is a lower pitch
    }
    else if (command == Command::toneUp)
    {
        state.toneBase -= steps;
    }
    else if (command == Command::tonePortamento)
    {
        if (state.portamentoTarget > state.toneBase)
            state.toneBase = std::min (state.toneBase + steps, state.portamentoTarget);
        else if (state.portamentoTarget < state.toneBase)
            state.toneBase = std::max (state.toneBase - steps, state.portamentoTarget);
    }
    else if (command == Command::envelopeDown)
    {
        state.envelopeBase += steps;
    }
    else if (command == Command::envelopeUp)
    {
        state.envelopeBase -= steps;
    }
}

// Chords: with Chord on, the held keys take turns on the tick (ChordCycle.h), a key every Chord
// Speed ticks. The sounding key's note reaches the registers as a ratio of base periods applied to
// the working periods (buildRegisters), so a step changes the note only: no start, no glide.
void InstrumentSequencer::followChord (const SequencerInput& input, bool started) noexcept
{
    const auto order = chordOrderFrom (input.parameters[Param::chordMode]);
    const auto playing = order != ChordOrder::off && input.heldKeys != nullptr && input.gate > 0.0;

    if (playing)
    {
        const auto& held = *input.heldKeys;
        // A chord begins with the instrument's start, or when it is turned on or its order changes.
        if (started || ! chordPlaying || order != chordOrder)
            chord.begin (held, order);
        else if (held.changes != lastHeldChanges)
            chord.follow (held, order);
        lastHeldChanges = held.changes;
    }

    chordPlaying = playing;
    chordOrder = order;
}

InstrumentSequencer::ChordPitch InstrumentSequencer::chordPitch (const BasePeriods& started,
                                                                 const EngineParameters& parameters) noexcept
{
    ChordPitch pitch;
    if (! chordPlaying || chord.note() < 0)
        return pitch;

    if (chord.note() != chordTuningNote)
    {
        chordTuningNote = chord.note();
        chordTuningFrequency = tuning::noteFrequency (chordTuningNote);
    }

    pitch.sounding = periodsThrough (chordTuningCache, chordTuningFrequency, parameters);
    pitch.started = started;
    pitch.shifted = pitch.sounding.tone != started.tone || pitch.sounding.envelope != started.envelope;
    return pitch;
}

// The vibrato: a sine of the ticks since the note's start, Vibrato Depth cents at the modulation
// wheel's top, Vibrato Speed ticks a cycle, read on the tick like an ornament's step. It joins
// the bend in scaling the periods.
void InstrumentSequencer::tickVibrato (const EngineParameters& p, int modulation) noexcept
{
    const auto& depthRow = rowOf (Param::vibratoDepth);
    const auto& speedRow = rowOf (Param::vibratoSpeed);
    // Whole values held to the rows' ranges (a value that is not a number reads as the lowest).
    const auto depth = std::clamp (truncateToInt (p[Param::vibratoDepth]), depthRow.minimum, depthRow.maximum);
    const auto speed = static_cast<std::int64_t> (std::clamp (truncateToInt (p[Param::vibratoSpeed]), speedRow.minimum, speedRow.maximum));

    state.vibratoTicks += 1;
    if (depth == 0 || modulation <= 0)
    {
        state.vibratoSemitones = 0.0;
        return;
    }

    // The count taken modulo the cycle keeps the sine's argument small however long the note.
    const auto phase = static_cast<double> (state.vibratoTicks % speed) / static_cast<double> (speed);
    const auto cents = depth * (std::min (modulation, 127) / maxModulation);
    state.vibratoSemitones = cents / centsPerSemitone * std::sin (twoPi * phase);
}

void InstrumentSequencer::tick (const Controls& controls, const StepValues& step, int sampleIndex,
                                int ornamentIndex, const EngineParameters& parameters, const SequencerInput& input) noexcept
{
    if (chordPlaying)
    {
        const auto& speedRow = rowOf (Param::chordSpeed);
        const auto speed = std::clamp (truncateToInt (parameters[Param::chordSpeed]), speedRow.minimum, speedRow.maximum);
        state.chordCounter += 1;
        if (state.chordCounter >= speed)
        {
            state.chordCounter = 0;
            chord.step (*input.heldKeys, chordOrder);
        }
    }

    tickVibrato (parameters, input.modulation);

    // Gate command: on ticks of sound, then off ticks of silence, repeating.
    if (controls.command == Command::gate)
    {
        const auto on = std::max (parameters[Param::gateOn], 0.0);
        const auto off = std::max (parameters[Param::gateOff], 0.0);

        if (on == 0.0)
        {
            state.soundOn = ! (off > 0.0);   // silent while only the silence has a length
        }
        else if (off == 0.0)
        {
            state.soundOn = true;
        }
        else
        {
            // The lengths are the host's values, so the count is compared as a real number.
            state.gateCounter += 1;
            if (static_cast<double> (state.gateCounter) >= (state.soundOn ? on : off))
            {
                state.soundOn = ! state.soundOn;
                state.gateCounter = 0;
            }
        }
    }
    else
    {
        state.soundOn = true;
    }

    if (controls.speed > 0.0 && isSlideCommand (controls.command))
    {
        state.commandCounter += 1;
        if (static_cast<double> (state.commandCounter) >= controls.speed)
        {
            state.commandCounter = 0;
            applySlideStep (controls.command, controls.steps);
        }
    }

    if (step.opsVolume == 1)        state.volumeSlide -= 1;
    else if (step.opsVolume == 2)   state.volumeSlide += 1;

    if (step.opsTone)
        state.toneOffsetAccumulator += step.toneOffset;

    if (step.opsEnvelope)
    {
        if (step.maskEnvelope)
            state.envelopeOffsetAccumulator = wrapOnce (state.envelopeOffsetAccumulator + step.signedNoise, envelopeOffsetLow, envelopeOffsetRange);
        else
            state.noiseOffsetAccumulator = wrapOnce (state.noiseOffsetAccumulator + step.signedNoise, 0.0, noiseRange);
    }

    const auto s = static_cast<std::size_t> (sampleIndex);
    state.samplePosition = advancePosition (state.samplePosition, bank.sampleLoopStart[s], bank.sampleLoopEnd[s]);

    if (isOrnamentSlot (ornamentIndex))
    {
        const auto o = static_cast<std::size_t> (ornamentIndex);
        state.ornamentPosition = advancePosition (state.ornamentPosition, bank.ornamentLoopStart[o],
                                                  bank.ornamentLoopEnd[o]);
    }

    sampleStep.store (state.samplePosition, std::memory_order_relaxed);
}

const BasePeriods& InstrumentSequencer::basePeriodsFor (double frequency, const EngineParameters& p) noexcept
{
    return periodsThrough (tuningCache, frequency, p);
}

const BasePeriods& InstrumentSequencer::periodsThrough (TuningCache& c, double frequency, const EngineParameters& p) noexcept
{
    if (frequency != c.frequency || p[Param::perfectTune] != c.perfectTune || p[Param::ratioIdx] != c.ratioIdx
        || p[Param::envMode] != c.envMode || p[Param::manualEnvVal] != c.manualEnvVal)
    {
        c.frequency = frequency;
        c.perfectTune = p[Param::perfectTune];
        c.ratioIdx = p[Param::ratioIdx];
        c.envMode = p[Param::envMode];
        c.manualEnvVal = p[Param::manualEnvVal];
        c.periods = tuning::basePeriods (frequency, p);
    }
    return c.periods;
}

double InstrumentSequencer::ornamentDivisor (int ornamentOffset) noexcept
{
    if (ornamentOffset != cachedOrnamentOffset)
    {
        cachedOrnamentOffset = ornamentOffset;
        cachedOrnamentDivisor = std::pow (2.0, ornamentOffset / semitonesPerOctave);
    }

    return cachedOrnamentDivisor;
}

double InstrumentSequencer::bendMultiplier (double semitones) noexcept
{
    if (semitones != cachedBendSemitones)
    {
        cachedBendSemitones = semitones;
        cachedBendMultiplier = std::pow (2.0, -semitones / semitonesPerOctave);
    }

    return cachedBendMultiplier;
}

void InstrumentSequencer::buildRegisters (const Controls& controls, const StepValues& step,
                                          const Expression& expression, const ChordPitch& pitch) noexcept
{
    // A chord's key takes the working periods to its own note by the ratio of the two notes'
    // base periods: the slides, the portamento's way so far and the manual envelope carry on.
    auto toneBase = state.toneBase;
    auto envelopeBase = state.envelopeBase;
    if (pitch.shifted)
    {
        const auto& started = pitch.started;
        const auto& sounding = pitch.sounding;
        if (sounding.tone != started.tone && started.tone > 0.0)
            toneBase = toneBase / started.tone * sounding.tone;
        if (sounding.envelope != started.envelope && started.envelope > 0.0)
            envelopeBase = envelopeBase / started.envelope * sounding.envelope;
    }

    // The bend and the vibrato scale the working periods where the slides and the portamento
    // left them, so they move the pitch by the same interval whatever they do; "Native Pitch"
    // keeps whole periods. Without either the periods are used exactly as they are.
    const auto semitones = expression.bendSemitones + expression.vibratoSemitones;
    if (semitones != 0.0)
    {
        const auto multiplier = bendMultiplier (semitones);
        const auto bent = [&expression, multiplier] (double period) {
            return expression.wholePeriods ? std::floor (period * multiplier) : period * multiplier;
        };
        toneBase = bent (toneBase);
        if (expression.bendsEnvelope)
            envelopeBase = bent (envelopeBase);
    }

    // Tone: the ornament transposes the working period by semitones, then the offsets lower
    // it; periods beyond the 12-bit register wrap around.
    const auto toneOffset = state.toneOffsetAccumulator + step.toneOffset;
    const auto period = toneBase / ornamentDivisor (step.ornamentOffset) - toneOffset;
    auto tonePeriod = std::isfinite (period) ? wrapPeriod (period, psg::tonePeriodRange) : 0.0;
    registers.tonePeriod = tonePeriod == 0.0 ? 1.0 : tonePeriod;

    if (step.opsEnvelope)
        registers.noisePeriod = step.maskEnvelope
                                  ? state.noiseOffsetAccumulator
                                  : wrapOnce (state.noiseOffsetAccumulator + step.signedNoise, 0.0, noiseRange);
    else
        registers.noisePeriod = step.noise;

    auto envelopeOffset = state.envelopeOffsetAccumulator;
    if (step.opsEnvelope && step.maskEnvelope)
        envelopeOffset = wrapOnce (envelopeOffset + step.signedNoise, envelopeOffsetLow, envelopeOffsetRange);
    registers.envelopePeriod = std::max (wrapPeriod (envelopeOffset + envelopeBase, psg::envelopePeriodRange), 1.0);

    // The step's own volume operation already counts for the step's output.
    auto steppedVolume = state.volumeSlide + step.volume;
    if (step.opsVolume == 1)        steppedVolume -= 1;
    else if (step.opsVolume == 2)   steppedVolume += 1;
    const auto volume = static_cast<double> (std::clamp<std::int64_t> (steppedVolume, 0, psg::maxVolume));
    // Velocity scales the level as Global Volume does, 127 being full. Whole numbers all: the
    // quotient is exact where it is whole, so velocity 127 gives the level it always had.
    const auto level = expression.velocityScales
                         ? std::floor (volume * controls.globalVolume * expression.velocity / (maxVolume * maxVelocity))
                         : std::floor (volume * controls.globalVolume / maxVolume);
    // A whole number, at most 31 (a NaN Global Volume gives 31 too: min keeps its first
    // argument when the comparison fails).
    registers.fixedAmplitude = static_cast<int> (std::min (maxAmplitude, 2.0 * level));

    registers.toneEnabled = step.maskTone;
    registers.noiseEnabled = step.maskNoise;
    registers.envelopeEnabled = step.maskEnvelope;
    registers.envelopeShape = controls.shape;
    registers.soundOn = state.soundOn;
}
