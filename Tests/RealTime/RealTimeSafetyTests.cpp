#include "Support/AudioThreadGuard.h"
#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
// A block of MIDI events spread over the block, varied by a seeded generator.
void fillMidi (juce::MidiBuffer& midi, std::mt19937& random, int blockSize)
{
    midi.clear();
    std::uniform_int_distribution<int> position (0, blockSize - 1), note (24, 100), kind (0, 7), wheel (0, 16383),
        velocity (1, 127);
    for (int i = 0; i < 4; ++i)
    {
        switch (kind (random))
        {
            case 0: case 1: case 2:
                midi.addEvent (engine_test::noteOn (note (random), 1, static_cast<juce::uint8> (velocity (random))), position (random));
                break;
            case 3: midi.addEvent (engine_test::noteOff (note (random)), position (random)); break;
            case 4: midi.addEvent (juce::MidiMessage::allNotesOff (3), position (random)); break;
            // All Sound Off restarts the chip and the sequencer; Reset All Controllers centres the wheel.
            case 5: midi.addEvent (juce::MidiMessage::allSoundOff (4), position (random)); break;
            case 6: midi.addEvent (juce::MidiMessage::controllerEvent (5, 121, 0), position (random)); break;
            default: midi.addEvent (juce::MidiMessage::pitchWheel (2, wheel (random)), position (random)); break;
        }
    }
}

// A host's play position whose tempo moves from block to block, now and then telling none.
struct MovingTempo final : juce::AudioPlayHead
{
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        if (bpm > 0.0)
            info.setBpm (bpm);
        return info;
    }
};
} // namespace

TEST (RealTimeSafety, AudioCallbackNeitherAllocatesNorLocks)
{
    // Check that the hooks see what they should, so that a zero below means something.
    {
        audio_thread_guard::Scope probe;
        static std::vector<int>* volatile escaped = nullptr; // keeps the compiler from eliding the allocation
        escaped = new std::vector<int> (100);
        delete escaped;
        std::mutex m;
        m.lock();
        m.unlock();
        ASSERT_GE (probe.counts().allocations, 1);
        ASSERT_GE (probe.counts().locks, 1);
    }

    std::mt19937 random (20261212);
    BrindleAudioProcessor processor;
    MovingTempo tempo;
    processor.setPlayHead (&tempo);
    auto& bank = processor.getBank();
    auto& history = processor.getEditHistory();
    int undone = 0, redone = 0;

    // Band-Limited Output flips while blocks render, so that it changes in the middle of
    // blocks too (the processor reads it for every sample) and crossfades start anywhere.
    std::atomic<bool> rendering { true };
    std::thread switcher ([&processor, &rendering] {
        for (int flips = 0; rendering.load(); ++flips)
        {
            engine_test::setParameter (processor, idOf (Param::bandLimited), static_cast<float> (flips % 2));
            std::this_thread::sleep_for (std::chrono::microseconds (700));
        }
    });
    struct JoinOnExit
    {
        std::atomic<bool>& flag;
        std::thread& thread;
        ~JoinOnExit()
        {
            flag.store (false);
            thread.join();
        }
    } joinOnExit { rendering, switcher };

    for (const auto& [rate, blockSize] : { std::pair { 44100.0, 512 }, std::pair { 48000.0, 1 },
                                            std::pair { 96000.0, 333 }, std::pair { 22050.0, 4096 } })
    {
        processor.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        for (int block = 0; block < 200; ++block)
        {
            fillMidi (midi, random, blockSize);

            // Host automation and editor edits between blocks, as a host's other threads do.
            engine_test::setParameter (processor, idOf (Param::cmdType), static_cast<float> (block % 9));
            engine_test::setParameter (processor, idOf (Param::ornament), static_cast<float> (block % 17));
            engine_test::setParameter (processor, idOf (Param::envShape), static_cast<float> (block % 5));
            engine_test::setParameter (processor, idOf (Param::cmdSpeed), static_cast<float> (block % 3));
            engine_test::setParameter (processor, idOf (Param::cmdSteps), 17.0f);
            engine_test::setParameter (processor, idOf (Param::bandLimited), static_cast<float> ((block / 7) % 2));
            engine_test::setParameter (processor, idOf (Param::pitchBendRange), static_cast<float> (block % 25));
            engine_test::setParameter (processor, idOf (Param::velocityOn), static_cast<float> ((block / 3) % 2));
            engine_test::setParameter (processor, idOf (Param::perfectTune), static_cast<float> ((block / 5) % 2));

            // Tick Rate mostly at Host Tempo, the tempo changing every block, sometimes none.
            engine_test::setParameter (processor, idOf (Param::tickRate), block % 13 == 0 ? 0.0f : 1.0f);
            tempo.bpm = block % 17 == 0 ? 0.0 : 40.0 + (block * 37) % 300 + 0.25 * (block % 4);

            // Editor edits recorded as history steps, and undone and redone, as the window does:
            // two steps, undo both, redo both.
            if (block % 4 < 2)
            {
                history.begin ("volume drag");
                bank.setSampleStep (stepField::volume, 0, block % 64, block % 16);
                bank.setOrnamentStep (block % 17, 3, block % 25 - 12);
                bank.setSampleStep (stepField::envelopeOperation, 0, block % 64, (block / 4) % 2);
                history.commit();
            }
            if (block % 4 == 1 || block % 4 == 2)
                undone += history.undo() ? 1 : 0;
            if (block % 4 == 3)
                redone += (history.redo() ? 1 : 0) + (history.redo() ? 1 : 0);

            audio_thread_guard::Scope guard;
            processor.processBlock (buffer, midi);
            const auto counts = guard.counts();
            ASSERT_EQ (counts.allocations, 0) << "block " << block << " at " << rate << " Hz";
            ASSERT_EQ (counts.locks, 0) << "block " << block << " at " << rate << " Hz";
        }
    }

    processor.setPlayHead (nullptr);
    EXPECT_EQ (undone, 400) << "every undo between blocks found its step";
    EXPECT_EQ (redone, 400);
}

