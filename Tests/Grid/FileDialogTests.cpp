// The toolbar's file set as the musician meets it: the chooser each command opens (played by
// the test), what a chosen file does, and the folder each kind of file was last chosen in.

#include "Documents/InstrumentDocuments.h"
#include "Grid/FileDialogs.h"
#include "Editor/ProcessorGridModel.h"
#include "Grid/TrackerGrid.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using datatest::BankSnapshot;

namespace
{
// Runs the message loop for up to 30 ms, so anything the preceding commands posted to the message
// thread is handled before the test goes on or ends.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// Plays the user's part in the chooser: records what was asked and answers later.
struct ScriptedChooser
{
    // Replaces the real chooser launcher. Each command then only stores its request and
    // completion, and nothing more happens until the test calls choose.
    explicit ScriptedChooser (FileDialogs& dialogs)
    {
        dialogs.setChooserLauncher ([this] (const FileDialogs::ChooserRequest& r, FileDialogs::Completion c) {
            request = r;
            completion = std::move (c);
        });
    }

    // Moves the completion out and clears it before calling it, so a completion that opens another
    // chooser stores its own completion without having it overwritten. Passing an empty File plays
    // a cancel.
    void choose (const juce::File& file)
    {
        // ASSERT_TRUE in a void function returns early, so choosing without an open chooser fails
        // the test instead of calling a null completion.
        ASSERT_TRUE (completion != nullptr);
        auto pending = std::move (completion);
        completion = nullptr;
        pending (file);
    }

