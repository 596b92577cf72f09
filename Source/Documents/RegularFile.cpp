#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularFile
{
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

Contents refused (Refusal why)
{
    Contents contents;
    contents.refusal = why;
    return contents;
}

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

    // A file that is already too large is refused unread. Otherwise the reported size is a
    // hint for the first allocation, never a limit: the file may grow while it is read.
    if (info.st_size > 0 && static_cast<std::uint64_t> (info.st_size) > maxBytes)
        return refused (Refusal::tooLarge);

    const auto hinted = info.st_size > 0 ? static_cast<std::size_t> (info.st_size) : std::size_t { 0 };
    const auto bound = maxBytes + 1;
    constexpr std::size_t chunk = 64 * 1024;

    Contents contents;
    contents.bytes.setSize (std::min (bound, std::max (hinted + 1, chunk)), false);
    std::size_t total = 0;

    while (total < bound)
    {
        if (total == contents.bytes.getSize())
            contents.bytes.setSize (std::min (bound, total * 2), false);

        const auto got = readSome (opened.fd, static_cast<char*> (contents.bytes.getData()) + total,
                                   contents.bytes.getSize() - total);
        if (got < 0)
            return refused (Refusal::unreadable);
        if (got == 0)
            break;

        total += static_cast<std::size_t> (got);
    }

    if (total > maxBytes)
        return refused (Refusal::tooLarge);

    contents.bytes.setSize (total, false);
    return contents;
}

const char* describe (Refusal refusal) noexcept
{
    switch (refusal)
    {
        case Refusal::none:        return "";
        case Refusal::missing:     return "not found";
        case Refusal::notRegular:  return "not a regular file";
        case Refusal::tooLarge:    return "too large";
        case Refusal::unreadable:  break;
    }

    return "cannot be read";
}
} // namespace regularFile