// Chords of up to 16 keys (and more keys struck than a chord holds), every order and speed, and
// the modulation wheel moving in every block under the vibrato.
TEST (RealTimeSafety, ChordsAndTheVibratoNeitherAllocateNorLock)
{
    std::mt19937 random (20261214);
    BrindleAudioProcessor processor;

    for (const auto& [rate, blockSize] : { std::pair { 44100.0, 512 }, std::pair { 48000.0, 7 }, std::pair { 96000.0, 2048 } })
    {
        processor.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        std::uniform_int_distribution<int> position (0, blockSize - 1), note (30, 90), wheel (0, 127);

        for (int block = 0; block < 300; ++block)
        {
            midi.clear();
            // Eighteen keys down over the first blocks of every 40, then released a few at a time.
            const auto phase = block % 40;
            if (phase < 6)
                for (int k = 0; k < 3; ++k)
                    midi.addEvent (engine_test::noteOn (36 + 3 * phase + k, 1, static_cast<juce::uint8> (20 + 6 * phase)), position (random));
            else if (phase < 24)
                midi.addEvent (engine_test::noteOff (36 + phase - 6), position (random));
            else
                midi.addEvent (engine_test::noteOn (note (random)), position (random));
            for (int w = 0; w < 3; ++w)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + w, 1, wheel (random)), position (random));
            if (phase == 39)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), blockSize - 1);

            engine_test::setParameter (processor, idOf (Param::chordMode), static_cast<float> ((block / 5) % 5));
            engine_test::setParameter (processor, idOf (Param::chordSpeed), static_cast<float> (1 + block % 16));
            engine_test::setParameter (processor, idOf (Param::vibratoDepth), static_cast<float> ((block * 7) % 101));
            engine_test::setParameter (processor, idOf (Param::vibratoSpeed), static_cast<float> (2 + block % 63));
            engine_test::setParameter (processor, idOf (Param::velocityOn), static_cast<float> ((block / 3) % 2));
            engine_test::setParameter (processor, idOf (Param::perfectTune), static_cast<float> ((block / 11) % 2));
            engine_test::setParameter (processor, idOf (Param::cmdType), static_cast<float> (block % 9));

            audio_thread_guard::Scope guard;
            processor.processBlock (buffer, midi);
            const auto counts = guard.counts();
            ASSERT_EQ (counts.allocations, 0) << "block " << block << " at " << rate << " Hz";
            ASSERT_EQ (counts.locks, 0) << "block " << block << " at " << rate << " Hz";
        }
    }
}