    // Keeps the last request even after choose, so tests can read the title, pattern, save flag or
    // start folder after answering.
    FileDialogs::ChooserRequest request;
    FileDialogs::Completion completion;
};

struct FileDialogsTest : ::testing::Test
{
    FileDialogsTest()
    {
        // The two processors get different patterned banks (21 and 22), so a loaded sample can be
        // told apart from the one it replaced.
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
    // Declared after processor, so it is constructed after the bank, the bank loads and the folder
    // memory it binds to. These dialogs act on processor; source only provides documents to load.
    FileDialogs dialogs { processor.getBank(), processor.getBankLoads(), processor.fileDialogFolders };
};

// Each command's request is checked against its title, file pattern and save flag. Every load also
// accepts the tracker formats, and Load All also accepts .pt3, .txt and .vt2.
TEST_F (FileDialogsTest, CommandsAskTheChooserWithTheirTitlesAndPatterns)
{
    ScriptedChooser chooser (dialogs);
    auto& commands = dialogs;

    const struct
    {
        // A pointer to a member function, so one loop can drive all six commands.
        void (FileDialogs::*command)();
        const char* title;
        const char* pattern;
        bool saving;
    } cases[] = {
        { &FileDialogs::saveSampleFile, "Save Sample", "*.brsmp", true },
        { &FileDialogs::loadSampleFile, "Load Sample", "*.brsmp;*.vts", false },
        { &FileDialogs::saveOrnamentFile, "Save Ornament", "*.brorn", true },
        { &FileDialogs::loadOrnamentFile, "Load Ornament", "*.brorn;*.vto", false },
        { &FileDialogs::saveAllFile, "Save All", "*.brall", true },
        { &FileDialogs::loadAllFile, "Load All", "*.brall;*.pt3;*.txt;*.vt2", false },
    };

    for (const auto& c : cases)
    {
        (commands.*c.command)();
        EXPECT_EQ (chooser.request.title, c.title);
        EXPECT_EQ (chooser.request.pattern, c.pattern);
        EXPECT_EQ (chooser.request.saving, c.saving);
        chooser.choose ({});   // cancelled
    }

    // Cancelled commands, loads or saves, leave the folder empty.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}


// The chosen name voice.txt is saved as voice.brsmp, and no voice.txt is created.
TEST_F (FileDialogsTest, SaveForcesTheExtensionAndWritesCrLfWithoutBom)
{
    ScriptedChooser chooser (dialogs);
    processor.getBank().selectSample (4);

    dialogs.saveSampleFile();
    chooser.choose (folder.file ("voice.txt"));

    const auto written = folder.file ("voice.brsmp");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (folder.file ("voice.txt").exists());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (written.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    // Guarantees three bytes before data[0..2] are read for the UTF-8 byte-order mark EF BB BF.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_FALSE (data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) << "byte-order mark written";

    const auto text = bytes.toString();
    EXPECT_TRUE (datatest::hasOnlyCrLfLineBreaks (text));

    // The file is the sample document of the sample that was current.
    InstrumentBank check;
    // The written text is read into slot 0 of a fresh bank and must match sample 4, the one
    // selected when the save ran.
    ASSERT_TRUE (documents::readSampleDocument (check, text, 0));
    EXPECT_EQ (BankSnapshot::of (check).samples[0], BankSnapshot::of (processor.getBank()).samples[4]);
}


// Save All writes the bank as it was when the command ran: patterned (23), applied while the
// chooser is open, is not saved. The name bank also gets .brall added.
TEST_F (FileDialogsTest, SaveWritesTheBankAsItWasAtTheClick)
{
    ScriptedChooser chooser (dialogs);
    const auto atClick = BankSnapshot::of (processor.getBank());

    dialogs.saveAllFile();
    datatest::patterned (23).applyTo (processor.getBank());   // edits while the dialog is open
    chooser.choose (folder.file ("bank"));

    InstrumentBank check;
    ASSERT_TRUE (documents::readBankDocument (check, folder.file ("bank.brall").loadFileAsString()));
    EXPECT_EQ (BankSnapshot::of (check).samples, atClick.samples);
}


// The load goes into the slot selected when the file is chosen (8), not the one selected at the
// click (1). Slot 1 keeps patterned (22).
TEST_F (FileDialogsTest, LoadThroughTheChooserUsesTheSlotCurrentWhenTheFileIsChosen)
{
    ScriptedChooser chooser (dialogs);
    const auto file = fileWith ("lead.brsmp", documents::sampleDocument (source.getBank(), 2));

    processor.getBank().selectSample (1);
    dialogs.loadSampleFile();
    processor.getBank().selectSample (8);
    chooser.choose (file);

    EXPECT_EQ (BankSnapshot::of (processor.getBank()).samples[8], BankSnapshot::of (source.getBank()).samples[2]);
    EXPECT_EQ (BankSnapshot::of (processor.getBank()).samples[1], datatest::patterned (22).samples[1]);
}


// Through the chooser: a cancelled dialog refuses nothing; a chosen file that is refused is
// noticed like any other.
TEST_F (FileDialogsTest, ChooserCancelIsNoRefusalButARefusedChoiceIs)
{
    ScriptedChooser chooser (dialogs);
    auto& commands = dialogs;

    // Cancelling each load command raises no notice: the serial stays 0 and the text stays empty.
    for (auto command : { &FileDialogs::loadSampleFile, &FileDialogs::loadOrnamentFile, &FileDialogs::loadAllFile })
    {
        (commands.*command)();
        chooser.choose ({});
    }
    EXPECT_EQ (processor.getBankLoads().lastNotice().serial, 0u);
    EXPECT_EQ (processor.getBankLoads().lastNotice().text, juce::String());

    commands.loadAllFile();
    // Load All given a sample document refuses it. The notice serial becomes 1 and the text names
    // the command.
    chooser.choose (fileWith ("sample.brall", documents::sampleDocument (source.getBank(), 1)));
    EXPECT_EQ (processor.getBankLoads().lastNotice().serial, 1u);
    EXPECT_EQ (processor.getBankLoads().lastNotice().text, "Load All refused: not a Brindle bank file");
    // Drains messages posted by the refusal before the fixture is destroyed.
    deliverMessages();
}


// A save that cannot be written becomes the notice a refused load would, named after its
// command; a cancelled save is no refusal.
TEST_F (FileDialogsTest, ASaveThatCannotBeWrittenIsNoticedButACancelledOneIsNot)
{
    ScriptedChooser chooser (dialogs);
    auto& commands = dialogs;

    for (auto command : { &FileDialogs::saveSampleFile, &FileDialogs::saveOrnamentFile, &FileDialogs::saveAllFile })
    {
        (commands.*command)();
        chooser.choose ({});
    }
    EXPECT_EQ (processor.getBankLoads().lastNotice().serial, 0u);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Directories named taken.brorn and taken.brall make the forced-extension targets of taken and
    // taken.txt folders, so those saves hit "path is a folder". gone/lead has a missing parent
    // folder.
    ASSERT_TRUE (folder.file ("taken.brorn").createDirectory() && folder.file ("taken.brall").createDirectory());
    const auto bankBefore = BankSnapshot::of (processor.getBank());

    const struct
    {
        void (FileDialogs::*command)();
        juce::File chosen;
        const char* notice;
        const char* reason;
    } cases[] = {
        { &FileDialogs::saveSampleFile, folder.file ("gone/lead"), "Save refused: folder no longer exists", "folder no longer exists" },
        { &FileDialogs::saveOrnamentFile, folder.file ("taken"), "Save refused: path is a folder", "path is a folder" },
        { &FileDialogs::saveAllFile, folder.file ("taken.txt"), "Save All refused: path is a folder", "path is a folder" },
    };

    // Each refused save raises the notice serial by exactly one, so the cases expect 1, 2, 3 in
    // turn.
    std::uint32_t serial = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notice);
        (commands.*c.command)();
        chooser.choose (c.chosen);

        const auto notice = processor.getBankLoads().lastNotice();
        EXPECT_EQ (notice.serial, ++serial);
        EXPECT_EQ (notice.text, c.notice);
        EXPECT_EQ (notice.reason, c.reason);
        EXPECT_TRUE (notice.refused);
    }

    // A failed save leaves the bank as it was and creates no file: only the two prepared
    // directories exist.
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), bankBefore);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}


