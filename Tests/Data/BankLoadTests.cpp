/*
 * Runs the three BankLoads loaders (sample, ornament, whole bank) against real files in a
 * temporary folder and checks what each does to the processor's bank, to its undo history and to
 * the host. Each test writes a document made from `source`, takes a BankSnapshot of `processor`,
 * calls a loader, then runs the message loop with deliverMessages before comparing. Only after
 * that run may the bank's change count and the HostNotifications count move. Refused loads are
 * checked through their reason text and through `lastNotice()`, whose serial goes up by one for
 * each refusal.
 */
#include "Documents/DocumentFile.h"
#include "Documents/InstrumentDocuments.h"
#include "Import/BankLoads.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/ProcessorTestHelpers.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

using datatest::BankSnapshot;

namespace
{
// Runs the message loop for 30 ms so that the message a load posts is delivered. Several tests
// check a count both before and after this call.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

using test_support::HostNotifications;

// Two processors: `source` only supplies document text, and `processor` receives every load.
struct BankLoadsTest : ::testing::Test
{
    // The two banks get different patterns, so a document from `source` shows up as a change in
    // `processor`. AcceptedLoadLeavesTheLastRefusal relies on this with its EXPECT_NE.
    BankLoadsTest()
    {
        datatest::patterned (21).applyTo (source.getBank());
        datatest::patterned (22).applyTo (processor.getBank());
    }

    // Writes the text into a named file in the temporary folder and returns that file. The write's
    // result is not checked.
    juce::File fileWith (const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.file (name);
        file.replaceWithText (text);
        return file;
    }

    // Writes raw bytes, for inputs a juce::String cannot hold, such as a lone lead byte or UTF-16.
    // The `create()` for empty bytes makes a zero-length file exist, so the reader reports "empty
    // file" rather than "cannot be read".
    juce::File fileWithBytes (const juce::String& name, const std::string& bytes) const
    {
        // The framework deletes a file replaced with no data: an empty one is created instead.
        const auto file = folder.file (name);
        file.replaceWithData (bytes.data(), bytes.size());

        if (bytes.empty())
            file.create();

        return file;
    }

    datatest::TemporaryFolder folder;
    BrindleAudioProcessor source, processor;
};

// The old file is longer than "new", so the contents check also shows that no old bytes are left
// past the new end. A missing folder is not created, and an empty File writes nothing.
TEST_F (BankLoadsTest, SaveReplacesAnExistingFileAndSkipsMissingFolders)
{
    const auto existing = fileWith ("old.brall", "previous content that is longer than nothing at all");

    EXPECT_TRUE (documents::writeDocumentFile (existing, ".brall", "new").written());
    EXPECT_EQ (existing.loadFileAsString(), "new");

    EXPECT_FALSE (documents::writeDocumentFile (folder.file ("missing").getChildFile ("x.brall"), ".brall", "text").written());
    EXPECT_FALSE (folder.file ("missing").exists());
    EXPECT_FALSE (documents::writeDocumentFile ({}, ".brall", "text").written());
}

// Sample 2 of `source` lands in the current sample, 5. Every other sample and every ornament must
// match the snapshot taken before.
TEST_F (BankLoadsTest, LoadSampleChangesOnlyTheCurrentSampleAndTellsTheHost)
{
    const auto file = fileWith ("lead.brsmp", documents::sampleDocument (source.getBank(), 2));
    processor.getBank().selectSample (5);
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_TRUE (processor.getBankLoads().loadSampleFrom (file).accepted());
    EXPECT_EQ (notifications.count, 0) << "told before the message is delivered";
    deliverMessages();

    auto expected = before;
    expected.samples[5] = BankSnapshot::of (source.getBank()).samples[2];
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), expected);
    EXPECT_EQ (notifications.count, 1);
}

// With ornament 0 current, source ornament 6 is written into slot 0, and nothing else changes.
TEST_F (BankLoadsTest, LoadOrnamentWritesOrnamentZeroWhenItIsCurrent)
{
    const auto file = fileWith ("arp.brorn", documents::ornamentFileDocument (source.getBank(), 6));
    processor.getBank().selectOrnament (0);
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_TRUE (processor.getBankLoads().loadOrnamentFrom (file).accepted());
    deliverMessages();

    auto expected = before;
    expected.ornaments[0] = BankSnapshot::of (source.getBank()).ornaments[6];
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), expected);
    EXPECT_EQ (notifications.count, 1);
}

