#pragma once

#include "OutputFile.h"

#include <cstdint>
#include <vector>

// A stereo WAV file written as it is rendered. The length is known before the first sample, so the
// header is written once, first: a RIFF header while the sizes fit its 32 bits, else an RF64 header
// (the 64-bit form of WAV) with the sizes in its ds64 chunk. Samples are converted exactly as
// JUCE's WAV writer converts them: 16 and 24-bit from the float scaled to 32-bit integers and
// shortened, 32-bit as IEEE floats.
class WavStreamWriter
{
public:
    enum class Layout
    {
        riff,
        rf64
    };

    static Layout layoutFor (std::int64_t numFrames, int bitsPerSample) noexcept;
    static std::int64_t fileSize (std::int64_t numFrames, int bitsPerSample, Layout layout) noexcept;

    // bitsPerSample: 16, 24 or 32.
    WavStreamWriter (OutputFile& file, int sampleRate, int bitsPerSample, std::int64_t numFrames, Layout layout);

    bool writeHeader();
    bool write (const float* left, const float* right, int numFrames);

private:
    OutputFile& out;
    int rate;
    int bits;
    std::int64_t frames;
    Layout layout;
    std::vector<int> scaled;
    std::vector<std::uint8_t> bytes;
};