// Points HOME at another folder for as long as it lives; the platform's home and documents
// folders follow it.
class ScopedHome
{
public:
    // Saves any previous HOME before overwriting it. setenv and unsetenv are POSIX calls, so this
    // helper only builds on POSIX platforms.
    explicit ScopedHome (const juce::File& home)
    {
        if (const auto* old = std::getenv ("HOME"))
            previous = old;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        // Restores the old value, or unsets HOME if there was none, so later tests see the
        // environment they started with.
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }

private:
    std::optional<std::string> previous;
};

// chooseStartFolder prefers the remembered folder while it is still a directory, then Documents if
// it is a directory, then home. A deleted remembered folder or a remembered file counts as nothing
// remembered.
TEST (FileDialogsStartFolder, RememberedFolderThenDocumentsThenHome)
{
    datatest::TemporaryFolder root;
    const auto home = root.file ("home"), documentsFolder = root.file ("home/Documents"), used = root.file ("used");
    const auto deleted = root.file ("deleted"), plainFile = root.file ("plain.brsmp");
    ASSERT_TRUE (home.createDirectory() && used.createDirectory() && plainFile.replaceWithText ("x"));

    const struct
    {
        const char* description;
        bool documentsExists;
        juce::File remembered, expected;
    } cases[] = {
        { "nothing remembered, no Documents", false, {}, home },
        { "nothing remembered", true, {}, documentsFolder },
        { "remembered", true, used, used },
        { "remembered, no Documents", false, used, used },
        { "remembered folder deleted since", true, deleted, documentsFolder },
        { "remembered folder deleted, no Documents", false, deleted, home },
        { "a file remembered", true, plainFile, documentsFolder },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Each case creates or removes Documents first, because the cases share one root and
        // expect different states.
        ASSERT_TRUE (c.documentsExists ? documentsFolder.createDirectory().wasOk() : documentsFolder.deleteRecursively());
        EXPECT_EQ (FileDialogs::chooseStartFolder (c.remembered, documentsFolder, home).getFullPathName(),
                   c.expected.getFullPathName());
    }

    // A file where the documents folder would be is no folder to start in.
    ASSERT_TRUE (documentsFolder.deleteRecursively() && documentsFolder.replaceWithText ("not a folder"));
    // With a plain file at the Documents path, the start falls back to home.
    EXPECT_EQ (FileDialogs::chooseStartFolder ({}, documentsFolder, home).getFullPathName(), home.getFullPathName());
}

