#include "OutputFile.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include <windows.h>

// The Windows implementation: UTF-16 paths throughout, file identity from open handles (volume
// serial number and file index), binary writes through the handle, FlushFileBuffers before the
// temporary replaces the target with ReplaceFileW (which keeps the target's attributes and
// security) or, for a new file, MoveFileExW; both write through. A console control handler removes
// the temporary when the program is interrupted (Ctrl+C, Ctrl+Break, the console closed, the
// user logging off or the system shutting down) and ends the program.
namespace
{
// One WriteFile at most this many bytes.
constexpr std::size_t chunkBytes = std::size_t { 1 } << 20;

juce::String errorText (DWORD code)
{
    wchar_t* text = nullptr;
    const auto length = ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
    juce::String message = length > 0 && text != nullptr ? juce::String (text).trim() : "error " + juce::String (static_cast<juce::uint64> (code));
    if (text != nullptr)
        ::LocalFree (text);
    return message;
}

juce::String systemError()
{
    return errorText (::GetLastError());
}

std::wstring widePath (const juce::String& path)
{
    return path.toWideCharPointer();
}

// The temporary file, removed when the program is interrupted while it is being written.
wchar_t interruptedPath[32768] {};

// Runs on a thread of its own, while the main thread may be writing. The temporary was opened
// with FILE_SHARE_DELETE, so it can be deleted while it is open: it goes once the process and its
// handle are gone. The process then ends at once, as Ctrl+C ends a console program, with the
// status that says so (STATUS_CONTROL_C_EXIT), and runs no more of its own code: the main thread
// is not left to commit a file that is no longer there.
BOOL WINAPI removeTemporaryOnInterruption (DWORD)
{
    if (interruptedPath[0] != L'\0')
        ::DeleteFileW (interruptedPath);
    ::TerminateProcess (::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

void guardAgainstInterruption()
{
    static const bool installed = ::SetConsoleCtrlHandler (removeTemporaryOnInterruption, TRUE) != 0;
    juce::ignoreUnused (installed);
}

void endGuard()
{
    interruptedPath[0] = L'\0';
}

// Creates the temporary file beside the target. Its name is known to the interruption handler
// before the file exists, so an interruption at any moment leaves nothing behind.
HANDLE createTemporary (const juce::File& target, std::wstring& path)
{
    guardAgainstInterruption();
    const auto stem = target.getParentDirectory()
                          .getChildFile ("." + target.getFileName() + "." + juce::String (static_cast<int> (::GetCurrentProcessId())))
                          .getFullPathName();

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        path = widePath (stem + "." + juce::String (attempt));
        if (path.size() >= std::size (interruptedPath))
        {
            ::SetLastError (ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        std::copy (path.c_str(), path.c_str() + path.size() + 1, interruptedPath);

        const auto handle = ::CreateFileW (path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;

        // Not ours: never remove it.
        const auto error = ::GetLastError();
        interruptedPath[0] = L'\0';
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        {
            ::SetLastError (error);
            return INVALID_HANDLE_VALUE;
        }
    }
    ::SetLastError (ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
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

// An entry opened only to be looked at (no read or write access), links followed; folders too.
struct Look
{
    explicit Look (const juce::File& file)
        : handle (::CreateFileW (widePath (file.getFullPathName()).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
        if (handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle (handle, &info) == 0)
        {
            ::CloseHandle (handle);
            handle = INVALID_HANDLE_VALUE;
        }
    }

    ~Look()
    {
        if (opened())
            ::CloseHandle (handle);
    }

    Look (const Look&) = delete;
    Look& operator= (const Look&) = delete;

    bool opened() const noexcept { return handle != INVALID_HANDLE_VALUE; }
    bool isFolder() const noexcept { return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool isDiskFile() const noexcept { return ::GetFileType (handle) == FILE_TYPE_DISK; }

    bool sameAs (const Look& other) const noexcept
    {
        return opened() && other.opened() && info.dwVolumeSerialNumber == other.info.dwVolumeSerialNumber
            && info.nFileIndexHigh == other.info.nFileIndexHigh && info.nFileIndexLow == other.info.nFileIndexLow;
    }

    // The path the system resolved the entry to (links followed), without the \\?\ prefix.
    juce::String finalPath() const
    {
        std::wstring path (32768, L'\0');
        const auto length = ::GetFinalPathNameByHandleW (handle, path.data(), static_cast<DWORD> (path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length >= path.size())
            return {};
        path.resize (length);

        if (path.rfind (L"\\\\?\\UNC\\", 0) == 0)
            return "\\\\" + juce::String (path.c_str() + 8);
        if (path.rfind (L"\\\\?\\", 0) == 0)
            return juce::String (path.c_str() + 4);
        return juce::String (path.c_str());
    }

    HANDLE handle;
    BY_HANDLE_FILE_INFORMATION info {};
};

// The input that the output (looked at as `output`) would destroy, if any. A folder input (a
// plug-in bundle) stands for everything inside it and for the files of its Contents, wherever else
// they are linked from.
std::optional<juce::File> inputAt (const Look& output, const std::vector<juce::File>& inputs)
{
    const auto outputPath = output.finalPath();

    for (const auto& input : inputs)
    {
        const Look look (input);
        if (! look.opened())
            continue;

        if (! look.isFolder())
        {
            if (look.sameAs (output))
                return input;
            continue;
        }

        const auto folder = look.finalPath();
        if (folder.isNotEmpty() && outputPath.startsWithIgnoreCase (folder.trimCharactersAtEnd ("\\") + "\\"))
            return input;

        const auto contents = input.getChildFile ("Contents");
        if (contents.isDirectory())
            for (const auto& file : contents.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                if (Look (file).sameAs (output))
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

    const auto attributes = ::GetFileAttributesW (widePath (path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
    {
        const Look output (target);
        if (! output.opened())
        {
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                return refuse ("it is a symbolic link to nothing", 2);
            return refuse ("it cannot be opened (" + systemError() + ")", 2);
        }

        if (output.isFolder())
            return refuse ("it is a folder", 2);
        if (! output.isDiskFile())
            return refuse ("it is not a regular file (a device or a pipe)", 2);

        if (const auto input = inputAt (output, inputs))
            return refuse ("it is the same file as the input " + input->getFullPathName(), 2);

        if ((output.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            return refuse ("it is read-only", 2);

        // Write access as the file's security allows it, without changing the file.
        const auto writable = ::CreateFileW (widePath (path).c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (writable == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
            return refuse ("it is read-only", 2);
        if (writable != INVALID_HANDLE_VALUE)
            ::CloseHandle (writable);

        // A symbolic link stays; the file it names is replaced.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            if (const auto named = output.finalPath(); named.isNotEmpty())
                result.resolved = juce::File (named);
    }
    else if (const auto error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
    {
        return refuse ("it cannot be looked at (" + errorText (error) + ")", 2);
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

    std::wstring path;
    handle = createTemporary (target, path);
    if (handle == INVALID_HANDLE_VALUE)
        return fail (systemError());

    temporaryPath = path;
    buffer.reserve (chunkBytes);
    return {};
}

bool OutputFile::writeAll (const std::uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        DWORD written = 0;
        if (::WriteFile (handle, data, static_cast<DWORD> (std::min (size, chunkBytes)), &written, nullptr) == 0)
        {
            fail (systemError());
            return false;
        }
        data += written;
        size -= written;
        bufferStart += written;
        end = std::max (end, bufferStart);
    }
    return true;
}

bool OutputFile::flushBuffer()
{
    const auto ok = writeAll (buffer.data(), buffer.size());
    buffer.clear();
    return ok;
}

bool OutputFile::write (const void* data, std::size_t size)
{
    if (handle == INVALID_HANDLE_VALUE || failure.isNotEmpty())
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
    if (handle == INVALID_HANDLE_VALUE || failure.isNotEmpty())
        return false;
    if (position == getPosition())
        return true;
    if (! flushBuffer())
        return false;

    LARGE_INTEGER distance {};
    distance.QuadPart = position;
    if (::SetFilePointerEx (handle, distance, nullptr, FILE_BEGIN) == 0)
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
    if (handle == INVALID_HANDLE_VALUE && failure.isEmpty())
        fail ("the file was not opened");

    if (failure.isEmpty() && flushBuffer() && ::FlushFileBuffers (handle) == 0)
        fail (systemError());

    if (handle != INVALID_HANDLE_VALUE)
    {
        if (::CloseHandle (handle) == 0)
            fail (systemError());
        handle = INVALID_HANDLE_VALUE;
    }

    if (failure.isEmpty())
    {
        const auto targetPath = widePath (target.getFullPathName());
        const auto replacing = ::GetFileAttributesW (targetPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        const auto moved = replacing
            ? ::ReplaceFileW (targetPath.c_str(), temporaryPath.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
            : ::MoveFileExW (temporaryPath.c_str(), targetPath.c_str(), MOVEFILE_WRITE_THROUGH);
        if (moved == 0)
            fail (systemError());
    }

    if (failure.isNotEmpty())
    {
        discard();
        return failure;
    }

    temporaryPath.clear();
    endGuard();
    return {};
}

void OutputFile::discard()
{
    if (handle != INVALID_HANDLE_VALUE)
    {
        ::CloseHandle (handle);
        handle = INVALID_HANDLE_VALUE;
    }
    if (! temporaryPath.empty())
    {
        ::DeleteFileW (temporaryPath.c_str());
        temporaryPath.clear();
        endGuard();
    }
}
