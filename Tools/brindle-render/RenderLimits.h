#pragma once

#include <cstddef>
#include <cstdint>

// What the renderer accepts. Everything past these is refused before any audio is rendered, with
// a message naming the limit; nothing is ever wrapped or cut to fit.
namespace renderLimits
{
// A render, and every MIDI event in it, lies within the first 24 hours.
constexpr std::int64_t maxSeconds = 24 * 60 * 60;
constexpr const char* maxSecondsText = "24 hours (86400 s)";

// A MIDI file is read into memory whole; at most this many bytes and this many events.
constexpr std::int64_t maxMidiFileBytes = std::int64_t { 64 } << 20;
constexpr std::size_t maxMidiEvents = 10'000'000;

// At most this many events fall into one block: the host's and the plug-in's MIDI buffers take
// time growing with the square of a block's events (100,000 in one block take 14 s).
constexpr std::size_t maxEventsPerBlock = 4096;
} // namespace renderLimits
