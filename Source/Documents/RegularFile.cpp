/*
 * Holds the reading loop that both platform files hand an opened regular file to, and the words
 * for each refusal. readOpened fills one growing buffer until the end of the file or until
 * maxBytes + 1 bytes have arrived.
 */
#include "RegularFileReading.h"

#include <algorithm>

namespace regularFile
{
namespace detail
{
Contents refused (Refusal why)
{
    Contents contents;
    contents.refusal = why;
    return contents;
}

Contents readOpened (std::uint64_t reportedSize, std::size_t maxBytes,
                     const std::function<std::int64_t (char* into, std::size_t count)>& readSome)
{
    if (reportedSize > maxBytes)
        return refused (Refusal::tooLarge);

    const auto hinted = static_cast<std::size_t> (reportedSize);
    const auto bound = maxBytes + 1;
    constexpr std::size_t chunk = 64 * 1024;

    Contents contents;
    // One byte beyond the reported size lets the read that meets the end run without growing the
    // buffer. For example, a reported 1000 bytes with maxBytes 1 MiB gives min(1048577, max(1001,
    // 65536)) = 65536.
    contents.bytes.setSize (std::min (bound, std::max (hinted + 1, chunk)), false);
    std::size_t total = 0;

    while (total < bound)
    {
        // The first size is at least 1, so total is above zero here and doubling always grows the
        // buffer, up to the bound.
        if (total == contents.bytes.getSize())
            contents.bytes.setSize (std::min (bound, total * 2), false);

        const auto got = readSome (static_cast<char*> (contents.bytes.getData()) + total,
                                   contents.bytes.getSize() - total);
        if (got < 0)
            return refused (Refusal::unreadable);
        if (got == 0)
            break;

        total += static_cast<std::size_t> (got);
    }

    // Only reaching the bound can push total past maxBytes, so the extra byte arrived and the file
    // is too large.
    if (total > maxBytes)
        return refused (Refusal::tooLarge);

    contents.bytes.setSize (total, false);
    return contents;
}
} // namespace detail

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

    // Refusal::unreadable, and any value outside the enumeration, ends here.
    return "cannot be read";
}
} // namespace regularFile
