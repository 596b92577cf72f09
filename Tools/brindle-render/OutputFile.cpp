#include "OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One write at most this many bytes: far below the just-under-2-GiB that Linux accepts in one call.
constexpr std::size_t chunkBytes = std::size_t { 1 } << 20;

// Bytes between two requests to start writing to the disk.
constexpr off_t writebackBytes = off_t { 8 } << 20;

juce::String systemError()
{
    return std::strerror (errno);
}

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

// A stream into an OutputFile that does not own it: a format writer deletes its stream when it is
// done, and the file stays with its owner to be committed.
class StreamIntoFile final : public juce::OutputStream
{
public:
    explicit StreamIntoFile (OutputFile& outputFile) : file (outputFile) {}

    void flush() override {} // the file is flushed to the disk when it is committed
    bool setPosition (juce::int64 position) override { return file.setPosition (position); }
    juce::int64 getPosition() override { return file.getPosition(); }
    bool write (const void* data, size_t size) override { return file.write (data, size); }

private:
    OutputFile& file;
};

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

OutputFile::Check OutputFile::check (const juce::File& target, const std::vector<juce::File>& inputs)
{
    Check result;
    result.resolved = target;
    const auto path = target.getFullPathName();

    const auto refuse = [&] (const juce::String& why, int status)
    {
        result.error = "--out " + path + " is refused: " + why;
        result.exitStatus = status;
        return result;
    };

    struct stat entry {};
    if (::lstat (path.toRawUTF8(), &entry) == 0)
    {
        struct stat info {};
        if (::stat (path.toRawUTF8(), &info) != 0)
            return refuse ("it is a symbolic link to nothing", 2);

        if (S_ISDIR (info.st_mode))
            return refuse ("it is a folder", 2);
        if (! S_ISREG (info.st_mode))
            return refuse ("it is not a regular file (a device, pipe or socket)", 2);

        if (const auto input = inputAt (info, realPath (target), inputs))
            return refuse ("it is the same file as the input " + input->getFullPathName(), 2);

        if ((info.st_mode & 0222) == 0 || ::access (path.toRawUTF8(), W_OK) != 0)
            return refuse ("it is read-only", 2);

        // A symbolic link stays; the file it names is replaced.
        if (S_ISLNK (entry.st_mode))
            result.resolved = juce::File (juce::String::fromUTF8 (realPath (target).c_str()));
    }

    if (! result.resolved.getParentDirectory().isDirectory())
    {
        result.error = "cannot write " + path + ": the folder does not exist";
        result.exitStatus = 1;
    }

    return result;
}

OutputFile::~OutputFile()
{
    discard();
}

juce::String OutputFile::fail (const juce::String& what)
{
    if (failure.isEmpty())
        failure = "cannot write " + target.getFullPathName() + ": " + what;
    return failure;
}

juce::String OutputFile::open (const juce::File& targetFile)
{
    target = targetFile;

    // The file keeps the permissions of the file it replaces: the temporary is private until it has
    // them. A new file is created as any program creates one, 0666 less the umask (or as the folder's
    // default ACL says), so the umask is never touched: umask() reads it only by setting it, for
    // every thread of the process, the hosted plug-in's included.
    struct stat replaced {};
    const auto replacing = ::stat (target.getFullPathName().toRawUTF8(), &replaced) == 0;

    std::string path;
    descriptor = createTemporary (target, replacing ? 0600 : 0666, path);
    if (descriptor < 0)
        return fail (systemError());

    temporaryPath = path;

    if (replacing && ::fchmod (descriptor, replaced.st_mode & 07777) != 0)
        return fail (systemError());

    buffer.reserve (chunkBytes);
    return {};
}

bool OutputFile::writeAll (const std::uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        const auto count = ::write (descriptor, data, std::min (size, chunkBytes));
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            fail (systemError());
            return false;
        }
        data += count;
        size -= static_cast<std::size_t> (count);
        bufferStart += count;
        end = std::max (end, bufferStart);
    }
    return true;
}

bool OutputFile::flushBuffer()
{
    const auto ok = writeAll (buffer.data(), buffer.size());
    buffer.clear();

    // Start the disk writing now, in the background, so that the final flush has little left to
    // wait for and the written pages do not pile up in memory.
    if (ok && end - writebackStart >= writebackBytes)
    {
        ::sync_file_range (descriptor, writebackStart, end - writebackStart, SYNC_FILE_RANGE_WRITE);
        writebackStart = end;
    }
    return ok;
}

bool OutputFile::write (const void* data, std::size_t size)
{
    if (descriptor < 0 || failure.isNotEmpty())
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (buffer.size() + size <= chunkBytes)
    {
        buffer.insert (buffer.end(), bytes, bytes + size);
        return true;
    }

    return flushBuffer() && writeAll (bytes, size);
}

bool OutputFile::setPosition (std::int64_t position)
{
    if (descriptor < 0 || failure.isNotEmpty())
        return false;
    if (position == getPosition())
        return true;
    if (! flushBuffer())
        return false;

    if (::lseek (descriptor, static_cast<off_t> (position), SEEK_SET) < 0)
    {
        fail (systemError());
        return false;
    }
    bufferStart = position;
    return true;
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    return std::make_unique<StreamIntoFile> (*this);
}

juce::String OutputFile::commit()
{
    if (descriptor < 0 && failure.isEmpty())
        fail ("the file was not opened");

    if (failure.isEmpty() && flushBuffer() && ::fsync (descriptor) != 0)
        fail (systemError());

    if (descriptor >= 0)
    {
        if (::close (descriptor) != 0)
            fail (systemError());
        descriptor = -1;
    }

    if (failure.isEmpty() && ::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        fail (systemError());

    if (failure.isNotEmpty())
    {
        discard();
        return failure;
    }

    temporaryPath.clear();
    endGuard();

    // The rename itself reaches the disk with the folder.
    const auto folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
    return {};
}

void OutputFile::discard()
{
    if (descriptor >= 0)
    {
        ::close (descriptor);
        descriptor = -1;
    }
    if (! temporaryPath.empty())
    {
        ::unlink (temporaryPath.c_str());
        temporaryPath.clear();
        endGuard();
    }
}
