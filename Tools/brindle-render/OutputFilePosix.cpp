#include "OutputFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// The POSIX implementation: file identity by device and inode, the replaced file's permissions
// kept, fsync before the rename and on the folder after it. A signal handler removes the temporary
// when the program is interrupted (SIGINT, SIGTERM, SIGHUP).
namespace
{
// One write at most chunkBytes: far below the just-under-2-GiB that Linux accepts in one call.
static_assert (outputFileSystem::TemporaryFile::chunkBytes < (std::size_t { 1 } << 31));

// Bytes between two requests to start writing to the disk.
constexpr off_t writebackBytes = off_t { 8 } << 20;

// The temporary file, removed when the program is interrupted while it is being written.
char interruptedPath[4096] {};

extern "C" void removeTemporaryAndExit (int signalNumber)
{
    if (interruptedPath[0] != '\0')
        ::unlink (interruptedPath);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void guardAgainstInterruption()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, removeTemporaryAndExit);
    // Past a file-size limit a write fails with EFBIG instead of the program being killed.
    std::signal (SIGXFSZ, SIG_IGN);
}

// Creates the temporary file with `mode`, from which the system takes away what the umask takes
// from any new file. Its name is known to the interruption handler before the file exists, so an
// interruption at any moment leaves nothing behind (unlinking a name not yet created does no harm);
// the handler is installed first for the same reason.
int createTemporary (const juce::File& target, mode_t mode, std::string& path)
{
    guardAgainstInterruption();
    const auto stem = target.getParentDirectory().getChildFile ("." + target.getFileName() + "."
                                                                + juce::String (static_cast<int> (::getpid())))
                          .getFullPathName().toStdString();

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        path = stem + "." + std::to_string (attempt);
        if (path.size() >= sizeof (interruptedPath))
        {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy (interruptedPath, path.c_str(), path.size() + 1);

        const auto descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0)
            return descriptor;

        // Not ours: never remove it.
        interruptedPath[0] = '\0';
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void endGuard()
{
    interruptedPath[0] = '\0';
}

std::string realPath (const juce::File& file)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string path (resolved);
    std::free (resolved);
    return path;
}

// The input that the output `info` (at real path `outputPath`) would destroy, if any. A folder
// input (a plug-in bundle) stands for everything inside it and for the files of its Contents,
// wherever else they are linked from.
std::optional<juce::File> inputAt (const struct stat& info, const std::string& outputPath, const std::vector<juce::File>& inputs)
{
    const auto sameFile = [&info] (const juce::File& file)
    {
        struct stat other {};
        return ::stat (file.getFullPathName().toRawUTF8(), &other) == 0 && other.st_dev == info.st_dev
            && other.st_ino == info.st_ino;
    };

    for (const auto& input : inputs)
    {
        if (! input.isDirectory())
        {
            if (sameFile (input))
                return input;
            continue;
        }

        const auto folder = realPath (input);
        if (! folder.empty() && outputPath.compare (0, folder.size() + 1, folder + "/") == 0)
            return input;

        const auto contents = input.getChildFile ("Contents");
        if (contents.isDirectory())
            for (const auto& file : contents.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                if (sameFile (file))
                    return file;
    }
    return std::nullopt;
}
} // namespace

namespace outputFileSystem
{
juce::String refusalOf (const juce::File& target, const std::vector<juce::File>& inputs, juce::File& resolved)
{
    const auto path = target.getFullPathName();
    struct stat entry {};
    if (::lstat (path.toRawUTF8(), &entry) != 0)
        return {};

    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return "it is a symbolic link to nothing";

    if (S_ISDIR (info.st_mode))
        return "it is a folder";
    if (! S_ISREG (info.st_mode))
        return "it is not a regular file (a device, pipe or socket)";

    if (const auto input = inputAt (info, realPath (target), inputs))
        return "it is the same file as the input " + input->getFullPathName();

    if ((info.st_mode & 0222) == 0 || ::access (path.toRawUTF8(), W_OK) != 0)
        return "it is read-only";

    // A symbolic link stays; the file it names is replaced.
    if (S_ISLNK (entry.st_mode))
        resolved = juce::File (juce::String::fromUTF8 (realPath (target).c_str()));
    return {};
}

bool TemporaryFile::create (const juce::File& target)
{
    // The file keeps the permissions of the file it replaces: the temporary is private until it has
    // them. A new file is created as any program creates one, 0666 less the umask (or as the folder's
    // default ACL says), so the umask is never touched: umask() reads it only by setting it, for
    // every thread of the process, the hosted plug-in's included.
    struct stat replaced {};
    const auto replacing = ::stat (target.getFullPathName().toRawUTF8(), &replaced) == 0;

    descriptor = createTemporary (target, replacing ? 0600 : 0666, path);
    if (descriptor < 0)
    {
        path.clear();
        return false;
    }
    writebackStart = 0;
    return ! replacing || ::fchmod (descriptor, replaced.st_mode & 07777) == 0;
}

bool TemporaryFile::isOpen() const noexcept
{
    return descriptor >= 0;
}

std::int64_t TemporaryFile::writeSome (const std::uint8_t* data, std::size_t size)
{
    for (;;)
    {
        const auto count = ::write (descriptor, data, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

bool TemporaryFile::seek (std::int64_t position)
{
    return ::lseek (descriptor, static_cast<off_t> (position), SEEK_SET) >= 0;
}

void TemporaryFile::wrote (std::int64_t size)
{
    // Start the disk writing now, in the background, so that the final flush has little left to
    // wait for and the written pages do not pile up in memory.
    if (size - writebackStart >= writebackBytes)
    {
        ::sync_file_range (descriptor, writebackStart, size - writebackStart, SYNC_FILE_RANGE_WRITE);
        writebackStart = size;
    }
}

bool TemporaryFile::flushToDisk()
{
    return ::fsync (descriptor) == 0;
}

bool TemporaryFile::close()
{
    const auto closed = ::close (descriptor) == 0;
    descriptor = -1;
    return closed;
}

bool TemporaryFile::replace (const juce::File& target)
{
    if (::rename (path.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return false;
    path.clear();
    endGuard();
    return true;
}

void TemporaryFile::remove()
{
    if (descriptor >= 0)
    {
        ::close (descriptor);
        descriptor = -1;
    }
    if (! path.empty())
    {
        ::unlink (path.c_str());
        path.clear();
        endGuard();
    }
}

juce::String TemporaryFile::lastError()
{
    return std::strerror (errno);
}

void syncFolder (const juce::File& folder)
{
    // The rename itself reaches the disk with the folder.
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}
} // namespace outputFileSystem
