#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What a VST3 bundle's factory declares about itself and its classes, read straight from the module's
// GetPluginFactory entry point: the parts of the identity that JUCE's PluginDescription leaves out.
struct Vst3FactoryInfo
{
    struct ClassInfo
    {
        juce::String category;      // "Audio Module Class", "Component Controller Class"
        juce::String name;
        juce::String subCategories; // "Instrument|Synth"
        juce::String vendor;
        juce::String version;
        juce::String sdkVersion;
        juce::uint32 classFlags = 0;
        int cardinality = 0;
    };

    juce::String vendor;
    int flags = 0;
    std::vector<ClassInfo> classes;

    // nullopt (with a reason) when the module cannot be opened or lacks the entry points.
    static std::optional<Vst3FactoryInfo> read (const juce::File& bundle, juce::String& error);
};
