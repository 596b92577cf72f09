#include "WavStreamWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <limits>

namespace
{
constexpr int channels = 2;
constexpr std::int64_t riffHeaderAfterSize = 4 + 8 + 16 + 8;          // WAVE, fmt chunk, data chunk header
constexpr std::int64_t rf64HeaderAfterSize = riffHeaderAfterSize + 8 + 28; // and the ds64 chunk

class HeaderBytes
{
public:
    void tag (const char* name) { bytes.insert (bytes.end(), name, name + 4); }

    void u16 (std::uint32_t value)
    {
        for (int i = 0; i < 2; ++i)
            bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    }

    void u32 (std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    }

    void u64 (std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    }

    std::vector<std::uint8_t> bytes;
};

// JUCE's conversion for integer WAV files: full scale is the largest 32-bit integer, clipped.
void scaleToInt32 (const float* source, int* destination, int numFrames) noexcept
{
    for (int i = 0; i < numFrames; ++i)
    {
        const double sample = source[i];
        destination[i] = sample <= -1.0 ? std::numeric_limits<int>::min()
                       : sample >= 1.0  ? std::numeric_limits<int>::max()
                                        : juce::roundToInt (std::numeric_limits<int>::max() * sample);
    }
}

template <typename DestinationFormat>
void interleave (const int* source, std::uint8_t* destination, int channel, int numFrames)
{
    using Source = juce::AudioData::Pointer<juce::AudioData::Int32, juce::AudioData::NativeEndian,
                                            juce::AudioData::NonInterleaved, juce::AudioData::Const>;
    using Destination = juce::AudioData::Pointer<DestinationFormat, juce::AudioData::LittleEndian,
                                                 juce::AudioData::Interleaved, juce::AudioData::NonConst>;
    Destination (destination + channel * Destination::getBytesPerSample(), channels).convertSamples (Source (source), numFrames);
}
} // namespace

WavStreamWriter::Layout WavStreamWriter::layoutFor (std::int64_t numFrames, int bitsPerSample) noexcept
{
    const auto dataBytes = numFrames * channels * (bitsPerSample / 8);
    return dataBytes + riffHeaderAfterSize <= std::numeric_limits<std::uint32_t>::max() ? Layout::riff : Layout::rf64;
}

std::int64_t WavStreamWriter::fileSize (std::int64_t numFrames, int bitsPerSample, Layout layout) noexcept
{
    return 8 + (layout == Layout::riff ? riffHeaderAfterSize : rf64HeaderAfterSize) + numFrames * channels * (bitsPerSample / 8);
}

WavStreamWriter::WavStreamWriter (OutputFile& file, int sampleRate, int bitsPerSample, std::int64_t numFrames, Layout chosen)
    : out (file), rate (sampleRate), bits (bitsPerSample), frames (numFrames), layout (chosen)
{
}

bool WavStreamWriter::writeHeader()
{
    const auto bytesPerFrame = static_cast<std::uint32_t> (channels * bits / 8);
    const auto dataBytes = static_cast<std::uint64_t> (frames) * bytesPerFrame;
    HeaderBytes header;

    if (layout == Layout::riff)
    {
        header.tag ("RIFF");
        header.u32 (static_cast<std::uint32_t> (dataBytes + riffHeaderAfterSize));
        header.tag ("WAVE");
    }
    else
    {
        header.tag ("RF64");
        header.u32 (0xffffffffu);
        header.tag ("WAVE");
        header.tag ("ds64");
        header.u32 (28);
        header.u64 (dataBytes + rf64HeaderAfterSize); // the RIFF size
        header.u64 (dataBytes);
        header.u64 (static_cast<std::uint64_t> (frames));
        header.u32 (0); // no table of other chunk sizes
    }

    header.tag ("fmt ");
    header.u32 (16);
    header.u16 (bits == 32 ? 3 : 1); // IEEE float or integer PCM
    header.u16 (channels);
    header.u32 (static_cast<std::uint32_t> (rate));
    header.u32 (static_cast<std::uint32_t> (rate) * bytesPerFrame);
    header.u16 (bytesPerFrame);
    header.u16 (static_cast<std::uint32_t> (bits));
    header.tag ("data");
    header.u32 (layout == Layout::riff ? static_cast<std::uint32_t> (dataBytes) : 0xffffffffu);

    return out.write (header.bytes.data(), header.bytes.size());
}

bool WavStreamWriter::write (const float* left, const float* right, int numFrames)
{
    const auto bytesPerSample = static_cast<std::size_t> (bits / 8);
    bytes.resize (static_cast<std::size_t> (numFrames) * channels * bytesPerSample);

    if (bits == 32)
    {
        using Source = juce::AudioData::Pointer<juce::AudioData::Float32, juce::AudioData::NativeEndian,
                                                juce::AudioData::NonInterleaved, juce::AudioData::Const>;
        using Destination = juce::AudioData::Pointer<juce::AudioData::Float32, juce::AudioData::LittleEndian,
                                                     juce::AudioData::Interleaved, juce::AudioData::NonConst>;
        const float* sources[] { left, right };
        for (int channel = 0; channel < channels; ++channel)
            Destination (bytes.data() + channel * 4, channels).convertSamples (Source (sources[channel]), numFrames);
    }
    else
    {
        scaled.resize (static_cast<std::size_t> (numFrames));
        const float* sources[] { left, right };
        for (int channel = 0; channel < channels; ++channel)
        {
            scaleToInt32 (sources[channel], scaled.data(), numFrames);
            if (bits == 16)
                interleave<juce::AudioData::Int16> (scaled.data(), bytes.data(), channel, numFrames);
            else
                interleave<juce::AudioData::Int24> (scaled.data(), bytes.data(), channel, numFrames);
        }
    }

    return out.write (bytes.data(), bytes.size());
}