// The commands ask the chooser to start where files are: home while it has no Documents
// folder (a Save All typed there once landed beside the missing folder), then Documents, then
// the folder last used for that kind of file, which each kind remembers on its own.
TEST_F (FileDialogsTest, ChooserStartsInTheFolderLastUsedForThatKind)
{
    // HOME is pointed at a temporary folder, and Documents is left missing at first, so the first
    // start folder must be home itself.
    const auto home = folder.file ("home");
    const auto documentsFolder = home.getChildFile ("Documents");
    const auto sampleFolder = folder.file ("samples"), bankFolder = folder.file ("banks");
    ASSERT_TRUE (home.createDirectory() && sampleFolder.createDirectory() && bankFolder.createDirectory());
    const ScopedHome scopedHome (home);

    ScriptedChooser chooser (dialogs);
    auto& commands = dialogs;

    // Runs a command, reads where its chooser would start, then cancels. A cancel remembers
    // nothing, so these checks do not change the folders they read.
    const auto startOf = [&] (void (FileDialogs::*command)()) {
        (commands.*command)();
        const auto start = chooser.request.startFolder.getFullPathName();
        chooser.choose ({});   // cancelled: remembers nothing
        return start;
    };

    EXPECT_EQ (startOf (&FileDialogs::saveAllFile), home.getFullPathName());
    ASSERT_TRUE (documentsFolder.createDirectory());
    EXPECT_EQ (startOf (&FileDialogs::saveAllFile), documentsFolder.getFullPathName());

    // Loading from samples/ and saving a bank into banks/ set the folders for their kinds. Sample
    // load and sample save share one folder, while ornaments, never used, still start in
    // Documents.
    commands.loadSampleFile();
    chooser.choose (fileWith ("samples/lead.brsmp", documents::sampleDocument (source.getBank(), 1)));
    commands.saveAllFile();
    chooser.choose (bankFolder.getChildFile ("song"));
    deliverMessages();

    EXPECT_EQ (startOf (&FileDialogs::loadSampleFile), sampleFolder.getFullPathName());
    EXPECT_EQ (startOf (&FileDialogs::saveSampleFile), sampleFolder.getFullPathName());
    EXPECT_EQ (startOf (&FileDialogs::loadOrnamentFile), documentsFolder.getFullPathName());
    EXPECT_EQ (startOf (&FileDialogs::saveOrnamentFile), documentsFolder.getFullPathName());
    EXPECT_EQ (startOf (&FileDialogs::loadAllFile), bankFolder.getFullPathName());
    EXPECT_TRUE (bankFolder.getChildFile ("song.brall").existsAsFile());

    // Once the sample folder is deleted, sample commands fall back to Documents. The bank folder,
    // remembered separately, is unaffected.
    ASSERT_TRUE (sampleFolder.deleteRecursively());
    EXPECT_EQ (startOf (&FileDialogs::loadSampleFile), documentsFolder.getFullPathName());
    EXPECT_EQ (startOf (&FileDialogs::loadAllFile), bankFolder.getFullPathName());

    // The folders belong to the plug-in instance: a window opened later starts where this one left.
    TrackerGrid reopened { gridModelOf (processor) };
    ScriptedChooser reopenedChooser (reopened.getFileDialogs());
    reopened.getFileDialogs().saveAllFile();
    EXPECT_EQ (reopenedChooser.request.startFolder.getFullPathName(), bankFolder.getFullPathName());
    reopenedChooser.choose ({});
}
} // namespace
