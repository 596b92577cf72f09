#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// Standard MIDI files byte by byte, so that a test can build any file, a broken one included.
namespace midiBytes
{
using Bytes = std::vector<std::uint8_t>;

Bytes variableLength (std::uint32_t value);

// "MThd" with its 6 bytes: format, number of tracks, division (raw 16 bits).
Bytes header (int format, int numTracks, int division);

// "MTrk", the body's length, the body; with `endOfTrack` the body gets "00 FF 2F 00" first.
Bytes track (const Bytes& body, bool endOfTrack = true);

Bytes join (std::initializer_list<Bytes> parts);

// A note-on at `delta` ticks and its note-off `length` ticks later, channel 1.
Bytes note (std::uint32_t delta, int number, std::uint32_t length);

// A tempo meta event at `delta` ticks.
Bytes tempo (std::uint32_t delta, std::uint32_t microsecondsPerQuarter);

void write (const juce::File& file, const Bytes& bytes);
} // namespace midiBytes
