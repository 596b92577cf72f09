// Saving a file whole or not at all: real files in a temporary folder. The failures that need a
// read-only or full file system are in AtomicFileFailureTests.cpp (POSIX only).

#include "Documents/AtomicFile.h"
#include "Documents/DocumentFile.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using atomicFile::Failure;

// The file's bytes. (A std::string, not a MemoryBlock: comparing two empty MemoryBlocks passes
// a null pointer to memcmp.)
std::string contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}


// Bytes that differ from position to position, so that a misplaced chunk shows.
std::string patternedBytes (std::size_t size, char seed)
{
    std::string bytes (size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char> (seed + static_cast<char> ((i * 31) % 251));
    return bytes;
}

atomicFile::Outcome writeBytes (const juce::File& file, const std::string& bytes)
{
    return atomicFile::write (file, bytes.data(), bytes.size());
}
} // namespace

TEST (AtomicFile, WritesNewFilesAndReplacesOldOnesWhole)
{
    datatest::TemporaryFolder folder;

    const struct
    {
        const char* label;
        std::size_t oldSize;   // 0: no file there before
        std::size_t newSize;
    } cases[] {
        { "a new file", 0, 700 },
        { "a new empty file", 0, 0 },
        { "a longer file replaced by a shorter one", 5000, 12 },
        { "a short file replaced by one of several writes", 10, (std::size_t { 5 } << 20) + 3 },
        { "a file replaced by an empty one", 300, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = folder.file ("voice.brsmp");
        ASSERT_TRUE (file.deleteFile());
        if (c.oldSize > 0)
        {
            ASSERT_TRUE (file.replaceWithData (patternedBytes (c.oldSize, 'o').data(), c.oldSize));
        }

        const auto expected = patternedBytes (c.newSize, 'n');
        const auto outcome = writeBytes (file, expected);

        EXPECT_TRUE (outcome.written()) << atomicFile::describe (outcome);
        EXPECT_EQ (contentsOf (file), expected);
        EXPECT_EQ (datatest::entriesOf (folder.get()), juce::StringArray ("voice.brsmp"));
    }
}

// What the musician can act on, told apart; in each case nothing is written anywhere and what
// was at the path is as it was.
TEST (AtomicFile, FailuresLeaveEverythingAsItWasAndSayWhy)
{
    datatest::TemporaryFolder folder;
    const auto aFolder = folder.file ("bank.brall");
    const auto aFile = folder.file ("notes.txt");
    ASSERT_TRUE (aFolder.createDirectory());
    ASSERT_TRUE (aFolder.getChildFile ("inside").replaceWithText ("kept"));
    ASSERT_TRUE (aFile.replaceWithText ("a file, not a folder"));

    const struct
    {
        const char* label;
        juce::File target;
        Failure failure;
        const char* words;
    } cases[] {
        { "a folder at the target's name", aFolder, Failure::isFolder, "path is a folder" },
        { "a folder that is not there", folder.file ("gone/bank.brall"), Failure::folderMissing, "folder no longer exists" },
        { "a folder two levels down that is not there", folder.file ("gone/deeper/bank.brall"), Failure::folderMissing,
          "folder no longer exists" },
        { "a regular file where the folder should be", aFile.getChildFile ("bank.brall"), Failure::folderMissing,
          "folder no longer exists" },
    };

    const auto before = datatest::entriesOf (folder.get());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto outcome = writeBytes (c.target, "new content");
        EXPECT_EQ (outcome.failure, c.failure);
        EXPECT_FALSE (outcome.written());
        EXPECT_EQ (atomicFile::describe (outcome), c.words);

        EXPECT_EQ (datatest::entriesOf (folder.get()), before);
        EXPECT_EQ (datatest::entriesOf (aFolder), juce::StringArray ("inside"));
        EXPECT_EQ (aFolder.getChildFile ("inside").loadFileAsString(), "kept");
        EXPECT_EQ (aFile.loadFileAsString(), "a file, not a folder");
    }
}

// The document a save writes: its extension, its bytes, and a failure passed on.
TEST (AtomicFile, DocumentFilesGetTheirExtensionAndCrLfLineBreaks)
{
    datatest::TemporaryFolder folder;
    ASSERT_TRUE (folder.file ("song.brall").replaceWithText ("an older bank that is longer than the new one"));

    const auto text = juce::String::fromUTF8 ("{\n  \"a\": \"\xc3\xa9\"\r\n}");
    const auto outcome = documents::writeDocumentFile (folder.file ("song.txt"), ".brall", text);
    EXPECT_TRUE (outcome.written()) << atomicFile::describe (outcome);

    const std::string expected ("{\r\n  \"a\": \"\xc3\xa9\"\r\n}");
    EXPECT_EQ (contentsOf (folder.file ("song.brall")), expected);
    EXPECT_EQ (folder.file ("song.brall").getSize(), static_cast<juce::int64> (expected.size()));
    EXPECT_EQ (datatest::entriesOf (folder.get()), juce::StringArray ("song.brall"));

    EXPECT_EQ (documents::writeDocumentFile (folder.file ("gone/song"), ".brall", "x").failure, Failure::folderMissing);
    EXPECT_FALSE (folder.file ("gone").exists());

    // A cancelled dialog's empty path writes nothing, anywhere: not even where the framework
    // puts a sibling of an empty path.
    const auto sibling = juce::File().withFileExtension (".brall");
    const auto siblingWasThere = sibling.exists();
    EXPECT_FALSE (documents::writeDocumentFile ({}, ".brall", "x").written());
    EXPECT_EQ (datatest::entriesOf (folder.get()), juce::StringArray ("song.brall"));
    if (! siblingWasThere)
    {
        EXPECT_FALSE (sibling.exists()) << sibling.getFullPathName();
    }
}
