#pragma once

#include "TrackerInstrument.h"

#include <cstddef>

// The instruments of a binary PT3 module: 32 sample offsets and 16 ornament offsets in a fixed
// header, each pointing at a record (loop, length, then 4-byte lines or 1-byte offsets).
// Also read: files saved by the text tracker's own header, TurboSound pairs (two modules and a
// 16-byte footer ending in "02TS") and game files that cut the first 100 header bytes (their
// offsets still count from the cut bytes). The reader refuses the file whole when a sample or
// ornament offset points outside its module or a record runs past its end; it allocates only
// the lines the records declare, which the file's size bounds.
namespace trackerImport
{
inline constexpr std::size_t maxPt3Size = 2 * 65536 + 16;   // a TurboSound pair of 64 kB modules

ModuleImport readPt3Module (const char* data, std::size_t size, const juce::String& stem);
} // namespace trackerImport
