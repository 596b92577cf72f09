/*
 * Copies and pastes samples and ornaments through the system clipboard on the processor's bank,
 * and compares BankSnapshots, the bank's change count and host notifications. Unlike the file
 * loads, a paste is checked right after the call, with no message loop run in between. Crossed
 * kinds, non-documents and ornament 0 must leave the bank, the counts and (for a copy from
 * ornament 0) the clipboard unchanged. Each test is skipped when clipboardAvailable() reports no
 * clipboard.
 */
#include "Documents/Clipboard.h"
#include "Documents/InstrumentDocuments.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/ProcessorTestHelpers.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using datatest::BankSnapshot;
using test_support::clipboardAvailable;
using test_support::HostNotifications;

namespace
{
struct ClipboardTest : ::testing::Test
{
    // Skips the test before touching the bank, then fills the bank with pattern 31.
    void SetUp() override
    {
        if (! clipboardAvailable())
            GTEST_SKIP() << "no X display for the system clipboard";

        datatest::patterned (31).applyTo (processor.getBank());
    }

    // A snapshot of the bank as it is now.
    BankSnapshot bank() const { return BankSnapshot::of (processor.getBank()); }

    BrindleAudioProcessor processor;
};

TEST_F (ClipboardTest, CopySampleTwoPasteSevenMakesAnExactCopy)
{
    auto& instruments = processor.getBank();
    HostNotifications notifications (processor);
    const auto before = bank();

    instruments.selectSample (2);
    clipboard::copySample (processor.getBank());
    // The copied text must parse as JSON with the sample type.
    EXPECT_TRUE (documents::hasType (juce::JSON::parse (juce::SystemClipboard::getTextFromClipboard()), documents::sampleType));

    instruments.selectSample (7);
    const auto changesBefore = instruments.changeCount();
    clipboard::pasteSample (processor.getBank());

    auto expected = before;
    expected.samples[7] = before.samples[2];
    EXPECT_EQ (bank(), expected) << expected.firstDifference (bank());
    EXPECT_EQ (notifications.count, 1);
    // A paste moves the change count by exactly one.
    EXPECT_EQ (instruments.changeCount(), changesBefore + 1);
}

TEST_F (ClipboardTest, CopyOrnamentFourPasteNineKeepsTheLoopOfNine)
{
    auto& instruments = processor.getBank();

    instruments.selectOrnament (4);
    clipboard::copyOrnament (processor.getBank());

    // Sets loop points on ornament 9 before the snapshot. The expected bank keeps them, so the
    // paste may change only the name and offsets.
    instruments.setOrnamentLoopStart (9, 3);
    instruments.setOrnamentLoopEnd (9, 17);
    const auto before = bank();

    instruments.selectOrnament (9);
    clipboard::pasteOrnament (processor.getBank());

    auto expected = before;
    expected.ornaments[9].name = before.ornaments[4].name;
    expected.ornaments[9].offsets = before.ornaments[4].offsets;
    EXPECT_EQ (bank(), expected) << expected.firstDifference (bank());
    EXPECT_EQ (instruments.tables().ornamentLoopStart[9].get(), 3);
    EXPECT_EQ (instruments.tables().ornamentLoopEnd[9].get(), 17);
}

TEST_F (ClipboardTest, OrnamentZeroNeitherCopiesNorPastes)
{
    auto& instruments = processor.getBank();
    instruments.selectOrnament (0);
    HostNotifications notifications (processor);

    // Known clipboard text, which must still be there after the attempted copy.
    juce::SystemClipboard::copyTextToClipboard ("left alone");
    clipboard::copyOrnament (processor.getBank());
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "left alone");

    // A valid ornament text on the clipboard is not read while ornament 0 is current.
    juce::SystemClipboard::copyTextToClipboard (documents::ornamentClipboardDocument (instruments, 5));
    const auto before = bank();
    clipboard::pasteOrnament (processor.getBank());

    EXPECT_EQ (bank(), before);
    EXPECT_EQ (notifications.count, 0);
}

TEST_F (ClipboardTest, CrossedKindsAndNonDocumentsChangeNothing)
{
    auto& instruments = processor.getBank();
    instruments.selectSample (3);
    instruments.selectOrnament (6);

    const struct
    {
        const char* description;
        juce::String clipboardText;
        // A pointer to a paste function, so one loop covers both paste kinds.
        void (*paste) (InstrumentBank&);
    } cases[] = {
        { "sample text pasted as ornament", documents::sampleDocument (instruments, 1), clipboard::pasteOrnament },
        { "ornament text pasted as sample", documents::ornamentClipboardDocument (instruments, 1), clipboard::pasteSample },
        { "bank text pasted as sample", documents::bankDocument (instruments), clipboard::pasteSample },
        { "plain words", "hello", clipboard::pasteSample },
        { "empty clipboard", {}, clipboard::pasteOrnament },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        juce::SystemClipboard::copyTextToClipboard (c.clipboardText);
        HostNotifications notifications (processor);
        const auto before = bank();
        const auto changesBefore = processor.getBank().changeCount();

        c.paste (processor.getBank());

        EXPECT_EQ (bank(), before);
        EXPECT_EQ (notifications.count, 0);
        EXPECT_EQ (processor.getBank().changeCount(), changesBefore);
    }
}

TEST_F (ClipboardTest, PastedSampleWithShortEnvelopeChangesNameAndLoopAndIsAnnounced)
{
    auto& instruments = processor.getBank();
    instruments.selectSample (0);
    // Ten envelope values and loop points 1 to 4.
    juce::SystemClipboard::copyTextToClipboard (
        R"({"type": "Brindle_Sample", "sample": {"name": "Short", "envData": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "loopStart": 1, "loopEnd": 4}})");
    HostNotifications notifications (processor);
    const auto before = bank();

    clipboard::pasteSample (processor.getBank());

    // The expected bank differs from before only in its name and loop points, so the ten envData
    // values must not show as a change in the snapshot.
    auto expected = before;
    expected.samples[0].name = "Short";
    expected.samples[0].loopStart = 1;
    expected.samples[0].loopEnd = 4;
    EXPECT_EQ (bank(), expected);
    EXPECT_EQ (notifications.count, 1);
}
} // namespace
