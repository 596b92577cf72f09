// The one place that reads a file whose path came from outside: only regular files, never more
// than the bound, never waiting. Real entries in a temporary folder.

#include "Documents/RegularFile.h"
#include "Support/DataTestHelpers.h"
#include "Support/OddFiles.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using regularFile::Refusal;

juce::File writeBytes (const juce::File& file, std::size_t size)
{
    // An empty file has to exist as an entry on disk, so the zero case calls create as well as
    // replacing the data with nothing.
    const std::string bytes (size, 'b');
    file.replaceWithData (bytes.data(), bytes.size());
    if (size == 0)
        file.create();
    return file;
}
} // namespace

TEST (RegularFile, ReadsWholeFilesUpToTheBoundAndNoFurther)
{
    datatest::TemporaryFolder folder;
    // The bound sets the cases: 0, 1 and 70'000 bytes are read whole, 100'000 is accepted, and
    // 100'001 is refused.
    constexpr std::size_t bound = 100'000;

    // Every refused case expects zero bytes, so a refusal hands back nothing partial.
    const struct
    {
        const char* label;
        juce::File file;
        Refusal refusal;
        std::size_t size;
    } cases[] {
        { "empty", writeBytes (folder.file ("empty"), 0), Refusal::none, 0 },
        { "one byte", writeBytes (folder.file ("one"), 1), Refusal::none, 1 },
        { "larger than one read", writeBytes (folder.file ("middle"), 70'000), Refusal::none, 70'000 },
        { "exactly the bound", writeBytes (folder.file ("bound"), bound), Refusal::none, bound },
        { "one byte past the bound", writeBytes (folder.file ("past"), bound + 1), Refusal::tooLarge, 0 },
        { "missing", folder.file ("absent"), Refusal::missing, 0 },
        { "in a missing folder", folder.file ("absent/file"), Refusal::missing, 0 },
        { "an empty path", juce::File(), Refusal::missing, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto contents = regularFile::read (c.file, bound);
        EXPECT_EQ (contents.refusal, c.refusal);
        EXPECT_EQ (contents.bytes.getSize(), c.size);
        // Only the last byte is checked. A 'b' there shows the bytes were filled all the way to
        // the end, not just sized.
        if (c.size > 0)
        {
            EXPECT_EQ (static_cast<const char*> (contents.bytes.getData())[c.size - 1], 'b');
        }
    }
}

// Files of the kernel's own report size 0 and hold more: the bound is counted in what is read,
// not taken from the size.
TEST (RegularFile, TheReportedSizeIsNoBound)
{
    // These asserts check the premise: stat calls this a regular file of size 0, yet reading it
    // gives text. If the platform disagrees, the test stops here.
    const juce::File status ("/proc/self/status");
    struct stat info {};
    ASSERT_EQ (::stat (status.getFullPathName().toRawUTF8(), &info), 0);
    ASSERT_TRUE (S_ISREG (info.st_mode));
    ASSERT_EQ (info.st_size, 0);

    const auto whole = regularFile::read (status, 1 << 20);
    ASSERT_TRUE (whole.accepted());
    EXPECT_GT (whole.bytes.getSize(), 64u);
    EXPECT_TRUE (whole.bytes.toString().startsWith ("Name:"));

    // The whole read got more than 64 bytes. So with a 64-byte bound the same file is refused,
    // even though its reported size is 0.
    const auto bounded = regularFile::read (status, 64);
    EXPECT_EQ (bounded.refusal, Refusal::tooLarge);
    EXPECT_EQ (bounded.bytes.getSize(), 0u);
}

TEST (RegularFile, AnythingButARegularFileIsRefusedWithoutWaiting)
{
    datatest::TemporaryFolder folder;
    constexpr std::size_t bound = 1 << 20;

    for (const auto& odd : oddFiles::cases())
    {
        SCOPED_TRACE (odd.label);
        const auto file = folder.file ("odd");
        const oddFiles::Entry entry (odd.kind, file, bound);
        ASSERT_TRUE (entry.made);

        regularFile::Contents contents;
        {
            // The watchdog exists only across the read, so only the read itself is held to the 20
            // seconds.
            const oddFiles::Watchdog watchdog (odd.label, std::chrono::seconds (20));
            contents = regularFile::read (file, bound);
        }

        // entryOf classifies an entry without reading it. Each kind has its expected class below.
        const auto entryKind = regularFile::entryOf (file);
        switch (odd.kind)
        {
            // A growing file is still regular: it is either refused as too large or accepted, and
            // in both cases it holds at most bound bytes.
            case oddFiles::Kind::growing:
                // Refused when it had passed the bound; else what was there, never past the bound.
                EXPECT_TRUE (contents.refusal == Refusal::tooLarge || contents.accepted());
                EXPECT_LE (contents.bytes.getSize(), bound);
                EXPECT_EQ (entryKind, regularFile::Entry::regular);
                break;

            case oddFiles::Kind::folder:
                EXPECT_EQ (contents.refusal, Refusal::notRegular);
                EXPECT_EQ (entryKind, regularFile::Entry::folder);
                break;

            case oddFiles::Kind::fifo:
            case oddFiles::Kind::linkToZero:
            case oddFiles::Kind::linkToUrandom:
            case oddFiles::Kind::linkLoop:
                // These four kinds are refused as notRegular, return no bytes, and are classified
                // as other.
                EXPECT_EQ (contents.refusal, Refusal::notRegular);
                EXPECT_EQ (contents.bytes.getSize(), 0u);
                EXPECT_EQ (entryKind, regularFile::Entry::other);
                break;
        }
    }

    EXPECT_EQ (regularFile::entryOf (folder.file ("absent")), regularFile::Entry::missing);
    EXPECT_STREQ (regularFile::describe (Refusal::notRegular), "not a regular file");
    EXPECT_STREQ (regularFile::describe (Refusal::tooLarge), "too large");
}

TEST (RegularFile, AFileWithoutReadPermissionIsUnreadable)
{
    // A mode-0 file still opens for a process with euid 0, so the unreadable refusal cannot happen
    // there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";

    datatest::TemporaryFolder folder;
    const auto file = writeBytes (folder.file ("locked"), 10);
    // Mode 0 removes every permission, but the entry still classifies as regular. So unreadable is
    // a separate refusal from notRegular.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    EXPECT_EQ (regularFile::read (file, 100).refusal, Refusal::unreadable);
    EXPECT_EQ (regularFile::entryOf (file), regularFile::Entry::regular);
}
