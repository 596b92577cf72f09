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
    std::optional<juce::File> sample;
    std::optional<juce::File> ornament;
    std::vector<Setting> settings;
    double sampleRate = 48000.0;
    std::vector<int> blockSizes { 512 };
    double tailSeconds = 1.0;
    std::optional<double> seconds;
    int bits = 32;
    bool help = false;

    // Fills `options` from the arguments (program name excluded). Returns an error message, or an
    // empty string. Relative paths are taken from the working directory. With `allowBlockList`,
    // --block also takes a comma-separated list of sizes used in turn.
    static juce::String parse (const juce::StringArray& arguments, RenderOptions& options, bool allowBlockList = false);

    static juce::String usage (const juce::String& programName);
};
