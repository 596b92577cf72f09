/*
 * Checks the instrument bank held by the processor: the defaults of a fresh bank, that resets
 * restore steps but keep names and loops, that ornament 0 is never reset, how marking data changed
 * reaches the tree and the host, that out-of-range writes clamp to a single nearest cell, and that
 * the selection follows the Active Sample and Active Ornament parameters. Two helpers support the
 * reset test: one writes non-default values into a sample and the other asserts that a sample's
 * step tables are back at their defaults. A small listener counts writes to the tree's
 * trackerDataVersion property.
 */
#include "Support/ProcessorTestHelpers.h"
#include "Support/EngineFixtures.h"

#include "Bank/BankImage.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Asserts that every step of sample `s` holds the default: volume 15 on step 0 only, zero noise
// and value, all three masks set and every operation zero. A fatal failure leaves only this
// helper, so the calling test goes on.
void expectDefaultSampleSteps (const InstrumentBank& bank, std::size_t s)
{
    for (std::size_t n = 0; n < bank::numSteps; ++n)
    {
        ASSERT_EQ (bank.tables().envData[s][n].get(), n == 0 ? 15 : 0) << "sample " << s << " step " << n;
        ASSERT_EQ (bank.tables().noiseData[s][n].get(), 0);
        ASSERT_EQ (bank.tables().valData[s][n].get(), 0);
        ASSERT_EQ (bank.tables().maskTData[s][n].get(), 1);
        ASSERT_EQ (bank.tables().maskNData[s][n].get(), 1);
        ASSERT_EQ (bank.tables().maskEData[s][n].get(), 1);
        for (const auto& op : bank.tables().opsData[s][n])
            ASSERT_EQ (op.get(), 0);
    }
}

// Each step gets a value that differs from its default (volume 7, masks 0, operations non-zero),
// and the sample also gets a name and a loop of 4..9. A reset can then be seen to restore the
// steps while the name and loop stay.
void scribbleSample (InstrumentBank& bank, std::size_t s)
{
    for (std::size_t n = 0; n < bank::numSteps; ++n)
    {
        bank.setSampleStep (stepField::volume, static_cast<int> (s), static_cast<int> (n), 7);
        bank.setSampleStep (stepField::noise, static_cast<int> (s), static_cast<int> (n), 3);
        bank.setSampleStep (stepField::toneOffset, static_cast<int> (s), static_cast<int> (n), -100);
        bank.setSampleStep (stepField::toneOn, static_cast<int> (s), static_cast<int> (n), 0);
        bank.setSampleStep (stepField::noiseOn, static_cast<int> (s), static_cast<int> (n), 0);
        bank.setSampleStep (stepField::envelopeOn, static_cast<int> (s), static_cast<int> (n), 0);
        bank.setSampleStep (stepField::volumeOperation, static_cast<int> (s), static_cast<int> (n), 2);
        bank.setSampleStep (stepField::toneOperation, static_cast<int> (s), static_cast<int> (n), 1);
        bank.setSampleStep (stepField::envelopeOperation, static_cast<int> (s), static_cast<int> (n), 1);
    }
    bank.setSampleName (static_cast<int> (s), "Lead");
    bank.setSampleLoopStart (static_cast<int> (s), 4);
    bank.setSampleLoopEnd (static_cast<int> (s), 9);
}

// Counts changes of the parameter tree, as a host-side listener would see them.
struct TreeListener : juce::ValueTree::Listener
{
    int changes = 0;
    // Only trackerDataVersion counts; changes to any other property of the tree are ignored.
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
        // Sample names are numbered from 1, so slot 0 is "Sample #1".
        EXPECT_EQ (bank.sampleNames()[s], "Sample #" + juce::String (s + 1));
        EXPECT_EQ (bank.tables().sampleLoopStart[s].get(), 0);
        EXPECT_EQ (bank.tables().sampleLoopEnd[s].get(), 0);
    }

    EXPECT_EQ (bank.ornamentNames()[0], "DISABLED");
    for (std::size_t o = 0; o < bank::numOrnaments; ++o)
    {
        // Slot 0 is named "DISABLED", so ornament names use the slot index itself: slot 1 is
        // "Ornament #1".
        if (o > 0)
        {
            EXPECT_EQ (bank.ornamentNames()[o], "Ornament #" + juce::String (o));
        }
        for (const auto& offset : bank.tables().ornData[o])
            ASSERT_EQ (offset.get(), 0);
        EXPECT_EQ (bank.tables().ornamentLoopStart[o].get(), 0);
        EXPECT_EQ (bank.tables().ornamentLoopEnd[o].get(), 0);
    }

    EXPECT_EQ (bank.selectedSample(), 0);
    EXPECT_EQ (bank.selectedOrnament(), 0);
}

