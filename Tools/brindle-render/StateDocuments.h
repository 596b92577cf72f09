#pragma once

#include "RenderOptions.h"

#include "Import/FileKinds.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Where the single documents went.
struct DocumentSlots
{
    int sample = 0;                 // 1..16 for --sample, else 0
    int ornament = 0;               // 1..16 for --ornament, else 0
    bool ornamentNeedsSelecting = false; // no ornament was selected: the render must select `ornament`
    juce::StringArray notices;      // what an imported tracker file could not bring over exactly
};

// The instrument files named on the command line (--bank, --sample, --ornament), each read once,
// before the plug-in is loaded: only regular files within their kind's cap (FileKinds.h). A
// Brindle document is parsed and its type checked here; a tracker file (.vts, .vto; .pt3, .txt,
// .vt2 for the bank) is judged by the plug-in's own importer when it is applied.
struct InstrumentFiles
{
    fileKinds::Opened bank, sample, ornament;
};

// Returns an error message (a refused file says why), or an empty string.
juce::String readInstrumentFiles (const RenderOptions& options, InstrumentFiles& files);

// Loads the files read above into a processor the way a host recalls a project: the processor's
// state is read, its bank gets the documents with the plug-in's own reader rules, and the state
// goes back through setStateInformation. A sample goes into the selected sample slot; an ornament
// into the selected ornament slot, or, when none is selected (slot 0 plays no ornament), into
// slot 1, which the render then selects. Tracker files are imported by the plug-in's own importer,
// as the window's Load and Load All do. Returns an error message (a refused document says why), or
// an empty string.
juce::String applyInstrumentDocuments (juce::AudioProcessor& processor, const RenderOptions& options,
                                       const InstrumentFiles& files, DocumentSlots& slots);
