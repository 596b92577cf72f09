#pragma once

#include "RegularFile.h"

#include <cstdint>
#include <functional>

// What both halves of regularFile::read share, once the system has opened the file and judged it a
// regular file (RegularFile.cpp); the opening and judging are the platform's own
// (RegularFilePosix.cpp, RegularFileWindows.cpp).
namespace regularFile::detail
{
Contents refused (Refusal why);

// Reads an opened regular file to its end, but never more than maxBytes + 1 bytes. `reportedSize`
// (what the system says the file holds, 0 when unknown) refuses a file already too large unread
// and sizes the first allocation; it is never a limit, since the file may grow while it is read.
// `readSome` reads up to `count` bytes into `into`: how many it read, 0 at the end, -1 on an error.
Contents readOpened (std::uint64_t reportedSize, std::size_t maxBytes,
                     const std::function<std::int64_t (char* into, std::size_t count)>& readSome);
} // namespace regularFile::detail
