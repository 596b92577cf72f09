/*
 * Drives the processor's file commands end to end: a scripted chooser stands in for the file
 * dialog, saved files are read back with the document readers, and loads are compared slot by slot
 * with a second processor whose bank supplied the documents. The host notification and the bank's
 * change count move only when the message loop runs, so tests call deliverMessages before checking
 * them. Chooser commands record their request and act only when choose answers it, and the slot
 * they use is the one current at that moment.
 */
#include "Data/FileCommands.h"
#include "Data/InstrumentDocuments.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/ProcessorTestHelpers.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

using datatest::BankSnapshot;

namespace
{
void deliverMessages()
{
    // Gives queued messages up to 30 milliseconds on the message thread to be handled before the
    // checks that follow.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

using test_support::HostNotifications;

// Plays the user's part in the chooser: records what was asked and answers later.
struct ScriptedChooser
{
    // The launcher lambda keeps this object's address, so the chooser must stay alive while the
    // commands may still launch; each launch replaces the last request and completion.
    explicit ScriptedChooser (FileCommands& commands)
    {
        commands.setChooserLauncher ([this] (const FileCommands::ChooserRequest& r, FileCommands::Completion c) {
            request = r;
            completion = std::move (c);
        });
    }

    // Answers the last request; an empty File stands for a cancelled dialog.
    void choose (const juce::File& file)
    {
        ASSERT_TRUE (completion != nullptr);
        // Cleared before the call, since a moved-from std::function need not be empty; a second
        // choose without a new launch then fails the ASSERT.
        auto pending = std::move (completion);
        completion = nullptr;
        pending (file);
    }

    FileCommands::ChooserRequest request;
    FileCommands::Completion completion;
};

struct FileCommandsTest : ::testing::Test
{
    FileCommandsTest()
    {
        // Different seeds for the two processors, so a document taken from source can be told
        // apart from processor's own contents once loaded.
        datatest::patterned (21).applyTo (source.getBank());
        datatest::patterned (22).applyTo (processor.getBank());
    }

    juce::File fileWith (const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.file (name);
        file.replaceWithText (text);
        return file;
    }

    datatest::TemporaryFolder folder;
    BrindleAudioProcessor source, processor;
};

TEST_F (FileCommandsTest, CommandsAskTheChooserWithTheirTitlesAndPatterns)
{
    ScriptedChooser chooser (processor.getFileCommands());
    auto& commands = processor.getFileCommands();

    // Pointers to member functions let one loop run every command on the same FileCommands.
    const struct
    {
        void (FileCommands::*command)();
        const char* title;
        const char* pattern;
        bool saving;
    } cases[] = {
        { &FileCommands::saveSampleFile, "Save Sample", "*.brsmp", true },
        { &FileCommands::loadSampleFile, "Load Sample", "*.brsmp", false },
        { &FileCommands::saveOrnamentFile, "Save Ornament", "*.brorn", true },
        { &FileCommands::loadOrnamentFile, "Load Ornament", "*.brorn", false },
        { &FileCommands::saveAllFile, "Save All", "*.brall", true },
        { &FileCommands::loadAllFile, "Load All", "*.brall", false },
    };

    for (const auto& c : cases)
    {
        (commands.*c.command)();
        EXPECT_EQ (chooser.request.title, c.title);
        EXPECT_EQ (chooser.request.pattern, c.pattern);
        EXPECT_EQ (chooser.request.saving, c.saving);
        // Each request is cancelled before the next command, and the folder check after the loop
        // shows no cancelled save wrote a file.
        chooser.choose ({});   // cancelled
    }

    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (FileCommandsTest, SaveForcesTheExtensionAndWritesCrLfWithoutBom)
{
    ScriptedChooser chooser (processor.getFileCommands());
    processor.getBank().currentSample = 4;

    processor.getFileCommands().saveSampleFile();
    // The chosen ".txt" ending is replaced by the sample extension, and nothing is left under the
    // chosen name.
    chooser.choose (folder.file ("voice.txt"));

    const auto written = folder.file ("voice.brsmp");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (folder.file ("voice.txt").exists());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (written.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    // At least four bytes, so the three read next exist.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_FALSE (data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) << "byte-order mark written";

    const auto text = bytes.toString();
    EXPECT_TRUE (datatest::hasOnlyCrLfLineBreaks (text));

    // The file is the sample document of the sample that was current.
    InstrumentBank check;
    // Read into slot 0 of a fresh bank and compared with slot 4, the sample current when the save
    // ran.
    ASSERT_TRUE (documents::readSampleDocument (check, text, 0));
    EXPECT_EQ (BankSnapshot::of (check).samples[0], BankSnapshot::of (processor.getBank()).samples[4]);
}

TEST_F (FileCommandsTest, SaveWritesTheBankAsItWasAtTheClick)
{
    ScriptedChooser chooser (processor.getFileCommands());
    const auto atClick = BankSnapshot::of (processor.getBank());

    processor.getFileCommands().saveAllFile();
    // Changes after the command but before the choice must not reach the file; only samples are
    // compared.
    datatest::patterned (23).applyTo (processor.getBank());   // edits while the dialog is open
    // The chosen name has no extension, so ".brall" is added.
    chooser.choose (folder.file ("bank"));

    InstrumentBank check;
    ASSERT_TRUE (documents::readBankDocument (check, folder.file ("bank.brall").loadFileAsString()));
    EXPECT_EQ (BankSnapshot::of (check).samples, atClick.samples);
}

TEST_F (FileCommandsTest, SaveReplacesAnExistingFileAndSkipsMissingFolders)
{
    // Existing content longer than the new text, so an overwrite that kept the old length would
    // leave a tail behind.
    const auto existing = fileWith ("old.brall", "previous content that is longer than nothing at all");

    EXPECT_TRUE (FileCommands::writeDocument (existing, ".brall", "new"));
    EXPECT_EQ (existing.loadFileAsString(), "new");

    // A file in a folder that does not exist is refused and the folder is not created; an empty
    // File is refused too.
    EXPECT_FALSE (FileCommands::writeDocument (folder.file ("missing").getChildFile ("x.brall"), ".brall", "text"));
    EXPECT_FALSE (folder.file ("missing").exists());
    EXPECT_FALSE (FileCommands::writeDocument ({}, ".brall", "text"));
}

TEST_F (FileCommandsTest, LoadSampleChangesOnlyTheCurrentSampleAndTellsTheHost)
{
    const auto file = fileWith ("lead.brsmp", documents::sampleDocument (source.getBank(), 2));
    processor.getBank().currentSample = 5;
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_TRUE (processor.getFileCommands().loadSampleFrom (file));
    // The host hears of the load only when the message loop runs.
    EXPECT_EQ (notifications.count, 0) << "told before the message is delivered";
    deliverMessages();

    auto expected = before;
    // Only the current sample, slot 5, takes the loaded sample; source's slot 2 is where the
    // document came from.
    expected.samples[5] = BankSnapshot::of (source.getBank()).samples[2];
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), expected);
    EXPECT_EQ (notifications.count, 1);
}

TEST_F (FileCommandsTest, LoadOrnamentWritesOrnamentZeroWhenItIsCurrent)
{
    const auto file = fileWith ("arp.brorn", documents::ornamentFileDocument (source.getBank(), 6));
    // Ornament 0, which bank loads never replace, is written when it is the current ornament.
    processor.getBank().currentOrnament = 0;
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_TRUE (processor.getFileCommands().loadOrnamentFrom (file));
    deliverMessages();

    auto expected = before;
    expected.ornaments[0] = BankSnapshot::of (source.getBank()).ornaments[6];
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), expected);
    EXPECT_EQ (notifications.count, 1);
}