TEST (Bank, ResetSampleRestoresStepsAndKeepsNameAndLoop)
{
    BrindleAudioProcessor processor;
    auto& bank = processor.getBank();
    scribbleSample (bank, 5);
    scribbleSample (bank, 6);
    bank.selectSample (5);

    // Resets only the selected slot, 5, which is why slot 6 keeps its volume of 7 below.
    bank.resetSample();

    expectDefaultSampleSteps (bank, 5);
    EXPECT_EQ (bank.sampleNames()[5], "Lead");
    EXPECT_EQ (bank.tables().sampleLoopStart[5].get(), 4);
    EXPECT_EQ (bank.tables().sampleLoopEnd[5].get(), 9);
    EXPECT_EQ (bank.tables().envData[6][0].get(), 7) << "other samples are untouched";

    // Resets the steps of every sample, but names and the selection are left as they were.
    bank.resetAllSamples();
    expectDefaultSampleSteps (bank, 6);
    EXPECT_EQ (bank.sampleNames()[6], "Lead");
    EXPECT_EQ (bank.selectedSample(), 5);
}

TEST (Bank, OrnamentZeroIsNeverReset)
{
    BrindleAudioProcessor processor;
    auto& bank = processor.getBank();
    for (std::size_t o = 0; o < bank::numOrnaments; ++o)
    {
        // Every ornament, 0 included, gets step 10 = 12 and a loop end of 3, so a reset shows up
        // as a zero at step 10.
        bank.setOrnamentStep (static_cast<int> (o), 10, 12);
        bank.setOrnamentLoopEnd (static_cast<int> (o), 3);
    }

    test_support::HostNotifications host (processor);

    bank.selectOrnament (0);
    bank.resetOrnament();
    EXPECT_EQ (bank.tables().ornData[0][10].get(), 12);
    // The expected count goes up by one for each reset call: 1 here and 3 after all three resets,
    // including the reset of ornament 0 that changes nothing.
    EXPECT_EQ (host.count, 1) << "the reset still marks the data changed";

    bank.selectOrnament (4);
    bank.resetOrnament();
    EXPECT_EQ (bank.tables().ornData[4][10].get(), 0);
    EXPECT_EQ (bank.tables().ornData[5][10].get(), 12);
    // A reset clears the steps but keeps the loop end of 3.
    EXPECT_EQ (bank.tables().ornamentLoopEnd[4].get(), 3);

    bank.resetAllOrnaments();
    EXPECT_EQ (bank.tables().ornData[0][10].get(), 12);
    for (std::size_t o = 1; o < bank::numOrnaments; ++o)
        EXPECT_EQ (bank.tables().ornData[o][10].get(), 0) << o;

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
        // Setting -1 makes the next mark a real change of the property, so it always reaches the
        // listener. This write fires the listener itself, which is why both counters are zeroed
        // only after it.
        state.setProperty ("trackerDataVersion", -1, nullptr);
        tree.changes = host.count = 0;
        processor.markTrackerDataChanged();
        const auto first = state.getProperty ("trackerDataVersion");
        processor.markTrackerDataChanged();
        sameMillisecond = state.getProperty ("trackerDataVersion") == first;
    }

    // A second mark in the same millisecond writes an equal value, which a juce::ValueTree does
    // not report to its listeners. A pair that straddles a millisecond writes two values and is
    // reported twice.
    EXPECT_EQ (tree.changes, sameMillisecond ? 1 : 2) << "a mark reaches tree listeners once a millisecond";
    EXPECT_EQ (host.count, 2) << "the host hears of every mark";

    const auto stamped = processor.getValueTreeState().state.getProperty ("trackerDataVersion");
    // The stamp is a 64-bit millisecond counter and must be within one second of the current
    // counter.
    EXPECT_TRUE (stamped.isInt64());
    EXPECT_NEAR (static_cast<double> (static_cast<juce::int64> (stamped)),
                 static_cast<double> (juce::Time::getMillisecondCounter()), 1000.0);

    // The listener is a local declared after the processor, so it is destroyed first and must be
    // removed before that happens.
    processor.getValueTreeState().state.removeListener (&tree);
}

