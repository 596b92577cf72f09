#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Reading a file whose path came from outside (a dialog, a command line), which may name
// anything: only a regular file, after symbolic links are followed, is opened at all, and it is
// read up to a bound whatever size it reports, so that a pipe cannot block the reader and
// /dev/zero, /dev/urandom or a file that grows while it is read cannot fill the memory. System
// calls on the calling thread (RegularFilePosix.cpp, RegularFileWindows.cpp); no state.
namespace regularFile
{
enum class Refusal
{
    none,
    missing,      // nothing at the path (or an empty path)
    notRegular,   // a folder, pipe, socket, device, or a loop of links
    tooLarge,     // more than the bound, counted while reading
    unreadable    // there, but it could not be opened or read
};

struct Contents
{
    juce::MemoryBlock bytes;   // empty unless accepted
    Refusal refusal = Refusal::none;

    bool accepted() const noexcept { return refusal == Refusal::none; }
};

// The whole file, when it is a regular file of at most `maxBytes` bytes. Reads at most
// maxBytes + 1 bytes and refuses the file as too large when that last byte arrives. The file is
// opened without blocking and checked again on the open descriptor, so that nothing put in its
// place after the first look is read either.
Contents read (const juce::File& file, std::size_t maxBytes);

// What is at the path, after links, without opening it.
enum class Entry
{
    missing,
    regular,
    folder,
    other   // pipe, socket, device, or a loop of links
};

Entry entryOf (const juce::File& file);

// The refusal in a few words: "not found", "not a regular file", "too large", "cannot be read".
const char* describe (Refusal refusal) noexcept;
} // namespace regularFile
