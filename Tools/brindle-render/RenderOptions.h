#pragma once

#include "PlainParameters.h"

#include <optional>
#include <vector>

// The renderer's command line.
struct RenderOptions
{
    struct Setting
    {
        plainParameters::Range range;
        double plainValue = 0.0;
    };

    std::optional<juce::File> plugin;
    std::optional<juce::File> midi;
    juce::File out;
    std::optional<juce::File> bank;
    juce::String factoryBank;   // --bank factory:NAME, one of the banks compiled into the plug-in
    std::optional<juce::File> sample;
    std::optional<juce::File> ornament;
    std::vector<Setting> settings;
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 1.0;
    std::optional<double> seconds;
    int bits = 32;
    bool help = false;
    bool listBanks = false;

    // Fills `options` from the arguments (program name excluded). Returns an error message, or an
    // empty string. Relative paths are taken from the working directory.
    static juce::String parse (const juce::StringArray& arguments, RenderOptions& options);

    static juce::String usage (const juce::String& programName);
};
