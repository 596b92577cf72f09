#include "AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomicFile
{
namespace
{
// One write(2) at most this many bytes.
constexpr std::size_t chunkBytes = std::size_t { 1 } << 20;

Outcome failed (Failure failure, juce::String systemText = {})
{
    return { failure, std::move (systemText) };
}

Outcome failureFor (int error)
{
    switch (error)
    {
        case EACCES:
        case EPERM:
        case EROFS:   return failed (Failure::notWritable);
        case ENOSPC:
        case EDQUOT:  return failed (Failure::diskFull);
        case EISDIR:  return failed (Failure::isFolder);
        case ENOENT:
        case ENOTDIR: return failed (Failure::folderMissing);
        default:      break;
    }

    juce::String text (std::strerror (error));
    return failed (Failure::other, text.substring (0, 1).toLowerCase() + text.substring (1));
}

// The file a symbolic link names, so that the link stays; any other path as it is.
std::string replacedPath (const std::string& path)
{
    struct stat entry {};
    if (::lstat (path.c_str(), &entry) != 0 || ! S_ISLNK (entry.st_mode))
        return path;

    char* resolved = ::realpath (path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;

    std::string named (resolved);
    std::free (resolved);
    return named;
}

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr (0, slash);
}

// The temporary: a new hidden file beside the target, never one that was there before.
int createTemporary (const std::string& path, mode_t mode, std::string& temporaryPath)
{
    const auto slash = path.find_last_of ('/');
    const auto stem = path.substr (0, slash + 1) + "." + path.substr (slash + 1) + ".saving-"
                    + std::to_string (static_cast<long> (::getpid())) + "-";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporaryPath = stem + std::to_string (attempt);
        const auto descriptor = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }

    errno = EEXIST;
    return -1;
}

bool writeAll (int descriptor, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto count = ::write (descriptor, data, std::min (size, chunkBytes));
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }

        data += count;
        size -= static_cast<std::size_t> (count);
    }

    return true;
}
} // namespace

Outcome write (const juce::File& target, const void* data, std::size_t size)
{
    if (target.getFullPathName().isEmpty())
        return failed (Failure::other, "no file name");

    const auto path = replacedPath (target.getFullPathName().toStdString());
    const auto folder = folderOf (path);

    // The folder first: a name in a missing folder is that, whatever else is wrong with it.
    struct stat info {};
    if (::stat (folder.c_str(), &info) != 0)
        return failureFor (errno);
    if (! S_ISDIR (info.st_mode))
        return failed (Failure::folderMissing);

    // A replaced file keeps its permissions; the temporary is private until it has them. A new
    // file gets what any new file gets, 0666 less the umask.
    const auto replacing = ::stat (path.c_str(), &info) == 0;
    if (replacing && S_ISDIR (info.st_mode))
        return failed (Failure::isFolder);
    if (replacing && ! S_ISREG (info.st_mode))
        return failed (Failure::other, "not a regular file");

    std::string temporaryPath;
    const auto descriptor = createTemporary (path, replacing ? 0600 : 0666, temporaryPath);
    if (descriptor < 0)
        return failureFor (errno);

    // Every step up to the rename: the first failure's error, with the temporary gone.
    const auto succeeded = (! replacing || ::fchmod (descriptor, info.st_mode & 07777) == 0)
                        && writeAll (descriptor, static_cast<const char*> (data), size)
                        && ::fsync (descriptor) == 0;
    auto error = succeeded ? 0 : errno;

    // A file system may report a write it could not do only when the file is closed.
    if (::close (descriptor) != 0 && error == 0)
        error = errno;

    if (error == 0 && ::rename (temporaryPath.c_str(), path.c_str()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temporaryPath.c_str());
        return failureFor (error);
    }

    // The rename itself reaches the disk with the folder.
    const auto folderDescriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0)
    {
        ::fsync (folderDescriptor);
        ::close (folderDescriptor);
    }

    return {};
}
} // namespace atomicFile
