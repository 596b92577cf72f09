#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

// A stereo WAV file written as it is rendered, by the framework's WAV writer. That writer starts
// with a header sized for both forms of the file and, when finished, goes back to the start and
// writes the final one: RIFF while the data is under 4 GiB, RF64 (WAV with its sizes in a 64-bit
// ds64 chunk) from 4 GiB on. Samples are 16 or 24-bit integers or 32-bit floats.
class WavStreamWriter
{
public:
    enum class Layout
    {
        riff,
        rf64
    };

    // What the writer makes of this many frames.
    static Layout layoutFor (std::int64_t numFrames, int bitsPerSample) noexcept;
    static std::int64_t fileSize (std::int64_t numFrames, int bitsPerSample) noexcept;

    // False for the few lengths whose data lies within 96 bytes under 4 GiB: the file's RIFF size
    // would pass 32 bits while the writer, which switches to RF64 only at 4 GiB of data, still
    // writes RIFF, with a size that wraps around.
    static bool canWrite (std::int64_t numFrames, int bitsPerSample) noexcept;

    // Writes the first header into `stream`, which must be seekable. bitsPerSample: 16, 24 or 32.
    WavStreamWriter (std::unique_ptr<juce::OutputStream> stream, int sampleRate, int bitsPerSample);

    bool write (const float* left, const float* right, int numFrames);

    // Goes back and writes the final header, then lets the stream go; nothing is written after.
    // It must be called before the file is flushed and put in place.
    void finish();

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
