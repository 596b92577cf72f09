#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Writing a file the musician saves, so that a failed save never leaves the file it was to
// replace half-written: the bytes go to a new temporary file beside the target (same folder, so
// the same file system), which is flushed to the disk and only then renamed over the target. On
// any failure the temporary is removed and the target is as it was. On POSIX a file that is
// replaced keeps its permissions, and a symbolic link stays while the file it names is replaced.
// AtomicFilePosix.cpp is the POSIX implementation, AtomicFileWindows.cpp the Windows one. System
// calls on the calling thread; no state.
namespace atomicFile
{
// Why a write failed, in the few kinds the musician can act on.
enum class Failure
{
    none,
    notWritable,     // the folder (or the file system) refuses writes
    diskFull,        // no space left, or over a quota
    isFolder,        // a folder has the target's name
    folderMissing,   // the target's folder is not there (or is not a folder)
    other            // anything else: `systemText` says what
};

struct Outcome
{
    Failure failure = Failure::none;
    juce::String systemText;   // for `other`: the system's own words, starting in lower case

    bool written() const noexcept { return failure == Failure::none; }
};

// Writes `size` bytes as the whole content of `target`, replacing what is there.
Outcome write (const juce::File& target, const void* data, std::size_t size);

// The failure in a few words, for the grid's notice; empty for an outcome that was written.
inline juce::String describe (const Outcome& outcome)
{
    switch (outcome.failure)
    {
        case Failure::none:           return {};
        case Failure::notWritable:    return "folder is not writable";
        case Failure::diskFull:       return "disk is full";
        case Failure::isFolder:       return "path is a folder";
        case Failure::folderMissing:  return "folder no longer exists";
        case Failure::other:          break;
    }

    return outcome.systemText;
}
} // namespace atomicFile
