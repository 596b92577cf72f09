#pragma once

#include "OutputFileSystem.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The renderer's output, written so that no file is ever destroyed: the bytes go to a hidden
// temporary file beside the target, in chunks no larger than one write may be, and only once all
// of them are written and flushed to the disk is the temporary renamed over the target. Until then,
// and after any failure, the target is as it was and the temporary is gone. The file can be written
// through a seekable stream, so that a format writer can go back and finish its header.
// The system calls are in outputFileSystem, one file per platform.
class OutputFile
{
public:
    struct Check
    {
        juce::String error;     // empty when the target may be written
        int exitStatus = 0;     // 2 for a target that must never be written, 1 for one that cannot be
        juce::File resolved;    // the file to replace: the target, or the file a symbolic link names
    };

    // A target is refused when it is one of `inputs` (the same file, by device and inode, or on
    // Windows by volume serial number and file index, whatever the path; a folder among the inputs, a plug-in bundle, stands for every file in it), a folder,
    // anything but a regular file (a device, a pipe, a socket), read-only, or in a folder that does
    // not exist.
    static Check check (const juce::File& target, const std::vector<juce::File>& inputs);

    OutputFile() = default;
    ~OutputFile();
    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    // Creates the temporary file beside `target`. An error message, or an empty string.
    juce::String open (const juce::File& target);

    // Writes bytes at the current position; false after any failure (see error()).
    bool write (const void* data, std::size_t size);

    // Moves the position of the next write; false after any failure.
    bool setPosition (std::int64_t position);
    std::int64_t getPosition() const noexcept { return bufferStart + static_cast<std::int64_t> (buffer.size()); }

    // A stream writing into this file, for the framework's format writers, which own their stream.
    // It must not outlive this object; a failed write through it fails this file.
    std::unique_ptr<juce::OutputStream> createStream();

    // Writes what is buffered, flushes it to the disk, closes and renames the temporary over the
    // target. An error message, or an empty string; on an error nothing is left behind.
    juce::String commit();

    // The reason of the first failure of write.
    juce::String error() const { return failure; }

    // Removes the temporary file if one is still there (also done by the destructor).
    void discard();

private:
    bool flushBuffer();
    bool writeAll (const std::uint8_t* data, std::size_t size);
    juce::String fail (const juce::String& what);

    juce::File target;
    outputFileSystem::TemporaryFile temporary;
    std::vector<std::uint8_t> buffer;
    std::int64_t bufferStart = 0;    // where the buffered bytes go: the system's file position
    std::int64_t end = 0;            // the size handed to the system so far
    juce::String failure;
};
