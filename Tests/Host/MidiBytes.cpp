/*
 * Builds Standard MIDI File pieces as byte vectors: the header chunk, a track chunk with its
 * big-endian length, variable-length quantities, note pairs and tempo meta events. join
 * concatenates pieces in the order given, so a test writes join ({ header (...), track (...) })
 * and stores it with write.
 */
#include "Host/MidiBytes.h"

namespace midiBytes
{
// Seven bits per byte, most significant group first, 0x80 on every byte but the last; 480 (0x1E0)
// gives 0x60, then 3 is put in front as 0x83, so {0x83, 0x60}. Zero gives {0x00}.
Bytes variableLength (std::uint32_t value)
{
    Bytes out { static_cast<std::uint8_t> (value & 0x7f) };
    for (value >>= 7; value != 0; value >>= 7)
        out.insert (out.begin(), static_cast<std::uint8_t> ((value & 0x7f) | 0x80));
    return out;
}

Bytes header (int format, int numTracks, int division)
{
    // Each field keeps only its low 16 bits, big-endian, and the declared length is always 6.
    return { 'M', 'T', 'h', 'd', 0, 0, 0, 6,
             static_cast<std::uint8_t> (format >> 8), static_cast<std::uint8_t> (format),
             static_cast<std::uint8_t> (numTracks >> 8), static_cast<std::uint8_t> (numTracks),
             static_cast<std::uint8_t> (division >> 8), static_cast<std::uint8_t> (division) };
}

Bytes track (const Bytes& body, bool endOfTrack)
{
    const Bytes end { 0x00, 0xff, 0x2f, 0x00 };
    // The length covers the end-of-track bytes only when they are appended.
    const auto size = static_cast<std::uint32_t> (body.size() + (endOfTrack ? end.size() : 0));
    const Bytes chunkHeader { 'M', 'T', 'r', 'k', static_cast<std::uint8_t> (size >> 24), static_cast<std::uint8_t> (size >> 16),
                              static_cast<std::uint8_t> (size >> 8), static_cast<std::uint8_t> (size) };
    return endOfTrack ? join ({ chunkHeader, body, end }) : join ({ chunkHeader, body });
}

Bytes join (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        out.insert (out.end(), part.begin(), part.end());
    return out;
}

Bytes note (std::uint32_t delta, int number, std::uint32_t length)
{
    const auto key = static_cast<std::uint8_t> (number);
    // Status 0x90/0x80 with channel nibble 0, velocity 100 on and 0 off; `length` is the
    // note-off's delta time.
    return join ({ variableLength (delta), { 0x90, key, 100 }, variableLength (length), { 0x80, key, 0 } });
}

Bytes tempo (std::uint32_t delta, std::uint32_t microsecondsPerQuarter)
{
    // FF 51 03 and three bytes: only the low 24 bits of the tempo are written.
    return join ({ variableLength (delta),
                   { 0xff, 0x51, 0x03, static_cast<std::uint8_t> (microsecondsPerQuarter >> 16),
                     static_cast<std::uint8_t> (microsecondsPerQuarter >> 8), static_cast<std::uint8_t> (microsecondsPerQuarter) } });
}

void write (const juce::File& file, const Bytes& bytes)
{
    file.replaceWithData (bytes.data(), bytes.size());
}
} // namespace midiBytes
