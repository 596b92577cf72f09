#pragma once

#include "PluginLocation.h"
#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// The whole renderer run, apart from where the processor comes from: parse the command line, check
// the output, read the MIDI file, get the processor, apply documents and parameters, render while
// streaming the WAV file, and print the summary. Returns the exit status: 0 success, 1 failure,
// 2 command-line error or a limit passed.
struct RenderCommand
{
    using Loader = std::function<std::unique_ptr<juce::AudioProcessor> (const RenderOptions& options,
                                                                        juce::String& error)>;

    juce::String programName;
    Loader loader;
    std::optional<PluginLocation> defaultPlugin; // loaded without --plugin; the output must never be it

    // The bundle a run loads: the one given with --plugin, else the default one.
    std::optional<PluginLocation> pluginFor (const RenderOptions& options) const;

    int run (const juce::StringArray& arguments) const;
};