// The expected bank is the source's whole bank, except that ornament 0 keeps the value `processor`
// had before the load.
TEST_F (BankLoadsTest, LoadAllReplacesSamplesAndOrnamentsOneToSixteen)
{
    const auto file = fileWith ("set.brall", documents::bankDocument (source.getBank()));
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_TRUE (processor.getBankLoads().loadAllFrom (file).accepted());
    deliverMessages();

    auto expected = BankSnapshot::of (source.getBank());
    expected.ornaments[0] = before.ornaments[0];
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), expected);
    EXPECT_EQ (notifications.count, 1);
}

// A file of another kind changes nothing; only the sample loader still tells the host.
TEST_F (BankLoadsTest, FileOfAnotherKindIsRefused)
{
    // Each kind's text is used as the wrong kind in the cases below.
    const auto ornamentText = documents::ornamentFileDocument (source.getBank(), 3);
    const auto sampleText = documents::sampleDocument (source.getBank(), 3);

    const struct
    {
        const char* description;
        // A pointer to a member function, so that one loop can drive all three loaders.
        BankLoads::LoadOutcome (BankLoads::*load) (const juce::File&);
        juce::String text;
        // Is 1 only for the sample loader, which tells the host even when it refuses a file.
        int expectedNotifications;
    } cases[] = {
        { "ornament text in a .brsmp", &BankLoads::loadSampleFrom, ornamentText, 1 },
        { "sample text in a .brorn", &BankLoads::loadOrnamentFrom, sampleText, 0 },
        { "sample text in a .brall", &BankLoads::loadAllFrom, sampleText, 0 },
        { "empty .brsmp", &BankLoads::loadSampleFrom, {}, 1 },
        { "truncated .brall", &BankLoads::loadAllFrom, documents::bankDocument (source.getBank()).dropLastCharacters (9), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Every case reuses "other.brsmp", whatever its loader, so each case overwrites the
        // previous file. The loaders are not expected to reject a file by its extension.
        const auto file = fileWith ("other.brsmp", c.text);
        HostNotifications notifications (processor);
        const auto before = BankSnapshot::of (processor.getBank());

        // `.*` calls the case's loader on the processor's BankLoads.
        EXPECT_FALSE ((processor.getBankLoads().*c.load) (file).accepted());
        deliverMessages();

        EXPECT_EQ (BankSnapshot::of (processor.getBank()), before);
        EXPECT_EQ (notifications.count, c.expectedNotifications);
    }
}

TEST_F (BankLoadsTest, MalformedUtf8IsRefusedAndByteOrderMarkIsSkipped)
{
    const auto document = documents::bankDocument (source.getBank());
    const auto before = BankSnapshot::of (processor.getBank());

    const auto malformed = folder.file ("bad.brall");
    {
        // A name starting with a lead byte that lacks its continuation, in a document that is
        // otherwise whole.
        std::string bytes (document.toRawUTF8());
        // Finds the first name value so that the bad byte goes inside a string, leaving the rest
        // of the JSON valid.
        const std::string nameStart = "\"name\": \"";
        const auto name = bytes.find (nameStart);
        ASSERT_NE (name, std::string::npos);
        // The literal is split as "\xc3" "A" because "\xc3A" would be read as one hex escape. 0xC3
        // starts a two-byte UTF-8 sequence, and 'A' is not a continuation byte.
        bytes.insert (name + nameStart.size(), "\xc3" "A");
        malformed.replaceWithData (bytes.data(), bytes.size());
    }

    EXPECT_FALSE (processor.getBankLoads().loadAllFrom (malformed).accepted());
    EXPECT_EQ (BankSnapshot::of (processor.getBank()), before);

    const auto withMark = folder.file ("marked.brall");
    {
        // A MemoryBlock is built from the three mark bytes, and the document's UTF-8 is appended
        // after them.
        juce::MemoryBlock bytes ("\xef\xbb\xbf", 3);   // UTF-8 byte-order mark first
        bytes.append (document.toRawUTF8(), document.getNumBytesAsUTF8());
        withMark.replaceWithData (bytes.getData(), bytes.getSize());
    }
    EXPECT_TRUE (processor.getBankLoads().loadAllFrom (withMark).accepted());
    // Delivers the message posted by the accepted load while the processor still exists.
    deliverMessages();
}

TEST_F (BankLoadsTest, MissingFileOrFolderLoadsNothingAndTellsNobody)
{
    HostNotifications notifications (processor);
    const auto before = BankSnapshot::of (processor.getBank());

    EXPECT_FALSE (processor.getBankLoads().loadSampleFrom (folder.file ("absent.brsmp")).accepted());
    // Passes a folder, not a file, to the sample loader.
    EXPECT_FALSE (processor.getBankLoads().loadSampleFrom (folder.get()).accepted());
    // An empty File, as from a cancelled dialog.
    EXPECT_FALSE (processor.getBankLoads().loadAllFrom ({}).accepted());
    deliverMessages();

    EXPECT_EQ (BankSnapshot::of (processor.getBank()), before);
    // Even the sample loader, which tells the host about refused files that exist, stays silent
    // when there is no file.
    EXPECT_EQ (notifications.count, 0);
}

// An open window repaints when the bank's change count moves. A load moves it once, when its
// message arrives, exactly when it tells the host: always for the sample loader, only on
// acceptance for the others.
TEST_F (BankLoadsTest, LoadCountsOneBankChangeWhenItTellsTheHost)
{
    // The bank's change count and the host notifications should both move by `changes`.
    const struct
    {
        const char* description;
        BankLoads::LoadOutcome (BankLoads::*load) (const juce::File&);
        juce::String text;
        int changes;
    } cases[] = {
        { "sample", &BankLoads::loadSampleFrom, documents::sampleDocument (source.getBank(), 1), 1 },
        { "refused sample, still announced", &BankLoads::loadSampleFrom, "not a document", 1 },
        { "ornament", &BankLoads::loadOrnamentFrom, documents::ornamentFileDocument (source.getBank(), 2), 1 },
        { "refused ornament", &BankLoads::loadOrnamentFrom, documents::sampleDocument (source.getBank(), 2), 0 },
        { "bank", &BankLoads::loadAllFrom, documents::bankDocument (source.getBank()), 1 },
        { "refused bank", &BankLoads::loadAllFrom, "{\"type\": \"Brindle_All\\q\"}", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto file = fileWith ("document.txt", c.text);
        HostNotifications notifications (processor);
        const auto before = processor.getBank().changeCount();

        (processor.getBankLoads().*c.load) (file);
        EXPECT_EQ (processor.getBank().changeCount(), before) << "counted before the message is delivered";
        deliverMessages();

        // The difference between the counts is cast to int so it compares with the case's
        // `changes`.
        EXPECT_EQ (static_cast<int> (processor.getBank().changeCount() - before), c.changes);
        EXPECT_EQ (notifications.count, c.changes);
    }
}

// The host may destroy the instance while the change message waits in the queue. Run under
// the sanitizer build to see a use after free; here it must at least not crash.
TEST_F (BankLoadsTest, PendingMessageOutlivesItsProcessorHarmlessly)
{
    // A sample file that is accepted, so that a change message is posted.
    const auto file = fileWith ("lead.brsmp", documents::sampleDocument (source.getBank(), 1));
    auto doomed = std::make_unique<BrindleAudioProcessor>();

    EXPECT_TRUE (doomed->getBankLoads().loadSampleFrom (file).accepted());
    // The processor is destroyed before the message loop runs, so the queued message is delivered
    // after its processor is gone.
    doomed.reset();

    deliverMessages();
}

using Load = BankLoads::LoadOutcome (BankLoads::*) (const juce::File&);

// Copies exactly getNumBytesAsUTF8() bytes of the string's UTF-8 into a std::string.
std::string bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The text with `inserted` put right after its first `"name": "`: a fault inside a document
// that is otherwise whole.
std::string withNameStarting (const juce::String& document, const std::string& inserted)
{
    // If the text has no `"name": "`, the function returns an empty string.
    auto bytes = bytesOf (document);
    const std::string nameStart = "\"name\": \"";
    const auto name = bytes.find (nameStart);
    // `insert` returns a reference to `bytes`, which is then copied into the return value.
    return name == std::string::npos ? std::string() : bytes.insert (name + nameStart.size(), inserted);
}

// Every check a reader makes has its reason; a refused file leaves the bank and the history as
// they were, counts one refusal and tells the host only where it always did (a sample file
// that exists).
TEST_F (BankLoadsTest, RefusedLoadTellsWhyAndChangesNothing)
{
    const auto sampleText = documents::sampleDocument (source.getBank(), 3);
    const auto ornamentText = documents::ornamentFileDocument (source.getBank(), 3);
    const auto bankText = documents::bankDocument (source.getBank());
    const auto sample = &BankLoads::loadSampleFrom;
    const auto ornament = &BankLoads::loadOrnamentFrom;
    const auto all = &BankLoads::loadAllFrom;

    // A directory whose name has a bank extension, for the "not a regular file" case.
    folder.file ("a folder.brall").createDirectory();

    // Lists every refusal the readers make. The "one byte past 4 MiB" case pads the bank text with
    // spaces up to maxTextLength + 1 bytes: for a bank text of N bytes it adds maxTextLength - N +
    // 1 spaces. "17 levels" nests 17 arrays.
    const struct
    {
        const char* description;
        // The Load alias declared above the helpers: a pointer to one of the three loader member
        // functions.
        Load load;
        const char* fileName;
        std::string bytes;   // written unless the file name is "absent..." or a folder's
        // Compared exactly, both with the outcome's reason and with the reason in the last notice.
        const char* reason;
        // Is 1 for every sample-loader case whose file exists, and 0 for all others, including a
        // missing sample file.
        int notifications;
    } cases[] = {
        { "ornament text as a sample", sample, "x.brsmp", bytesOf (ornamentText), "not a Brindle sample file", 1 },
        { "sample text as an ornament", ornament, "x.brorn", bytesOf (sampleText), "not a Brindle ornament file", 0 },
        { "sample text as a bank", all, "x.brall", bytesOf (sampleText), "not a Brindle bank file", 0 },
        { "no type", sample, "x.brsmp", R"({"sample": {"name": "x"}})", "not a Brindle sample file", 1 },
        { "type in another case", all, "x.brall", R"({"type": "brindle_all"})", "not a Brindle bank file", 0 },
        { "an array", all, "x.brall", "[1, 2]", "not a Brindle bank file", 0 },
        { "lead byte without continuation", all, "x.brall", withNameStarting (bankText, "\xc3" "A"), "not UTF-8 text", 0 },
        { "Latin-1 name", ornament, "x.brorn", withNameStarting (ornamentText, "caf\xe9"), "not UTF-8 text", 0 },
        { "UTF-16 with its mark", sample, "x.brsmp", std::string ("\xff\xfe{\0}\0", 6), "not UTF-8 text", 1 },
        { "one byte past 4 MiB", all, "x.brall",
          bytesOf (bankText) + std::string (static_cast<std::size_t> (documents::maxTextLength) - bytesOf (bankText).size() + 1, ' '),
          "too large (over 4 MiB)", 0 },
        { "truncated", all, "x.brall", bytesOf (bankText.dropLastCharacters (9)), "not JSON", 0 },
        { "plain words", sample, "x.brsmp", "not a document", "not JSON", 1 },
        { "the old escape \\a", ornament, "x.brorn", withNameStarting (ornamentText, "\\a"), "not JSON", 0 },
        { "17 levels", ornament, "x.brorn", bytesOf (juce::String::repeatedString ("[", 17) + juce::String::repeatedString ("]", 17)),
          "nested too deeply", 0 },
        { "19-digit number", sample, "x.brsmp", R"({"type": "Brindle_Sample", "sample": {"loopStart": 1234567890123456789}})",
          "a number is too long", 1 },
        { "1025-character name", ornament, "x.brorn",
          withNameStarting (ornamentText, std::string (static_cast<std::size_t> (inputChecks::maxJsonStringLength) + 1, 'n')),
          "a name or text is too long", 0 },
        { "empty", all, "x.brall", "", "empty file", 0 },
        { "a byte-order mark alone", sample, "x.brsmp", "\xef\xbb\xbf", "empty file", 1 },
        { "missing sample", sample, "absent.brsmp", "", "cannot be read", 0 },
        { "missing ornament", ornament, "absent.brorn", "", "cannot be read", 0 },
        { "a folder", all, "a folder.brall", "", "not a regular file", 0 },
    };

    auto& commands = processor.getBankLoads();
    auto& history = processor.getEditHistory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const juce::String fileName (c.fileName);
        // Files named "absent…" and existing directories are passed as they are. Every other case
        // first gets its bytes written under the file name.
        const auto file = fileName.startsWith ("absent") || folder.file (fileName).isDirectory() ? folder.file (fileName)
                                                                                               : fileWithBytes (fileName, c.bytes);
        // The notice text is "<caption> refused: <reason>". The caption is "Load All" for
        // loadAllFrom and "Load" for the other two.
        const auto caption = juce::String (c.load == all ? "Load All" : "Load");
        HostNotifications notifications (processor);
        const auto before = BankSnapshot::of (processor.getBank());
        const auto steps = history.numUndoSteps();
        // Records the serial before the load, to check that exactly one refusal is counted.
        const auto serial = commands.lastNotice().serial;
        // Together with the check below, this checks that the notice's millisecond counter, taken
        // relative to the start of the load, is no later than the current time.
        const auto startedAt = juce::Time::getMillisecondCounter();

        const auto outcome = (commands.*c.load) (file);
        deliverMessages();

        EXPECT_FALSE (outcome.accepted());
        EXPECT_EQ (outcome.reason, c.reason);
        EXPECT_LE (outcome.reason.length(), 30) << "too long for the grid's header";

        const auto refusal = commands.lastNotice();
        // A single refusal moves the serial by exactly one.
        EXPECT_EQ (refusal.serial, serial + 1);
        EXPECT_EQ (refusal.reason, c.reason);
        EXPECT_EQ (refusal.text, caption + " refused: " + c.reason);
        EXPECT_LE (refusal.millisecondCounter - startedAt, juce::Time::getMillisecondCounter() - startedAt);

        EXPECT_EQ (BankSnapshot::of (processor.getBank()), before);
        // A refused load adds no undo step.
        EXPECT_EQ (history.numUndoSteps(), steps);
        EXPECT_EQ (notifications.count, c.notifications);
        // Removes this case's file, so the next case with the same name is written fresh.
        file.deleteFile();
    }
}

// An accepted load is no refusal: the last one stays as it was, whatever the kind. The largest
// text a reader takes (exactly maxTextLength bytes) and a byte-order mark are accepted.
TEST_F (BankLoadsTest, AcceptedLoadLeavesTheLastRefusal)
{
    auto& commands = processor.getBankLoads();
    // A fresh processor has no refusals yet, so this first refusal must carry serial 1.
    ASSERT_FALSE (commands.loadAllFrom (fileWith ("bad.brall", "nonsense")).accepted());
    const auto refused = commands.lastNotice();
    ASSERT_EQ (refused.serial, 1u);

    // The bank text's bytes, reused for the byte-order-mark case and for the padded case.
    const auto bankText = bytesOf (documents::bankDocument (source.getBank()));
    const struct
    {
        const char* description;
        Load load;
        std::string bytes;
    } cases[] = {
        { "sample", &BankLoads::loadSampleFrom, bytesOf (documents::sampleDocument (source.getBank(), 4)) },
        { "ornament", &BankLoads::loadOrnamentFrom, bytesOf (documents::ornamentFileDocument (source.getBank(), 4)) },
        { "bank with a byte-order mark", &BankLoads::loadAllFrom, "\xef\xbb\xbf" + bankText },
        { "bank of exactly 4 MiB", &BankLoads::loadAllFrom,
          bankText + std::string (static_cast<std::size_t> (documents::maxTextLength) - bankText.size(), ' ') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Resets `processor` to pattern 22 before every case, so each load starts from the same
        // bank and must change it.
        datatest::patterned (22).applyTo (processor.getBank());
        const auto before = BankSnapshot::of (processor.getBank());

        // The file name "good" has no extension, and it is still expected to be accepted.
        const auto outcome = (commands.*c.load) (fileWithBytes ("good", c.bytes));
        deliverMessages();

        EXPECT_TRUE (outcome.accepted());
        EXPECT_EQ (outcome.reason, juce::String());
        EXPECT_NE (BankSnapshot::of (processor.getBank()), before) << "the load changed nothing";
        // The notice stays the earlier refusal: the same serial and the same text.
        EXPECT_EQ (commands.lastNotice().serial, refused.serial);
        EXPECT_EQ (commands.lastNotice().text, refused.text);
    }
}

} // namespace
