/*
 * Gathers the renderer's output in memory and writes it to the temporary file in pieces of at most
 * chunkBytes, keeping track of the file position itself. Small writes collect in buffer, and a
 * seek or an oversized write flushes it first. The first failure is kept and makes every later
 * write, seek and the commit fail. commit flushes, syncs, closes and renames in that order, and
 * any failure on that path removes the temporary.
 */
#include "OutputFile.h"

#include <algorithm>

namespace
{
// A stream into an OutputFile that does not own it: a format writer deletes its stream when it is
// done, and the file stays with its owner to be committed.
class StreamIntoFile final : public juce::OutputStream
{
public:
    explicit StreamIntoFile (OutputFile& outputFile) : file (outputFile) {}

    void flush() override {} // the file is flushed to the disk when it is committed
    bool setPosition (juce::int64 position) override { return file.setPosition (position); }
    juce::int64 getPosition() override { return file.getPosition(); }
    bool write (const void* data, size_t size) override { return file.write (data, size); }

private:
    OutputFile& file;
};

constexpr auto chunkBytes = outputFileSystem::TemporaryFile::chunkBytes;
} // namespace

OutputFile::Check OutputFile::check (const juce::File& target, const std::vector<juce::File>& inputs)
{
    Check result;
    result.resolved = target;
    const auto path = target.getFullPathName();

    if (const auto why = outputFileSystem::refusalOf (target, inputs, result.resolved); why.isNotEmpty())
    {
        result.error = "--out " + path + " is refused: " + why;
        result.exitStatus = 2;
        return result;
    }

    // This is checked on the resolved file, so for a symbolic link it is the folder of the file
    // the link names.
    if (! result.resolved.getParentDirectory().isDirectory())
    {
        result.error = "cannot write " + path + ": the folder does not exist";
        result.exitStatus = 1;
    }

    return result;
}

OutputFile::~OutputFile()
{
    discard();
}

juce::String OutputFile::fail (const juce::String& what)
{
    // Only the first failure is recorded; later calls return it unchanged.
    if (failure.isEmpty())
        failure = "cannot write " + target.getFullPathName() + ": " + what;
    return failure;
}

juce::String OutputFile::open (const juce::File& targetFile)
{
    target = targetFile;

    if (! temporary.create (target))
        return fail (outputFileSystem::TemporaryFile::lastError());

    buffer.reserve (chunkBytes);
    return {};
}

bool OutputFile::writeAll (const std::uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        // The system may take fewer bytes than offered, so the loop continues from where it
        // stopped. end holds the furthest byte written, so seeking back to rewrite a header never
        // lowers it.
        const auto count = temporary.writeSome (data, std::min (size, chunkBytes));
        if (count < 0)
        {
            fail (outputFileSystem::TemporaryFile::lastError());
            return false;
        }
        data += count;
        size -= static_cast<std::size_t> (count);
        bufferStart += count;
        end = std::max (end, bufferStart);
    }
    return true;
}

bool OutputFile::flushBuffer()
{
    const auto ok = writeAll (buffer.data(), buffer.size());
    // The buffer is emptied even after a failure; failure is then set, so no later write is
    // accepted.
    buffer.clear();
    if (ok)
        temporary.wrote (end);
    return ok;
}

bool OutputFile::write (const void* data, std::size_t size)
{
    if (! temporary.isOpen() || failure.isNotEmpty())
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    // Example with chunkBytes of 1 MiB: 1000 bytes buffered plus 1 MiB arriving do not fit, so the
    // 1000 bytes are written out first and the 1 MiB goes straight to the file without being
    // copied.
    if (buffer.size() + size <= chunkBytes)
    {
        buffer.insert (buffer.end(), bytes, bytes + size);
        return true;
    }

    return flushBuffer() && writeAll (bytes, size);
}

bool OutputFile::setPosition (std::int64_t position)
{
    if (! temporary.isOpen() || failure.isNotEmpty())
        return false;
    // Otherwise the buffered bytes must first go to bufferStart, where they belong; after the
    // seek, the empty buffer starts at the new position.
    if (position == getPosition())
        return true;
    if (! flushBuffer())
        return false;

    if (! temporary.seek (position))
    {
        fail (outputFileSystem::TemporaryFile::lastError());
        return false;
    }
    bufferStart = position;
    return true;
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    return std::make_unique<StreamIntoFile> (*this);
}

juce::String OutputFile::commit()
{
    if (! temporary.isOpen() && failure.isEmpty())
        fail ("the file was not opened");

    if (failure.isEmpty() && flushBuffer() && ! temporary.flushToDisk())
        fail (outputFileSystem::TemporaryFile::lastError());

    // The temporary is closed even after a failure, so that discard can remove it.
    if (temporary.isOpen() && ! temporary.close())
        fail (outputFileSystem::TemporaryFile::lastError());

    if (failure.isEmpty() && ! temporary.replace (target))
        fail (outputFileSystem::TemporaryFile::lastError());

    if (failure.isNotEmpty())
    {
        discard();
        return failure;
    }

    // The folder is synced only after a successful rename, so that the rename itself reaches the
    // disk.
    outputFileSystem::syncFolder (target.getParentDirectory());
    return {};
}

void OutputFile::discard()
{
    temporary.remove();
}
