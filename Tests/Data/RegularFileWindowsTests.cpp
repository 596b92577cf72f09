// The Windows implementation of the one place that reads a file whose path came from outside:
// only disk files, never more than the bound, never waiting, bytes as they are on the disk, any
// Unicode path. Real entries in a temporary folder, and a real named pipe.

#include "Documents/RegularFile.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <windows.h>

namespace
{
using regularFile::Entry;
using regularFile::Refusal;

juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    // An empty string creates the file, so the empty case has a real entry on disk.
    if (bytes.empty())
        file.create();
    else
        file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

std::string bytesOf (const regularFile::Contents& contents)
{
    // The length comes from the block's size, not from a terminator, so embedded zero bytes
    // survive the comparison.
    return { static_cast<const char*> (contents.bytes.getData()), contents.bytes.getSize() };
}

// A named pipe that nobody writes to, open for as long as the object lives.
struct NamedPipe
{
    // The process id in the pipe name keeps test runs in separate processes from colliding.
    // Nothing ever connects to or writes to this server end, so a read that waited for data from
    // it would never get any.
    NamedPipe()
        : path ("\\\\.\\pipe\\brindle-test-" + juce::String (static_cast<int> (::GetCurrentProcessId()))),
          handle (::CreateNamedPipeW (path.toWideCharPointer(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096,
                                      0, nullptr))
    {
    }

    ~NamedPipe()
    {
        // Creation may fail and leave INVALID_HANDLE_VALUE. The test asserts against that before
        // it uses the pipe.
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }

    // Copying is deleted so the handle is closed exactly once.
    NamedPipe (const NamedPipe&) = delete;
    NamedPipe& operator= (const NamedPipe&) = delete;

    juce::String path;
    HANDLE handle;
};
} // namespace

TEST (RegularFileWindows, ReadsDiskFilesByteForByteUpToTheBound)
{
    datatest::TemporaryFolder folder;
    constexpr std::size_t bound = 100'000;
    // Bytes that a text-mode read would change: line ends, a lone CR, Ctrl+Z (end of text), a zero.
    const std::string binary ("a\nb\r\nc\rd\x1a" "e\0f", 12);

    const struct
    {
        const char* label;
        juce::File file;
        Refusal refusal;
        // The expected bytes are compared whole, so any changed, added or dropped byte fails the
        // case.
        std::string bytes;
    } cases[] {
        { "empty", writeBytes (folder.file ("empty"), ""), Refusal::none, "" },
        { "binary bytes, unchanged", writeBytes (folder.file ("binary.brall"), binary), Refusal::none, binary },
        { "larger than one read", writeBytes (folder.file ("middle"), std::string (70'000, 'b')), Refusal::none,
          std::string (70'000, 'b') },
        { "exactly the bound", writeBytes (folder.file ("bound"), std::string (bound, 'b')), Refusal::none,
          std::string (bound, 'b') },
        { "one byte past the bound", writeBytes (folder.file ("past"), std::string (bound + 1, 'b')), Refusal::tooLarge, "" },
        { "a non-ASCII name", writeBytes (folder.file (juce::CharPointer_UTF8 ("Stimme \xc3\xbc \xce\xa9.brall")), "\xce\xa9"),
          Refusal::none, "\xce\xa9" },
        { "missing", folder.file ("absent"), Refusal::missing, "" },
        { "in a missing folder", folder.file ("absent/file"), Refusal::missing, "" },
        { "an empty path", juce::File(), Refusal::missing, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto contents = regularFile::read (c.file, bound);
        EXPECT_EQ (contents.refusal, c.refusal);
        EXPECT_EQ (bytesOf (contents), c.bytes);
    }
}

TEST (RegularFileWindows, AnythingButADiskFileIsRefusedWithoutWaiting)
{
    datatest::TemporaryFolder folder;
    const auto subfolder = folder.file ("folder");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());
    const NamedPipe pipe;
    ASSERT_NE (pipe.handle, INVALID_HANDLE_VALUE);

    const struct
    {
        const char* label;
        juce::File file;
    } cases[] {
        { "a folder", subfolder },
        { "a named pipe nobody writes to", juce::File (pipe.path) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A read that waited on the pipe would run past the 5-second limit checked below.
        const auto started = std::chrono::steady_clock::now();
        const auto contents = regularFile::read (c.file, 1'000'000);
        EXPECT_FALSE (contents.accepted());
        EXPECT_EQ (contents.bytes.getSize(), 0u);
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5));
        // Inside the loop neither entry may count as regular. Only the folder's exact refusal and
        // class are fixed, after the loop.
        EXPECT_NE (regularFile::entryOf (c.file), Entry::regular);
    }
    EXPECT_EQ (regularFile::read (subfolder, 1'000'000).refusal, Refusal::notRegular);
    EXPECT_EQ (regularFile::entryOf (subfolder), Entry::folder);
}

TEST (RegularFileWindows, EntriesAreJudgedByWhatIsThere)
{
    datatest::TemporaryFolder folder;
    const auto file = writeBytes (folder.file (juce::CharPointer_UTF8 ("\xc3\xbc.mid")), "MThd");
    // The folder's name looks like a bundle, and the file's name looks like a format. Both are
    // classified by what is on disk.
    const auto subfolder = folder.file ("Brindle.vst3");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());

    EXPECT_EQ (regularFile::entryOf (file), Entry::regular);
    EXPECT_EQ (regularFile::entryOf (subfolder), Entry::folder);
    EXPECT_EQ (regularFile::entryOf (folder.file ("absent")), Entry::missing);
    // An empty juce::File is classified as missing, as a nonexistent path is.
    EXPECT_EQ (regularFile::entryOf (juce::File()), Entry::missing);
}

TEST (RegularFileWindows, AFileGrowingWhileItIsReadIsCutAtTheBound)
{
    datatest::TemporaryFolder folder;
    constexpr std::size_t bound = 1'000'000;
    // The file starts 4096 bytes under the bound, so the first 64 KiB chunk appended carries it
    // past.
    const auto file = writeBytes (folder.file ("growing"), std::string (bound - 4096, 'g'));

    // Another program appends while the file is read, sharing it as Windows programs do.
    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        // Append access with read and write sharing lets this handle and the reader's handle be
        // open at once. If the open fails, nothing is written, the file stays under the bound, and
        // the final check fails.
        const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_APPEND_DATA,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return;
        const std::string chunk (64 * 1024, 'g');
        // At most 200 chunks of 64 KiB are written, stopping early once stop is set.
        for (int i = 0; i < 200 && ! stop; ++i)
        {
            DWORD written = 0;
            ::WriteFile (handle, chunk.data(), static_cast<DWORD> (chunk.size()), &written, nullptr);
        }
        ::CloseHandle (handle);
    });

    // Each of the 20 reads races the writer. Every result must be at most bound bytes, and any
    // refusal must be tooLarge.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const auto contents = regularFile::read (file, bound);
        ASSERT_LE (contents.bytes.getSize(), bound);
        if (! contents.accepted())
        {
            EXPECT_EQ (contents.refusal, Refusal::tooLarge);
        }
    }
    stop = true;
    writer.join();
    // This expects tooLarge, which requires at least one chunk to have landed and taken the file
    // from bound − 4096 past the bound.
    EXPECT_EQ (regularFile::read (file, bound).refusal, Refusal::tooLarge);
}
