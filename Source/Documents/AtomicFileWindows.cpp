#include "AtomicFile.h"

#include <algorithm>
#include <string>

#include <windows.h>

// The Windows implementation: UTF-16 paths, the temporary created with CreateFileW beside the
// target, written through its handle, FlushFileBuffers, then MoveFileExW over the target with
// MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH (which returns once the move is on the
// disk).
namespace atomicFile
{
namespace
{
// One WriteFile at most this many bytes.
constexpr std::size_t chunkBytes = std::size_t { 1 } << 20;

Outcome failed (Failure failure, juce::String systemText = {})
{
    return { failure, std::move (systemText) };
}

juce::String systemText (DWORD code)
{
    wchar_t* text = nullptr;
    const auto length = ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
    auto message = length > 0 && text != nullptr ? juce::String (text).trim().trimCharactersAtEnd (".")
                                                 : "error " + juce::String (static_cast<juce::uint64> (code));
    if (text != nullptr)
        ::LocalFree (text);

    return message.substring (0, 1).toLowerCase() + message.substring (1);
}

Outcome failureFor (DWORD error)
{
    switch (error)
    {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:        return failed (Failure::notWritable);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:     return failed (Failure::diskFull);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:            return failed (Failure::folderMissing);
        default:                         break;
    }

    return failed (Failure::other, systemText (error));
}

std::wstring widePath (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

bool isFolder (DWORD attributes) noexcept
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The temporary: a new hidden file beside the target, never one that was there before.
HANDLE createTemporary (const juce::File& target, std::wstring& temporaryPath)
{
    const auto stem = target.getParentDirectory().getChildFile ("." + target.getFileName() + ".saving-"
                                                                + juce::String (static_cast<juce::uint64> (::GetCurrentProcessId())) + "-");

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporaryPath = widePath (juce::File (stem.getFullPathName() + juce::String (attempt)));
        const auto handle = ::CreateFileW (temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }

    ::SetLastError (ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool writeAll (HANDLE handle, const char* data, std::size_t size)
{
    while (size > 0)
    {
        DWORD written = 0;
        const auto count = static_cast<DWORD> (std::min (size, chunkBytes));
        if (::WriteFile (handle, data, count, &written, nullptr) == 0)
            return false;
        if (written == 0)
        {
            ::SetLastError (ERROR_WRITE_FAULT);
            return false;
        }

        data += written;
        size -= written;
    }

    return true;
}
} // namespace

Outcome write (const juce::File& target, const void* data, std::size_t size)
{
    if (target.getFullPathName().isEmpty())
        return failed (Failure::other, "no file name");

    // The folder first: a name in a missing folder is that, whatever else is wrong with it.
    if (! isFolder (::GetFileAttributesW (widePath (target.getParentDirectory()).c_str())))
        return failed (Failure::folderMissing);
    if (isFolder (::GetFileAttributesW (widePath (target).c_str())))
        return failed (Failure::isFolder);

    std::wstring temporaryPath;
    const auto handle = createTemporary (target, temporaryPath);
    if (handle == INVALID_HANDLE_VALUE)
        return failureFor (::GetLastError());

    // Every step up to the move: the first failure's error, with the temporary gone.
    const auto succeeded = writeAll (handle, static_cast<const char*> (data), size) && ::FlushFileBuffers (handle) != 0;
    auto error = succeeded ? DWORD { 0 } : ::GetLastError();

    if (::CloseHandle (handle) == 0 && error == 0)
        error = ::GetLastError();

    if (error == 0
        && ::MoveFileExW (temporaryPath.c_str(), widePath (target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        error = ::GetLastError();

    if (error != 0)
    {
        ::DeleteFileW (temporaryPath.c_str());
        return failureFor (error);
    }

    return {};
}
} // namespace atomicFile
