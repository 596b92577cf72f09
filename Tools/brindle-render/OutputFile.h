#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The renderer's output, written so that no file is ever destroyed: the bytes go to a hidden
// temporary file beside the target, in chunks no larger than one write may be, and only once all
// of them are written and flushed to the disk is the temporary renamed over the target. Until then,
// and after any failure, the target is as it was and the temporary is gone.
class OutputFile
{
public:
    struct Check
    {
        juce::String error;     // empty when the target may be written
        int exitStatus = 0;     // 2 for a target that must never be written, 1 for one that cannot be
        juce::File resolved;    // the file to replace: the target, or the file a symbolic link names
    };

    // A target is refused when it is one of `inputs` (the same file, by device and inode, whatever
    // the path; a folder among the inputs, a plug-in bundle, stands for every file in it), a folder,
    // anything but a regular file (a device, a pipe, a socket), read-only, or in a folder that does
    // not exist.
    static Check check (const juce::File& target, const std::vector<juce::File>& inputs);

    OutputFile() = default;
    ~OutputFile();
    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    // Creates the temporary file beside `target`. An error message, or an empty string.
    juce::String open (const juce::File& target);

    // Appends bytes; false after any failure (see error()).
    bool write (const void* data, std::size_t size);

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
    std::string temporaryPath;
    int descriptor = -1;
    std::vector<std::uint8_t> buffer;
    std::int64_t written = 0;        // bytes handed to the system
    std::int64_t writebackStart = 0; // the first byte not yet sent to the disk
    juce::String failure;
};