TEST_F (FileCommandsTest, LoadAllReplacesSamplesAndOrnamentsOneToSixteen)
{
    const auto file = fileWith ("set.brall", documents::bankDocument (source.getBank()));
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_TRUE (processor.getFileCommands().loadAllFrom (file));
    deliverMessages();

    auto expected = BankSnapshot::of (source.getBank());
    // The bank document carries no ornament 0, so the processor keeps its own.
    expected.ornaments[0] = before.ornaments[0];
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), expected);
    EXPECT_EQ (notifications.count, 1);
}

// A file of another kind changes nothing; only the sample loader still tells the host.
TEST_F (FileCommandsTest, FileOfAnotherKindIsRefused)
{
    const auto ornamentText = documents::ornamentFileDocument (source.getBank(), 3);
    const auto sampleText = documents::sampleDocument (source.getBank(), 3);

    const struct
    {
        const char* description;
        bool (FileCommands::*load) (const juce::File&);
        juce::String text;
        int expectedNotifications;
    } cases[] = {
        { "ornament text in a .brsmp", &FileCommands::loadSampleFrom, ornamentText, 1 },
        { "sample text in a .brorn", &FileCommands::loadOrnamentFrom, sampleText, 0 },
        { "sample text in a .brall", &FileCommands::loadAllFrom, sampleText, 0 },
        { "empty .brsmp", &FileCommands::loadSampleFrom, {}, 1 },
        { "truncated .brall", &FileCommands::loadAllFrom, documents::bankDocument (source.getBank()).dropLastCharacters (9), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Every text goes into a file named ".brsmp", so refusal rests on the content, not the
        // extension.
        const auto file = fileWith ("other.brsmp", c.text);
        HostNotifications notifications (processor);
        const auto before = BankSnapshot::of (processor.getBank());

        EXPECT_FALSE ((processor.getFileCommands().*c.load) (file));
        deliverMessages();

        EXPECT_EQ (BankSnapshot::of (processor.getBank()), before);
        // The sample loader tells the host even when it refuses; the others only on acceptance.
        EXPECT_EQ (notifications.count, c.expectedNotifications);
    }
}

TEST_F (FileCommandsTest, MalformedUtf8IsRefusedAndByteOrderMarkIsSkipped)
{
    const auto document = documents::bankDocument (source.getBank());
    const auto before = BankSnapshot::of (processor.getBank());

    const auto malformed = folder.file ("bad.brall");
    {
        // A name starting with a lead byte that lacks its continuation, in a document that is
        // otherwise whole.
        std::string bytes (document.toRawUTF8());
        // The bytes go right after the first name's opening quote, so the rest of the document
        // stays as written.
        const std::string nameStart = "\"name\": \"";
        const auto name = bytes.find (nameStart);
        ASSERT_NE (name, std::string::npos);
        bytes.insert (name + nameStart.size(), "\xc3" "A");
        malformed.replaceWithData (bytes.data(), bytes.size());
    }

    // Refused without touching any slot: the bank equals its snapshot even before messages are
    // delivered.
    EXPECT_FALSE (processor.getFileCommands().loadAllFrom (malformed));
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), before);

    const auto withMark = folder.file ("marked.brall");
    {
        juce::MemoryBlock bytes ("\xef\xbb\xbf", 3);   // UTF-8 byte-order mark first
        bytes.append (document.toRawUTF8(), document.getNumBytesAsUTF8());
        withMark.replaceWithData (bytes.getData(), bytes.getSize());
    }
    EXPECT_TRUE (processor.getFileCommands().loadAllFrom (withMark));
    // Delivered here, so the accepted load's message is handled while this processor still exists.
    deliverMessages();
}

