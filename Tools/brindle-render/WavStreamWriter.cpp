#include "WavStreamWriter.h"

#include <limits>

namespace
{
constexpr int channels = 2;

// The framework's WAV header for stereo without metadata: RIFF, WAVE, a 52-byte JUNK chunk that
// the RF64 form fills with its ds64 chunk and the longer format chunk, the format and the data
// chunk's header. Both forms are this long.
constexpr std::int64_t headerBytes = 12 + (8 + 52) + (8 + 16) + 8;

// The writer's RIFF size: the file less the RIFF tag and size.
constexpr std::int64_t riffSizeBeyondData = headerBytes - 8;

// The writer switches to RF64 once this much data is written.
constexpr std::int64_t rf64DataBytes = std::int64_t { 1 } << 32;

std::int64_t dataBytes (std::int64_t numFrames, int bitsPerSample) noexcept
{
    return numFrames * channels * (bitsPerSample / 8);
}
} // namespace

WavStreamWriter::Layout WavStreamWriter::layoutFor (std::int64_t numFrames, int bitsPerSample) noexcept
{
    return dataBytes (numFrames, bitsPerSample) < rf64DataBytes ? Layout::riff : Layout::rf64;
}

std::int64_t WavStreamWriter::fileSize (std::int64_t numFrames, int bitsPerSample) noexcept
{
    return headerBytes + dataBytes (numFrames, bitsPerSample);
}

bool WavStreamWriter::canWrite (std::int64_t numFrames, int bitsPerSample) noexcept
{
    return layoutFor (numFrames, bitsPerSample) == Layout::rf64
        || dataBytes (numFrames, bitsPerSample) + riffSizeBeyondData <= std::numeric_limits<std::uint32_t>::max();
}

WavStreamWriter::WavStreamWriter (std::unique_ptr<juce::OutputStream> stream, int sampleRate, int bitsPerSample)
{
    juce::WavAudioFormat format;
    writer.reset (format.createWriterFor (stream.get(), sampleRate, channels, bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
}

bool WavStreamWriter::write (const float* left, const float* right, int numFrames)
{
    const float* sources[] { left, right, nullptr };
    return writer != nullptr && writer->writeFromFloatArrays (sources, channels, numFrames);
}

void WavStreamWriter::finish()
{
    writer = nullptr;
}
