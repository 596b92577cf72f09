#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where the renderer finds Brindle.vst3 when no --plugin names one: the bundle built beside this
// program in a build tree, else the one installed for all users, else the one in the user's home.
struct PluginLocation
{
    enum class Origin
    {
        commandLine,     // --plugin
        besideProgram,   // <program folder>/VST3/Brindle.vst3, as a build tree lays it out
        installedSystem, // /usr/lib/vst3/Brindle.vst3, where the package puts it
        installedUser    // ~/.vst3/Brindle.vst3
    };

    juce::File bundle;
    Origin origin = Origin::commandLine;

    // How the summary names the origin, e.g. "installed for all users".
    juce::String describe() const;

    // The folders searched, in order: the program's own, the system's VST3 folder, the user's.
    struct Places
    {
        juce::File programFolder;
        juce::File systemFolder;
        juce::File userFolder;

        // This program's folder, /usr/lib/vst3 and ~/.vst3.
        static Places standard();

        // The bundles looked for, in order, for an error message.
        juce::String listSearched() const;
    };

    static std::optional<PluginLocation> find (const Places& places);
};
