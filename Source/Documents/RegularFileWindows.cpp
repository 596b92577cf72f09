#include "RegularFileReading.h"

#include <algorithm>
#include <cstdint>

#include <windows.h>

// The Windows implementation: the file is opened by its UTF-16 path with CreateFileW and judged
// on the open handle (a disk file, not a folder) before anything is read through that handle.
namespace regularFile
{
using detail::refused;

namespace
{
Refusal refusalFor (DWORD error) noexcept
{
    switch (error)
    {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:       return Refusal::missing;
        case ERROR_CANT_RESOLVE_FILENAME: // a loop of links
        case ERROR_PIPE_BUSY:             // a named pipe
        case ERROR_DIRECTORY:             return Refusal::notRegular;
        default:                          return Refusal::unreadable;
    }
}

// Closes the handle on every way out.
struct Handle
{
    explicit Handle (HANDLE toOwn) noexcept : handle (toOwn) {}
    ~Handle() { if (valid()) ::CloseHandle (handle); }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;

    bool valid() const noexcept { return handle != INVALID_HANDLE_VALUE; }

    HANDLE handle;
};

// A disk file, not a folder: what the handle is, whatever the path looked like.
bool isRegular (HANDLE handle) noexcept
{
    BY_HANDLE_FILE_INFORMATION info {};
    return ::GetFileType (handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle (handle, &info) != 0
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Others may read, write or delete the file while it is read, as on POSIX.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
} // namespace

Entry entryOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return Entry::missing;

    const auto attributes = ::GetFileAttributesW (path.toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return refusalFor (::GetLastError()) == Refusal::notRegular ? Entry::other : Entry::missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Entry::folder;

    // A query-only open (no read or write access) that follows links, to see what the entry is.
    const Handle opened (::CreateFileW (path.toWideCharPointer(), 0, shareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (! opened.valid())
        return refusalFor (::GetLastError()) == Refusal::missing ? Entry::missing : Entry::other;

    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType (opened.handle) != FILE_TYPE_DISK || ::GetFileInformationByHandle (opened.handle, &info) == 0)
        return Entry::other;

    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Entry::folder : Entry::regular;
}

Contents read (const juce::File& file, std::size_t maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return refused (Refusal::missing);

    // A folder (or a link to one) cannot be opened as a file at all: say what it is.
    const auto attributes = ::GetFileAttributesW (path.toWideCharPointer());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return refused (refusalFor (::GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refused (Refusal::notRegular);

    // Opening a named pipe or a device does not wait; the handle is what is checked and read from.
    const Handle opened (::CreateFileW (path.toWideCharPointer(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (! opened.valid())
        return refused (refusalFor (::GetLastError()));
    if (! isRegular (opened.handle))
        return refused (Refusal::notRegular);

    LARGE_INTEGER size {};
    if (::GetFileSizeEx (opened.handle, &size) == 0)
        return refused (Refusal::unreadable);

    const auto reported = size.QuadPart > 0 ? static_cast<std::uint64_t> (size.QuadPart) : std::uint64_t { 0 };
    return detail::readOpened (reported, maxBytes, [&opened] (char* into, std::size_t count) -> std::int64_t
    {
        // One ReadFile reads at most 4 GiB - 1 bytes.
        const auto wanted = static_cast<DWORD> (std::min<std::size_t> (count, 1u << 30));
        DWORD got = 0;
        if (::ReadFile (opened.handle, into, wanted, &got, nullptr) == 0)
            return -1;
        return static_cast<std::int64_t> (got);
    });
}
} // namespace regularFile
