#include "Support/ProcessorTestHelpers.h"
#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

namespace
{
void expectDefaultSampleSteps (const InstrumentBank& bank, std::size_t s)
{
    for (std::size_t n = 0; n < bank::numSteps; ++n)
    {
        ASSERT_EQ (bank.envData[s][n].get(), n == 0 ? 15 : 0) << "sample " << s << " step " << n;
        ASSERT_EQ (bank.noiseData[s][n].get(), 0);
        ASSERT_EQ (bank.valData[s][n].get(), 0);
        ASSERT_EQ (bank.maskTData[s][n].get(), 1);
        ASSERT_EQ (bank.maskNData[s][n].get(), 1);
        ASSERT_EQ (bank.maskEData[s][n].get(), 1);
        for (const auto& op : bank.opsData[s][n])
            ASSERT_EQ (op.get(), 0);
    }
}

void scribbleSample (InstrumentBank& bank, std::size_t s)
{
    for (std::size_t n = 0; n < bank::numSteps; ++n)
    {
        bank.envData[s][n] = 7;
        bank.noiseData[s][n] = 3;
        bank.valData[s][n] = -100;
        bank.maskTData[s][n] = 0;
        bank.maskNData[s][n] = 0;
        bank.maskEData[s][n] = 0;
        bank.opsData[s][n][bank::opsVol] = 2;
        bank.opsData[s][n][bank::opsTone] = 1;
        bank.opsData[s][n][bank::opsEnv] = 1;
    }
    bank.sampleNames[s] = "Lead";
    bank.sampleLoopStart[s] = 4;
    bank.sampleLoopEnd[s] = 9;
}

// Counts changes of the parameter tree, as a host-side listener would see them.
struct TreeListener : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == juce::Identifier ("trackerDataVersion"))
            ++changes;
    }
};
} // namespace

TEST (Bank, FreshBankHoldsTheDefaults)
{
    BrindleAudioProcessor processor;
    const auto& bank = processor.getBank();

    for (std::size_t s = 0; s < bank::numSamples; ++s)
    {
        expectDefaultSampleSteps (bank, s);
        EXPECT_EQ (bank.sampleNames[s], "Sample #" + juce::String (s + 1));
        EXPECT_EQ (bank.sampleLoopStart[s].get(), 0);
        EXPECT_EQ (bank.sampleLoopEnd[s].get(), 0);
    }

    EXPECT_EQ (bank.ornamentNames[0], "DISABLED");
    for (std::size_t o = 0; o < bank::numOrnaments; ++o)
    {
        if (o > 0)
        {
            EXPECT_EQ (bank.ornamentNames[o], "Ornament #" + juce::String (o));
        }
        for (const auto& offset : bank.ornData[o])
            ASSERT_EQ (offset.get(), 0);
        EXPECT_EQ (bank.ornamentLoopStart[o].get(), 0);
        EXPECT_EQ (bank.ornamentLoopEnd[o].get(), 0);
    }

    EXPECT_EQ (bank.currentSample.load(), 0);
    EXPECT_EQ (bank.currentOrnament.load(), 0);
}

TEST (Bank, ResetSampleRestoresStepsAndKeepsNameAndLoop)
{
    BrindleAudioProcessor processor;
    auto& bank = processor.getBank();
    scribbleSample (bank, 5);
    scribbleSample (bank, 6);
    bank.currentSample = 5;

    bank.resetSample();

    expectDefaultSampleSteps (bank, 5);
    EXPECT_EQ (bank.sampleNames[5], "Lead");
    EXPECT_EQ (bank.sampleLoopStart[5].get(), 4);
    EXPECT_EQ (bank.sampleLoopEnd[5].get(), 9);
    EXPECT_EQ (bank.envData[6][0].get(), 7) << "other samples are untouched";

    bank.resetAllSamples();
    expectDefaultSampleSteps (bank, 6);
    EXPECT_EQ (bank.sampleNames[6], "Lead");
    EXPECT_EQ (bank.currentSample.load(), 5);
}

TEST (Bank, OrnamentZeroIsNeverReset)
{
    BrindleAudioProcessor processor;
    auto& bank = processor.getBank();
    for (std::size_t o = 0; o < bank::numOrnaments; ++o)
    {
        bank.ornData[o][10] = 12;
        bank.ornamentLoopEnd[o] = 3;
    }

    test_support::HostNotifications host (processor);

    bank.currentOrnament = 0;
    bank.resetOrnament();
    EXPECT_EQ (bank.ornData[0][10].get(), 12);
    EXPECT_EQ (host.count, 1) << "the reset still marks the data changed";

    bank.currentOrnament = 4;
    bank.resetOrnament();
    EXPECT_EQ (bank.ornData[4][10].get(), 0);
    EXPECT_EQ (bank.ornData[5][10].get(), 12);
    EXPECT_EQ (bank.ornamentLoopEnd[4].get(), 3);

    bank.resetAllOrnaments();
    EXPECT_EQ (bank.ornData[0][10].get(), 12);
    for (std::size_t o = 1; o < bank::numOrnaments; ++o)
        EXPECT_EQ (bank.ornData[o][10].get(), 0) << o;

    EXPECT_EQ (host.count, 3);
}

TEST (Bank, MarkingChangesStampsTheTreeOnceAMillisecondAndTellsTheHostEveryTime)
{
    BrindleAudioProcessor processor;
    TreeListener tree;
    test_support::HostNotifications host (processor);
    processor.getValueTreeState().state.addListener (&tree);

    // Two calls within one millisecond stamp the tree once; a pair that straddles a millisecond
    // stamps it twice. Retried until a pair lands in one millisecond, and checked against the
    // stamps the last pair really wrote.
    auto& state = processor.getValueTreeState().state;
    bool sameMillisecond = false;
    for (int attempt = 0; attempt < 100 && ! sameMillisecond; ++attempt)
    {
        state.setProperty ("trackerDataVersion", -1, nullptr);
        tree.changes = host.count = 0;
        processor.markTrackerDataChanged();
        const auto first = state.getProperty ("trackerDataVersion");
        processor.markTrackerDataChanged();
        sameMillisecond = state.getProperty ("trackerDataVersion") == first;
    }

    EXPECT_EQ (tree.changes, sameMillisecond ? 1 : 2) << "a mark reaches tree listeners once a millisecond";
    EXPECT_EQ (host.count, 2) << "the host hears of every mark";

    const auto stamped = processor.getValueTreeState().state.getProperty ("trackerDataVersion");
    EXPECT_TRUE (stamped.isInt64());
    EXPECT_NEAR (static_cast<double> (static_cast<juce::int64> (stamped)),
                 static_cast<double> (juce::Time::getMillisecondCounter()), 1000.0);

    processor.getValueTreeState().state.removeListener (&tree);
}
