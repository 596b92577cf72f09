#pragma once

#include "Bank/InstrumentBank.h"
#include "TrackerInstrument.h"

#include <juce_core/juce_core.h>

#include <vector>

// The tracker world's files where a Brindle file would go: a single sample (.vts) where a
// sample is loaded, a single ornament (.vto) where an ornament is, a module (.pt3, or the text
// modules .txt and .vt2) where a bank is. Told apart by their extension; read as untrusted input,
// whole or not at all.
namespace trackerFiles
{
enum class Target
{
    sample,
    ornament,
    bank
};

// Whether a load into `target` reads `file` as a tracker file.
bool isTrackerFile (const juce::File& file, Target target);

// The chooser patterns of the tracker files that `target` takes ("*.vts").
juce::String patternsFor (Target target);

struct Outcome
{
    trackerImport::Verdict verdict;
    std::vector<trackerImport::Notice> notices;   // steps that could not be mapped exactly

    bool accepted() const noexcept { return verdict.accepted(); }
};

// Reads the file and, when it is accepted, applies it: into `slot` for a sample (0..15) or an
// ornament (0..16), as Load All does for a bank. A refused file leaves the bank unchanged.
// Instruments are named after the file's stem.
Outcome importFile (InstrumentBank& bank, const juce::File& file, Target target, int slot);

// One line for the musician: the first notice, and how many more there are.
juce::String summary (const std::vector<trackerImport::Notice>& notices);
} // namespace trackerFiles