TEST_F (FileCommandsTest, MissingFileOrFolderLoadsNothingAndTellsNobody)
{
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_FALSE (processor.getFileCommands().loadSampleFrom (folder.file ("absent.brsmp")));
    EXPECT_FALSE (processor.getFileCommands().loadSampleFrom (folder.get()));
    // An empty File is a third failure path besides a missing file and a folder.
    EXPECT_FALSE (processor.getFileCommands().loadAllFrom ({}));
    deliverMessages();

    EXPECT_EQ (BankSnapshot::of (processor.getBank()), before);
    EXPECT_EQ (notifications.count, 0);
}

// An open window repaints when the bank's change count moves. A load moves it once, when its
// message arrives, exactly when it tells the host: always for the sample loader, only on
// acceptance for the others.
TEST_F (FileCommandsTest, LoadCountsOneBankChangeWhenItTellsTheHost)
{
    // The refused bank's text holds the escape \q, which JSON does not define; the refused sample
    // still counts one change because the sample loader announces every load.
    const struct
    {
        const char* description;
        bool (FileCommands::*load) (const juce::File&);
        juce::String text;
        int changes;
    } cases[] = {
        { "sample", &FileCommands::loadSampleFrom, documents::sampleDocument (source.getBank(), 1), 1 },
        { "refused sample, still announced", &FileCommands::loadSampleFrom, "not a document", 1 },
        { "ornament", &FileCommands::loadOrnamentFrom, documents::ornamentFileDocument (source.getBank(), 2), 1 },
        { "refused ornament", &FileCommands::loadOrnamentFrom, documents::sampleDocument (source.getBank(), 2), 0 },
        { "bank", &FileCommands::loadAllFrom, documents::bankDocument (source.getBank()), 1 },
        { "refused bank", &FileCommands::loadAllFrom, "{\"type\": \"Brindle_All\\q\"}", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // The ".txt" name shows each loader reads the file it is given, whatever its extension.
        const auto file = fileWith ("document.txt", c.text);
        HostNotifications notifications (processor);
        const auto before = processor.getBank().changeCount();

        (processor.getFileCommands().*c.load) (file);
        // Nothing is counted until the message is delivered.
        EXPECT_EQ (processor.getBank().changeCount(), before) << "counted before the message is delivered";
        deliverMessages();

        EXPECT_EQ (static_cast<int> (processor.getBank().changeCount() - before), c.changes);
        EXPECT_EQ (notifications.count, c.changes);
    }
}

// The host may destroy the instance while the change message waits in the queue. Run under
// the sanitizer build to see a use after free; here it must at least not crash.
TEST_F (FileCommandsTest, PendingMessageOutlivesItsProcessorHarmlessly)
{
    const auto file = fileWith ("lead.brsmp", documents::sampleDocument (source.getBank(), 1));
    // A processor of its own, not the fixture's, so it can be destroyed while the load's message
    // is still queued.
    auto doomed = std::make_unique<BrindleAudioProcessor>();

    EXPECT_TRUE (doomed->getFileCommands().loadSampleFrom (file));
    doomed.reset();

    // The queued message is handled after its processor is gone.
    deliverMessages();
}

TEST_F (FileCommandsTest, LoadThroughTheChooserUsesTheSlotCurrentWhenTheFileIsChosen)
{
    ScriptedChooser chooser (processor.getFileCommands());
    const auto file = fileWith ("lead.brsmp", documents::sampleDocument (source.getBank(), 2));

    processor.getBank().currentSample = 1;
    processor.getFileCommands().loadSampleFile();
    // The current slot changes between launching the chooser and choosing, so the load goes to
    // slot 8, current at the choice.
    processor.getBank().currentSample = 8;
    chooser.choose (file);

    EXPECT_EQ (BankSnapshot::of (processor.getBank()).samples[8], BankSnapshot::of (source.getBank()).samples[2]);
    // Slot 1, current when the command ran, keeps the contents the fixture gave it with seed 22.
    EXPECT_EQ (BankSnapshot::of (processor.getBank()).samples[1], datatest::patterned (22).samples[1]);
}
} // namespace
