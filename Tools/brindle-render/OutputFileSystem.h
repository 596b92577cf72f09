#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// What OutputFile asks of the operating system, and nothing else: one implementation per platform
// (OutputFilePosix.cpp, OutputFileWindows.cpp). Everything both share (the buffering, the order of
// the steps, the messages) is in OutputFile.cpp.
namespace outputFileSystem
{
// Why `target` must never be written (an existing entry that is not a writable regular file, or
// that is one of `inputs`), or an empty string. For a symbolic link, `resolved` becomes the file it
// names, which is the one to replace.
juce::String refusalOf (const juce::File& target, const std::vector<juce::File>& inputs, juce::File& resolved);

// The hidden temporary file beside the target, which replaces the target once it is complete. It
// is removed when the program is interrupted while it exists, and by remove().
class TemporaryFile
{
public:
    // One write hands the system at most this many bytes.
    static constexpr std::size_t chunkBytes = std::size_t { 1 } << 20;

    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile (const TemporaryFile&) = delete;
    TemporaryFile& operator= (const TemporaryFile&) = delete;

    // Creates the file; false on failure (see lastError()). A file that replaces another gets the
    // replaced file's permissions.
    bool create (const juce::File& target);
    bool isOpen() const noexcept;

    // Writes at most chunkBytes of `data`: how many bytes were written, or -1 on failure.
    std::int64_t writeSome (const std::uint8_t* data, std::size_t size);
    bool seek (std::int64_t position);
    // The file is now `size` bytes long: the system may start putting it on the disk.
    void wrote (std::int64_t size);
    bool flushToDisk();
    bool close();

    // Puts the closed file in place of `target`, for good; false on failure.
    bool replace (const juce::File& target);
    // Closes and deletes the file, if it is still there.
    void remove();

    // The system's reason for the last failure, read right after it.
    static juce::String lastError();

private:
#if JUCE_WINDOWS
    std::wstring path;
    void* handle = reinterpret_cast<void*> (static_cast<std::intptr_t> (-1)); // INVALID_HANDLE_VALUE
#else
    std::string path;
    int descriptor = -1;
    std::int64_t writebackStart = 0; // the first byte not yet sent to the disk
#endif
};

// Makes a rename inside `folder` durable, where the system needs it.
void syncFolder (const juce::File& folder);
} // namespace outputFileSystem