// A write names its cell; a slot or step outside the tables lands on the nearest cell and
// changes nothing else (the history writes back whatever index it recorded).
TEST (Bank, AWriteOutsideTheTablesLandsOnTheNearestCellAlone)
{
    // Each case writes 9 through indices outside the tables and reads the cell it should clamp to.
    // For example, sample 16 at step 64 lands on [15][63], ornament 17 at step 99 lands on
    // [16][63], and image entry numValues lands on the last entry, ornamentLoopEnd[16].
    const struct
    {
        const char* what;
        std::function<void (InstrumentBank&)> write;
        std::function<int (const BankTables&)> landed;
    } cases[] {
        { "sample step below",   [] (InstrumentBank& b) { b.setSampleStep (stepField::noise, -1, -5, 9); },
                                 [] (const BankTables& t) { return t.noiseData[0][0].get(); } },
        { "sample step above",   [] (InstrumentBank& b) { b.setSampleStep (stepField::toneOperation, 16, 64, 9); },
                                 [] (const BankTables& t) { return t.opsData[15][63][bank::opsTone].get(); } },
        { "ornament step above", [] (InstrumentBank& b) { b.setOrnamentStep (17, 99, 9); },
                                 [] (const BankTables& t) { return t.ornData[16][63].get(); } },
        { "sample loop below",   [] (InstrumentBank& b) { b.setSampleLoopEnd (-3, 9); },
                                 [] (const BankTables& t) { return t.sampleLoopEnd[0].get(); } },
        { "ornament loop above", [] (InstrumentBank& b) { b.setOrnamentLoopStart (40, 9); },
                                 [] (const BankTables& t) { return t.ornamentLoopStart[16].get(); } },
        { "image entry above",   [] (InstrumentBank& b) { b.setImageValue (BankImage::numValues, 9); },
                                 [] (const BankTables& t) { return t.ornamentLoopEnd[16].get(); } },
    };

    // Each case starts from a fresh bank. Because 9 differs from the default in every target cell,
    // exactly one image value must change.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InstrumentBank bank;
        BankImage before, after;
        before.capture (bank);

        c.write (bank);

        after.capture (bank);
        EXPECT_EQ (c.landed (bank.tables()), 9);
        int changed = 0;
        for (int i = 0; i < BankImage::numValues; ++i)
            changed += before.value (i) != after.value (i) ? 1 : 0;
        EXPECT_EQ (changed, 1);
    }

    // Names clamp the same way: slot 16 becomes 15 and -1 becomes 0, and the neighbouring slot 14
    // keeps its default name.
    InstrumentBank bank;
    bank.setSampleName (16, "last");
    bank.setOrnamentName (-1, "none");
    EXPECT_EQ (bank.sampleNames()[15], "last");
    EXPECT_EQ (bank.ornamentNames()[0], "none");
    EXPECT_EQ (bank.sampleNames()[14], InstrumentBank::defaultSampleName (14));
}

// The selection has one writer, the Active Sample and Active Ornament parameters: it follows
// them however they move, with no audio running and no window open.
TEST (Bank, TheSelectionFollowsTheActiveParametersWhateverMovesThem)
{
    BrindleAudioProcessor processor;
    auto& bank = processor.getBank();

    engine_test::setParameter (processor, idOf (Param::sample), 7.0f);
    engine_test::setParameter (processor, idOf (Param::ornament), 12.0f);
    // The sample parameter counts from 1, so 7 selects slot 6. The ornament parameter maps
    // straight to the slot, since slot 0 is the disabled ornament.
    EXPECT_EQ (bank.currentSampleSlot(), 6);
    EXPECT_EQ (bank.currentOrnamentSlot(), 12);

    BrindleAudioProcessor source;
    engine_test::setParameter (source, idOf (Param::sample), 3.0f);
    engine_test::setParameter (source, idOf (Param::ornament), 0.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (bank.currentSampleSlot(), 2) << "a restored state moves the selection";
    EXPECT_EQ (bank.currentOrnamentSlot(), 0);

    // The audio thread reads the parameters for itself and leaves the selection alone.
    processor.prepareToPlay (44100.0, 64);
    // A selection made directly must survive a rendered block, which shows that processBlock does
    // not write the selection from the parameters.
    bank.selectSample (9);
    engine_test::render (processor, 64, 64);
    EXPECT_EQ (bank.currentSampleSlot(), 9);
}
