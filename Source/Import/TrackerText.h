#pragma once

#include "TrackerInstrument.h"

#include <cstddef>
#include <optional>
#include <string_view>

// The trackers' text formats: a single sample (.vts: "[Sample]" and sample lines), a single
// ornament (.vto: "[Ornament]" and one ornament line) and the text module (.txt, .vt2: one
// "[Module]" block per chip, each with "[OrnamentN]" and "[SampleN]" sections). The bytes are
// read as they are (titles may be in any 8-bit encoding; only the instrument lines matter).
// Readers refuse a file whole, with a short reason; they never touch the bank.
namespace trackerImport
{
inline constexpr std::size_t maxInstrumentTextSize = 64 * 1024;       // a full sample is about 1.5 kB
inline constexpr std::size_t maxModuleTextSize = 4 * 1024 * 1024;     // two chips of 256 patterns, with room
inline constexpr int maxRecordLength = 255;                           // a record's length is one byte
inline constexpr int maxTextModules = 8;                              // TurboSound uses two

// `stem` is the file name without its extension: the files carry no instrument names.
SampleImport readVtsSample (const char* data, std::size_t size, const juce::String& stem);
OrnamentImport readVtoOrnament (const char* data, std::size_t size, const juce::String& stem);
ModuleImport readVortexTextModule (const char* data, std::size_t size, const juce::String& stem);

// One sample line ("TnE +001^ -02_ F- L"); noise digits are decimal when the module says
// Noise=DEC. Empty when the line breaks the grammar.
struct SampleLineText
{
    TrackerLine line;
    bool loopMark = false;
};
std::optional<SampleLineText> parseSampleLine (std::string_view text, bool decimalNoise = false);

// One ornament line ("L0,-12,5"): the offsets and the loop (the last "L" mark, 0 without one).
struct OrnamentLineText
{
    TrackerOrnament ornament;
    int loopMarks = 0;
};
std::optional<OrnamentLineText> parseOrnamentLine (std::string_view text);
} // namespace trackerImport
