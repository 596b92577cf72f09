#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Writers of tracker files for tests, from tables of lines: PT3 binary modules (with the
// ProTracker header, headerless, or a TurboSound pair), text modules, and the single-sample and
// single-ornament text files. They write each field as the file layout has it, independently of
// the readers.
namespace trackerfixture
{
// One sample line as the files hold it.
struct Line
{
    bool tone = false, noise = false, envelope = false;   // enabled
    int toneOffset = 0;          // added to the period; the text writes -FFF..+FFF
    bool keepTone = false;
    int field = 0;               // noise or envelope offset, -16..15
    bool keepField = false;
    int volume = 0;              // 0..15
    char slide = '_';            // '+' up, '-' down, '_' none
    bool directionBitAlone = false;   // binary only: the "up" bit without the slide bit
};

struct Sample
{
    int loop = 0;
    std::vector<Line> lines;
};

struct Ornament
{
    int loop = 0;
    std::vector<int> offsets;
};

struct Instruments
{
    std::map<int, Sample> samples;       // by the tracker's number, 1..31
    std::map<int, Ornament> ornaments;   // 0..15
};

inline void putWord (std::string& bytes, std::size_t at, std::size_t value)
{
    bytes[at] = static_cast<char> (value & 0xff);
    bytes[at + 1] = static_cast<char> ((value >> 8) & 0xff);
}

inline std::string padded (std::string text, std::size_t width)
{
    text.resize (width, ' ');
    return text;
}

// b0: slide, direction, five field bits, envelope-off; b1: noise-off, keep tone, keep field,
// tone-off, volume; b2-b3: tone offset, little-endian.
inline std::string lineBytes (const Line& l)
{
    unsigned b0 = (static_cast<unsigned> (l.field) & 31u) << 1;
    if (l.slide != '_')                      b0 |= 0x80;
    if (l.slide == '+' || l.directionBitAlone) b0 |= 0x40;
    if (! l.envelope)                        b0 |= 0x01;

    unsigned b1 = static_cast<unsigned> (l.volume) & 15u;
    if (! l.noise)     b1 |= 0x80;
    if (l.keepTone)    b1 |= 0x40;
    if (l.keepField)   b1 |= 0x20;
    if (! l.tone)      b1 |= 0x10;

    const auto tone = static_cast<unsigned> (l.toneOffset) & 0xffffu;
    return { static_cast<char> (b0), static_cast<char> (b1), static_cast<char> (tone & 0xff), static_cast<char> (tone >> 8) };
}

// One module's bytes: header, a one-entry position list, a pattern table, then the records.
// The header starts with 30 bytes of text naming the program that wrote it.
inline std::string pt3Bytes (const Instruments& instruments, const std::string& writer = "ProTracker 3.6 compilation of ")
{
    std::string bytes = padded (writer, 30) + padded ("fixture", 32) + " by " + padded ("tests", 32);
    bytes += std::string ("\x20\x02\x03\x01\x00", 5);   // mode, note table, speed, positions, loop
    bytes.resize (0xc9, '\0');
    bytes += std::string ("\x00\xff", 2);
    putWord (bytes, 0x67, bytes.size());
    bytes += std::string (6, '\0');

    for (const auto& [number, sample] : instruments.samples)
    {
        putWord (bytes, 0x69 + 2 * static_cast<std::size_t> (number), bytes.size());
        bytes += static_cast<char> (sample.loop);
        bytes += static_cast<char> (sample.lines.size());

        for (const auto& line : sample.lines)
            bytes += lineBytes (line);
    }

    for (const auto& [number, ornament] : instruments.ornaments)
    {
        putWord (bytes, 0xa9 + 2 * static_cast<std::size_t> (number), bytes.size());
        bytes += static_cast<char> (ornament.loop);
        bytes += static_cast<char> (ornament.offsets.size());

        for (const auto offset : ornament.offsets)
            bytes += static_cast<char> (offset);
    }

    return bytes;
}

// Two modules back to back and the footer that gives their sizes.
inline std::string turboSoundPair (const std::string& first, const std::string& second)
{
    std::string footer = "PT3!  PT3!  02TS";
    putWord (footer, 4, first.size());
    putWord (footer, 10, second.size());
    return first + second + footer;
}

inline std::string hex (int value, int digits)
{
    static const char* letters = "0123456789ABCDEF";
    std::string text;

    for (int d = digits - 1; d >= 0; --d)
        text += letters[(value >> (4 * d)) & 15];

    return text;
}

enum class MaskStyle { letters, dots };   // off as "tne" or as "..."

inline std::string sampleLineText (const Line& l, bool loopMark, MaskStyle style, bool decimalNoise = false)
{
    const auto off = [style] (char letter) { return style == MaskStyle::letters ? static_cast<char> (letter + 32) : '.'; };
    std::string text;
    text += l.tone ? 'T' : off ('T');
    text += l.noise ? 'N' : off ('N');
    text += l.envelope ? 'E' : off ('E');
    text += ' ';
    text += (l.toneOffset < 0 ? "-" : "+") + hex (l.toneOffset < 0 ? -l.toneOffset : l.toneOffset, 3) + (l.keepTone ? "^" : "_");
    text += ' ';
    const auto magnitude = l.field < 0 ? -l.field : l.field;
    text += (l.field < 0 ? "-" : "+") + (decimalNoise ? std::string (1, char ('0' + magnitude / 10)) + char ('0' + magnitude % 10) : hex (magnitude, 2));
    text += l.keepField ? "^" : "_";
    text += ' ';
    text += hex (l.volume, 1) + l.slide;

    if (loopMark)
        text += " L";

    return text;
}

inline std::string sampleLinesText (const Sample& sample, MaskStyle style, bool decimalNoise = false)
{
    std::string text;

    for (std::size_t i = 0; i < sample.lines.size(); ++i)
        text += sampleLineText (sample.lines[i], static_cast<int> (i) == sample.loop, style, decimalNoise) + "\r\n";

    return text;
}

inline std::string ornamentLineText (const Ornament& ornament)
{
    std::string text;

    for (std::size_t i = 0; i < ornament.offsets.size(); ++i)
        text += (i > 0 ? "," : "") + std::string (static_cast<int> (i) == ornament.loop ? "L" : "") + std::to_string (ornament.offsets[i]);

    return text;
}

inline std::string vtsText (const Sample& sample, MaskStyle style = MaskStyle::dots)
{
    return "[Sample]\r\n" + sampleLinesText (sample, style) + "\r\n";
}

inline std::string vtoText (const Ornament& ornament)
{
    return "[Ornament]\r\n" + ornamentLineText (ornament) + "\r\n";
}

// A text module block as the tracker writes it: keys, ornaments, samples, one pattern. The
// frame rate is in mHz; an empty one leaves the key out.
inline std::string textModule (const Instruments& instruments, MaskStyle style, bool decimalNoise = false,
                               const std::string& intFreq = "50000")
{
    std::string text = "[Module]\r\nVortexTrackerII=1\r\nVersion=3.6\r\nTitle=fixture\r\nAuthor=tests\r\nNoteTable=2\r\n"
                       "ChipFreq=1773400\r\n";
    if (! intFreq.empty())
        text += "IntFreq=" + intFreq + "\r\n";
    text += "Speed=3\r\n";
    text += decimalNoise ? "Noise=DEC\r\n" : "Noise=HEX\r\n";
    text += "PlayOrder=L0\r\n\r\n";

    for (const auto& [number, ornament] : instruments.ornaments)
        text += "[Ornament" + std::to_string (number) + "]\r\n" + ornamentLineText (ornament) + "\r\n\r\n";

    for (const auto& [number, sample] : instruments.samples)
        text += "[Sample" + std::to_string (number) + "]\r\n" + sampleLinesText (sample, style, decimalNoise) + "\r\n";

    text += "[Pattern0]\r\n....|..|--- .... ....|--- .... ....|--- .... ....\r\n\r\n";
    return text;
}
} // namespace trackerfixture
