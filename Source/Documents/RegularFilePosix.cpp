#include "RegularFileReading.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularFile
{
using detail::refused;

namespace
{
Refusal refusalFor (int error) noexcept
{
    switch (error)
    {
        case ENOENT:
        case ENOTDIR:  return Refusal::missing;
        case ELOOP:    return Refusal::notRegular;
        default:       return Refusal::unreadable;
    }
}

// Closes the descriptor on every way out.
struct Descriptor
{
    explicit Descriptor (int fdToOwn) noexcept : fd (fdToOwn) {}
    ~Descriptor() { if (fd >= 0) ::close (fd); }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int fd;
};

// One read(2) call that a signal does not cut short; -1 on an error.
ssize_t readSome (int fd, void* into, std::size_t count) noexcept
{
    for (;;)
    {
        const auto got = ::read (fd, into, count);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}
} // namespace

Entry entryOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    if (path.isEmpty())
        return Entry::missing;
    if (::stat (path.toRawUTF8(), &info) != 0)
        return refusalFor (errno) == Refusal::notRegular ? Entry::other : Entry::missing;

    if (S_ISREG (info.st_mode))
        return Entry::regular;

    return S_ISDIR (info.st_mode) ? Entry::folder : Entry::other;
}

Contents read (const juce::File& file, std::size_t maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return refused (Refusal::missing);

    // A first look that opens nothing: opening some devices has effects of its own.
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return refused (refusalFor (errno));
    if (! S_ISREG (info.st_mode))
        return refused (Refusal::notRegular);

    // Non-blocking, so that a pipe put in the file's place since the look cannot hold the open;
    // the descriptor is what is checked and read from then on.
    const Descriptor opened (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (opened.fd < 0)
        return refused (refusalFor (errno));
    if (::fstat (opened.fd, &info) != 0)
        return refused (Refusal::unreadable);
    if (! S_ISREG (info.st_mode))
        return refused (Refusal::notRegular);

    // A regular file reads the same either way; the flag goes so that no read can end early.
    if (const auto flags = ::fcntl (opened.fd, F_GETFL); flags < 0 || ::fcntl (opened.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refused (Refusal::unreadable);

    const auto reported = info.st_size > 0 ? static_cast<std::uint64_t> (info.st_size) : std::uint64_t { 0 };
    return detail::readOpened (reported, maxBytes, [&opened] (char* into, std::size_t count)
                               { return static_cast<std::int64_t> (readSome (opened.fd, into, count)); });
}
} // namespace regularFile
