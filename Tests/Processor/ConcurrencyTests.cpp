#include "Documents/InstrumentDocuments.h"
#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <thread>

// The bank is shared without locks: the editor writes single values and whole samples while
// the audio thread renders. Under the thread sanitizer this test must come out clean.
TEST (Concurrency, EditingTheBankWhileAnotherThreadRenders)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& bank = processor.getBank();
    std::atomic<bool> done { false };
    std::atomic<int> editRounds { 0 };

    // Renders until both sides have done enough work to overlap, however fast either is.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 400 || editRounds.load() < 100; ++block)
        {
            midi.clear();
            if (block % 20 == 0)
                midi.addEvent (engine_test::noteOn (48 + block % 24), 17);
            processor.processBlock (buffer, midi);

            bool finite = true;
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (buffer.getSample (0, i));
            EXPECT_TRUE (finite) << "block " << block;
            if (! finite)
                break;   // still lets the editing side finish
        }
        done = true;
    });

    // Two sample documents to paste in turn, as the clipboard and file loads do.
    InstrumentBank source;
    for (std::size_t n = 0; n < bank::numSteps; ++n)
    {
        source.setSampleStep (stepField::volume, 2, static_cast<int> (n), static_cast<int> (15 - n % 16));
        source.setSampleStep (stepField::noise, 2, static_cast<int> (n), static_cast<int> (n % 32));
        source.setSampleStep (stepField::envelopeOperation, 2, static_cast<int> (n), 1);
    }
    source.setSampleLoopEnd (2, 63);
    const juce::String pastes[] = { documents::sampleDocument (source, 2), documents::sampleDocument (source, 3) };

    int round = 0;
    while (! done)
    {
        const auto value = round % 32;
        const auto slot = static_cast<std::size_t> (bank.currentSampleSlot());

        // Single values, as the grid writes them.
        bank.setSampleStep (stepField::volume, static_cast<int> (slot), round % 64, value % 16);
        bank.setSampleStep (stepField::noise, static_cast<int> (slot), 0, value);
        bank.setOrnamentStep (1, round % 64, value - 16);

        // A whole sample, as a paste or a file load writes it.
        for (std::size_t n = 0; n < bank::numSteps; ++n)
        {
            bank.setSampleStep (stepField::toneOffset, static_cast<int> (slot), static_cast<int> (n), value);
            bank.setSampleStep (stepField::toneOn, static_cast<int> (slot), static_cast<int> (n), round % 2);
            bank.setSampleStep (stepField::toneOperation, static_cast<int> (slot), static_cast<int> (n), (round / 2) % 2);
        }
        bank.setSampleLoopStart (static_cast<int> (slot), 0);
        bank.setSampleLoopEnd (static_cast<int> (slot), value);

        // A whole-sample paste through the document reader.
        EXPECT_TRUE (documents::readSampleDocument (bank, pastes[round % 2], static_cast<int> (slot)));

        // Host automation from this thread too.
        engine_test::setParameter (processor, idOf (Param::ornament), static_cast<float> (round % 3));
        engine_test::setParameter (processor, idOf (Param::noteVol), static_cast<float> (round % 16));

        (void) processor.currentSampleStep.load();
        (void) bank.selectedOrnament();
        editRounds = ++round;
        std::this_thread::yield();
    }

    audio.join();
    EXPECT_GE (round, 100);
}
