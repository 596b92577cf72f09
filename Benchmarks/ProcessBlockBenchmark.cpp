#include "Processor/BrindleAudioProcessor.h"
#include "Processor/Parameters.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setParameter (BrindleAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Noise period 0, envelope period 1, an ornament, every per-step operation on, a slide
// command and, in the gate variant, the gate command.
void makeHeavy (BrindleAudioProcessor& processor, int command)
{
    auto& bank = processor.getBank();
    for (std::size_t n = 0; n < bank::numSteps; ++n)
    {
        bank.setSampleStep (stepField::volume, 0, static_cast<int> (n), 15);
        bank.setSampleStep (stepField::noise, 0, static_cast<int> (n), 0);
        bank.setSampleStep (stepField::toneOffset, 0, static_cast<int> (n), static_cast<int> (n % 5));
        bank.setSampleStep (stepField::envelopeOn, 0, static_cast<int> (n), 0);
        bank.setSampleStep (stepField::volumeOperation, 0, static_cast<int> (n), 2);
        bank.setSampleStep (stepField::toneOperation, 0, static_cast<int> (n), 1);
        bank.setSampleStep (stepField::envelopeOperation, 0, static_cast<int> (n), 1);
        bank.setOrnamentStep (1, static_cast<int> (n), static_cast<int> (n % 3) * 4);
    }
    bank.setSampleLoopEnd (0, 63);
    bank.setOrnamentLoopEnd (1, 63);

    setParameter (processor, idOf (Param::ornament), 1);
    setParameter (processor, idOf (Param::envShape), 1);
    setParameter (processor, idOf (Param::envMode), 1);
    setParameter (processor, idOf (Param::manualEnvVal), 1);
    setParameter (processor, idOf (Param::cmdType), static_cast<float> (command));
    setParameter (processor, idOf (Param::cmdSpeed), 1);
    setParameter (processor, idOf (Param::cmdSteps), 1);
    setParameter (processor, idOf (Param::gateOn), 3);
    setParameter (processor, idOf (Param::gateOff), 2);
}

void reportPerSample (benchmark::State& state)
{
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    // Seconds of audio per second of CPU: how many times faster than real time.
    state.counters["x_realtime"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// `wheel`: the bend wheel's position when the note starts (8192 is the centre, no message).
void renderHeldNote (benchmark::State& state, void (*setUp) (BrindleAudioProcessor&), int wheel = 8192)
{
    BrindleAudioProcessor processor;
    setUp (processor);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    if (wheel != 8192)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, wheel), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    midi.clear();

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerSample (state);
}

void BM_DefaultInstrument (benchmark::State& state)
{
    renderHeldNote (state, [] (BrindleAudioProcessor&) {});
}

void BM_HeavyInstrumentToneDown (benchmark::State& state)
{
    renderHeldNote (state, [] (BrindleAudioProcessor& p) { makeHeavy (p, 1); });
}

// The heavy instrument with Band-Limited Output: every transition of the noise (about 4.6 per
// output sample at period 0) becomes a band-limited step.
void BM_HeavyInstrumentBandLimited (benchmark::State& state)
{
    renderHeldNote (state, [] (BrindleAudioProcessor& p) {
        makeHeavy (p, 1);
        setParameter (p, idOf (Param::bandLimited), 1);
    });
}

// The same with the envelope driving the output at period 1: its level changes about 2.3
// times per sample on top of the noise's.
void BM_HeavyInstrumentBandLimitedEnvelope (benchmark::State& state)
{
    renderHeldNote (state, [] (BrindleAudioProcessor& p) {
        makeHeavy (p, 1);
        for (std::size_t n = 0; n < bank::numSteps; ++n)
            p.getBank().setSampleStep (stepField::envelopeOn, 0, static_cast<int> (n), 1);
        setParameter (p, idOf (Param::bandLimited), 1);
    });
}

void BM_HeavyInstrumentGate (benchmark::State& state)
{
    renderHeldNote (state, [] (BrindleAudioProcessor& p) { makeHeavy (p, 6); });
}

// The heavy instrument played from a keyboard: a 12-semitone bend range, velocity on, and the
// wheel moving all the time, a new position every 32 samples (under a millisecond, as fast as
// a wheel sends), so that the bent periods are worked out again and again.
void makeHeavyForKeyboard (BrindleAudioProcessor& processor)
{
    makeHeavy (processor, 1);
    setParameter (processor, idOf (Param::pitchBendRange), 12);
    setParameter (processor, idOf (Param::velocityOn), 1);
}

void BM_HeavyInstrumentWheelMoving (benchmark::State& state)
{
    BrindleAudioProcessor processor;
    makeHeavyForKeyboard (processor);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 90), 0);
    processor.processBlock (buffer, midi);
    int wheel = 0;

    for (auto _ : state)
    {
        midi.clear();
        for (int position = 0; position < blockSize; position += 32)
        {
            wheel = (wheel + 611) % 16384;
            midi.addEvent (juce::MidiMessage::pitchWheel (1, wheel), position);
        }
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerSample (state);
}

// The same instrument with the wheel held away from the centre: every register pass bends.
void BM_HeavyInstrumentWheelHeld (benchmark::State& state)
{
    renderHeldNote (state, makeHeavyForKeyboard, 11000);
}

// The heavy instrument playing a held chord of four keys, a key a tick (Chord Up, Chord Speed
// 1), with the vibrato at its full depth, velocity on and the modulation wheel moving every 32
// samples: a new note and a new vibrato period at every tick.
void BM_HeavyInstrumentChordAndVibrato (benchmark::State& state)
{
    BrindleAudioProcessor processor;
    makeHeavyForKeyboard (processor);
    setParameter (processor, idOf (Param::chordMode), 1);
    setParameter (processor, idOf (Param::chordSpeed), 1);
    setParameter (processor, idOf (Param::vibratoDepth), 100);
    setParameter (processor, idOf (Param::vibratoSpeed), 6);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (const auto note : { 45, 49, 52, 57 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (50 + note)), 0);
    processor.processBlock (buffer, midi);
    int wheel = 0;

    for (auto _ : state)
    {
        midi.clear();
        for (int position = 0; position < blockSize; position += 32)
        {
            wheel = (wheel + 37) % 128;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, wheel), position);
        }
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerSample (state);
}

void BM_NoteChangingEveryBlock (benchmark::State& state)
{
    BrindleAudioProcessor processor;
    makeHeavy (processor, 1);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    int note = 40;

    for (auto _ : state)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        note = 40 + (note - 39) % 36;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerSample (state);
}
} // namespace

BENCHMARK (BM_DefaultInstrument);
BENCHMARK (BM_HeavyInstrumentToneDown);
BENCHMARK (BM_HeavyInstrumentGate);
BENCHMARK (BM_HeavyInstrumentBandLimited);
BENCHMARK (BM_HeavyInstrumentBandLimitedEnvelope);
BENCHMARK (BM_NoteChangingEveryBlock);
BENCHMARK (BM_HeavyInstrumentWheelMoving);
BENCHMARK (BM_HeavyInstrumentWheelHeld);
BENCHMARK (BM_HeavyInstrumentChordAndVibrato);

BENCHMARK_MAIN();
