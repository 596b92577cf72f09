#include "OutputFileSystem.h"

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

namespace outputFileSystem
{
juce::String refusalOf (const juce::File& target, const std::vector<juce::File>& inputs, juce::File& resolved)
{
    const auto path = target.getFullPathName();
    const auto attributes = ::GetFileAttributesW (widePath (path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const auto error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return "it cannot be looked at (" + errorText (error) + ")";
        return {};
    }

    const Look output (target);
    if (! output.opened())
    {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return "it is a symbolic link to nothing";
        return "it cannot be opened (" + systemError() + ")";
    }

    if (output.isFolder())
        return "it is a folder";
    if (! output.isDiskFile())
        return "it is not a regular file (a device or a pipe)";

    if (const auto input = inputAt (output, inputs))
        return "it is the same file as the input " + input->getFullPathName();

    if ((output.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return "it is read-only";

    // Write access as the file's security allows it, without changing the file.
    const auto writable = ::CreateFileW (widePath (path).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writable == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        return "it is read-only";
    if (writable != INVALID_HANDLE_VALUE)
        ::CloseHandle (writable);

    // A symbolic link stays; the file it names is replaced.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        if (const auto named = output.finalPath(); named.isNotEmpty())
            resolved = juce::File (named);
    return {};
}

bool TemporaryFile::create (const juce::File& target)
{
    handle = createTemporary (target, path);
    if (handle == INVALID_HANDLE_VALUE)
    {
        const auto error = ::GetLastError();
        path.clear();
        ::SetLastError (error);
        return false;
    }
    return true;
}

bool TemporaryFile::isOpen() const noexcept
{
    return handle != INVALID_HANDLE_VALUE;
}

std::int64_t TemporaryFile::writeSome (const std::uint8_t* data, std::size_t size)
{
    DWORD written = 0;
    if (::WriteFile (handle, data, static_cast<DWORD> (size), &written, nullptr) == 0)
        return -1;
    return static_cast<std::int64_t> (written);
}

bool TemporaryFile::seek (std::int64_t position)
{
    LARGE_INTEGER distance {};
    distance.QuadPart = position;
    return ::SetFilePointerEx (handle, distance, nullptr, FILE_BEGIN) != 0;
}

void TemporaryFile::wrote (std::int64_t) {}

bool TemporaryFile::flushToDisk()
{
    return ::FlushFileBuffers (handle) != 0;
}

bool TemporaryFile::close()
{
    const auto closed = ::CloseHandle (handle) != 0;
    handle = INVALID_HANDLE_VALUE;
    return closed;
}

bool TemporaryFile::replace (const juce::File& target)
{
    const auto targetPath = widePath (target.getFullPathName());
    const auto replacing = ::GetFileAttributesW (targetPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    const auto moved = replacing
        ? ::ReplaceFileW (targetPath.c_str(), path.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
        : ::MoveFileExW (path.c_str(), targetPath.c_str(), MOVEFILE_WRITE_THROUGH);
    if (moved == 0)
        return false;
    path.clear();
    endGuard();
    return true;
}

void TemporaryFile::remove()
{
    if (handle != INVALID_HANDLE_VALUE)
    {
        ::CloseHandle (handle);
        handle = INVALID_HANDLE_VALUE;
    }
    if (! path.empty())
    {
        ::DeleteFileW (path.c_str());
        path.clear();
        endGuard();
    }
}

juce::String TemporaryFile::lastError()
{
    return systemError();
}

// MoveFileExW and ReplaceFileW write through: the folder needs nothing more.
void syncFolder (const juce::File&) {}
} // namespace outputFileSystem
