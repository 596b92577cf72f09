// Saves that the system refuses, made real rather than pretended: a folder without write
// permission, a read-only and a full file system (a small tmpfs mounted in a mount namespace of a
// child process, so nothing outside the child sees it), and a file-size limit. In each the file
// that was there keeps every byte and nothing else is left in its folder. POSIX only.
//
// Root writes into a folder whatever its mode, so the permission case is skipped for root; the
// read-only file system refuses root as well. Without root, the mounts need user namespaces; where
// the system allows none, those cases are skipped and say so.

#include "Documents/AtomicFile.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using atomicFile::Failure;

const juce::String oldContent ("the sample saved yesterday, which must survive a failed save whole");


// What a save did, seen from where it ran.
struct Report
{
    static Report brokenBecause (const juce::String& why)
    {
        Report report;
        report.broken = why;
        return report;
    }

    juce::String broken;        // the test's own machinery failed (no pipe, a child that crashed)
    juce::String unavailable;   // why the case could not be set up here; empty when it ran
    Failure failure = Failure::none;
    juce::String words;         // atomicFile::describe
    juce::String targetAfter;   // the target's content after the save
    juce::StringArray entries;  // the folder's entries after the save
};

// Saves `size` bytes over `target` (in `folder`, holding `target` with oldContent). The
// preparation and the save run in the calling process, or in a child when `prepare` changes
// something that must not outlast the case (a mount namespace, a resource limit): the child's
// report comes back through a pipe. `prepare` returns why it could not set the case up, or
// nothing.
Report save (const juce::File& folder, const juce::File& target, std::size_t size,
             const std::function<juce::String()>& prepare = {})
{
    const auto run = [&] {
        Report report;
        if (prepare)
            report.unavailable = prepare();
        if (report.unavailable.isNotEmpty())
            return report;

        const std::string bytes (size, 'n');
        const auto outcome = atomicFile::write (target, bytes.data(), bytes.size());
        report.failure = outcome.failure;
        report.words = atomicFile::describe (outcome);
        report.targetAfter = target.loadFileAsString();
        report.entries = datatest::entriesOf (folder);
        return report;
    };

    if (! prepare)
        return run();

    int channel[2] {};
    if (::pipe (channel) != 0)
        return Report::brokenBecause ("no pipe: " + juce::String (std::strerror (errno)));

    const auto child = ::fork();
    if (child == 0)
    {
        ::close (channel[0]);
        const auto report = run();
        const auto text = report.unavailable + "\n" + juce::String (static_cast<int> (report.failure)) + "\n" + report.words
                        + "\n" + report.targetAfter + "\n" + report.entries.joinIntoString ("/") + "\nend";
        const auto* utf8 = text.toRawUTF8();
        for (auto left = std::strlen (utf8); left > 0;)
        {
            const auto written = ::write (channel[1], utf8, left);
            if (written <= 0)
                break;
            utf8 += written;
            left -= static_cast<std::size_t> (written);
        }
        ::_exit (0);
    }

    ::close (channel[1]);
    juce::MemoryOutputStream received;
    char buffer[4096];
    for (ssize_t got; (got = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
        received.write (buffer, static_cast<std::size_t> (got));
    ::close (channel[0]);

    int status = 0;
    if (child < 0 || ::waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return Report::brokenBecause ("the child process failed");

    const auto lines = juce::StringArray::fromLines (received.toString());
    if (lines.size() != 6 || lines[5] != "end")
        return Report::brokenBecause ("the child's report is incomplete: " + received.toString());

    Report report;
    report.unavailable = lines[0];
    report.failure = static_cast<Failure> (lines[1].getIntValue());
    report.words = lines[2];
    report.targetAfter = lines[3];
    report.entries = juce::StringArray::fromTokens (lines[4], "/", {});
    report.entries.removeEmptyStrings();
    return report;
}

bool writeProcFile (const char* path, const std::string& text)
{
    const auto descriptor = ::open (path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const auto ok = ::write (descriptor, text.data(), text.size()) == static_cast<ssize_t> (text.size());
    ::close (descriptor);
    return ok;
}

// In the child: a mount namespace of its own (in a user namespace of its own unless it runs as
// root), where mounts do not reach the rest of the system, and a tmpfs with `options` on
// `folder`, holding `target` with oldContent. Why not, or nothing.
juce::String mountScratchFileSystem (const juce::File& folder, const juce::File& target, const char* options)
{
    const auto why = [] (const char* step) { return juce::String (step) + ": " + juce::String (std::strerror (errno)); };

    if (::geteuid() != 0)
    {
        const auto uid = ::getuid();
        const auto gid = ::getgid();
        if (::unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return why ("no user and mount namespace");
        if (! writeProcFile ("/proc/self/setgroups", "deny")
            || ! writeProcFile ("/proc/self/uid_map", "0 " + std::to_string (uid) + " 1")
            || ! writeProcFile ("/proc/self/gid_map", "0 " + std::to_string (gid) + " 1"))
            return why ("no identity in the user namespace");
    }
    else if (::unshare (CLONE_NEWNS) != 0)
    {
        return why ("no mount namespace");
    }

    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return why ("mounts cannot be made private");
    if (::mount ("brindle-test", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
        return why ("no tmpfs");
    if (! target.replaceWithText (oldContent))
        return "the old file could not be written";
    return {};
}

struct AtomicFileFailure : ::testing::Test
{
    AtomicFileFailure() { folder.createDirectory(); }

    datatest::TemporaryFolder root;
    const juce::File folder = root.file ("saves");
    const juce::File target = folder.getChildFile ("lead.brsmp");
};
} // namespace

TEST_F (AtomicFileFailure, AFolderWithoutWritePermissionIsNotWritable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a folder of mode 0555; ReadOnlyFileSystemIsNotWritable refuses root too";

    ASSERT_TRUE (target.replaceWithText (oldContent));
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    const auto report = save (folder, target, 100);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (report.failure, Failure::notWritable);
    EXPECT_EQ (report.words, "folder is not writable");
    EXPECT_EQ (report.targetAfter, oldContent);
    EXPECT_EQ (report.entries, juce::StringArray ("lead.brsmp"));
}

TEST_F (AtomicFileFailure, ReadOnlyFileSystemIsNotWritable)
{
    const auto report = save (folder, target, 100, [this]() -> juce::String {
        if (auto why = mountScratchFileSystem (folder, target, "size=1m"); why.isNotEmpty())
            return why;
        if (::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "no read-only remount: " + juce::String (std::strerror (errno));
        return {};
    });
    ASSERT_TRUE (report.broken.isEmpty()) << report.broken;
    if (report.unavailable.isNotEmpty())
        GTEST_SKIP() << report.unavailable;

    EXPECT_EQ (report.failure, Failure::notWritable);
    EXPECT_EQ (report.words, "folder is not writable");
    EXPECT_EQ (report.targetAfter, oldContent);
    EXPECT_EQ (report.entries, juce::StringArray ("lead.brsmp"));
}

// The file system fills while the new content is written: the temporary is removed, which also
// gives its space back.
TEST_F (AtomicFileFailure, AFullFileSystemIsADiskThatIsFull)
{
    const auto report = save (folder, target, 1 << 20, [this] { return mountScratchFileSystem (folder, target, "size=64k"); });
    ASSERT_TRUE (report.broken.isEmpty()) << report.broken;
    if (report.unavailable.isNotEmpty())
        GTEST_SKIP() << report.unavailable;

    EXPECT_EQ (report.failure, Failure::diskFull);
    EXPECT_EQ (report.words, "disk is full");
    EXPECT_EQ (report.targetAfter, oldContent);
    EXPECT_EQ (report.entries, juce::StringArray ("lead.brsmp"));
}

// A failure of no other kind is told in the system's words: here the process's file-size limit,
// which binds root too (the write fails with EFBIG once SIGXFSZ is ignored).
TEST_F (AtomicFileFailure, AnyOtherFailureIsToldInTheSystemsWords)
{
    ASSERT_TRUE (target.replaceWithText (oldContent));

    const auto report = save (folder, target, 1 << 20, []() -> juce::String {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { 4096, 4096 };
        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            return "no file-size limit: " + juce::String (std::strerror (errno));
        return {};
    });
    ASSERT_TRUE (report.broken.isEmpty()) << report.broken;
    ASSERT_TRUE (report.unavailable.isEmpty()) << report.unavailable;

    EXPECT_EQ (report.failure, Failure::other);
    EXPECT_EQ (report.words, juce::String (std::strerror (EFBIG)).toLowerCase());
    EXPECT_EQ (report.targetAfter, oldContent);
    EXPECT_EQ (report.entries, juce::StringArray ("lead.brsmp"));
}

// On success the target is a new file put in place by a rename: a reader that had the old file
// open, and a second name of it, still see every old byte; the new file keeps the old one's
// permissions; a symbolic link stays a link to the file it names.
TEST_F (AtomicFileFailure, ASuccessfulSaveNeverWritesIntoTheOldFile)
{
    ASSERT_TRUE (target.replaceWithText (oldContent));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    const auto secondName = root.file ("hard-link");
    ASSERT_EQ (::link (target.getFullPathName().toRawUTF8(), secondName.getFullPathName().toRawUTF8()), 0);
    juce::FileInputStream openBefore (target);
    ASSERT_TRUE (openBefore.openedOk());

    const auto report = save (folder, target, 3 << 20);
    EXPECT_EQ (report.failure, Failure::none) << report.words;
    EXPECT_EQ (report.targetAfter, juce::String (std::string (3 << 20, 'n')));
    EXPECT_EQ (report.entries, juce::StringArray ("lead.brsmp"));

    EXPECT_EQ (openBefore.readEntireStreamAsString(), oldContent);
    EXPECT_EQ (secondName.loadFileAsString(), oldContent);

    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);

    const auto link = root.file ("link.brsmp");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    const std::string throughLink ("through the link");
    EXPECT_TRUE (atomicFile::write (link, throughLink.data(), throughLink.size()).written());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), juce::String (throughLink));
    EXPECT_EQ (datatest::entriesOf (folder), juce::StringArray ("lead.brsmp"));
}
