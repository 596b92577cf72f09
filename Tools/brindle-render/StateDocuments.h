#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Loads the instrument documents named on the command line (--bank, --sample, --ornament) into a
// processor the way a host recalls a project: the processor's state is read, its bank gets the
// documents with the plug-in's own reader rules, and the state goes back through setStateInformation.
// Returns an error message (a refused document says why), or an empty string.
juce::String applyInstrumentDocuments (juce::AudioProcessor& processor, const RenderOptions& options);
