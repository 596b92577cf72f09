#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where the renderer finds Brindle.vst3 when no --plugin names one: the bundle built beside this
// program in a build tree, else the one installed for all users, else the one in the user's home.
// The folders are the system's own VST3 folders: /usr/lib/vst3 and ~/.vst3 on Linux;
// C:\Program Files\Common Files\VST3 and %LOCALAPPDATA%\Programs\Common\VST3 on Windows.
struct PluginLocation
{
    enum class Origin
    {
        commandLine,     // --plugin
        besideProgram,   // <program folder>/VST3/Brindle.vst3, as a build tree lays it out
        installedSystem, // /usr/lib/vst3/Brindle.vst3, where the package puts it (Common Files\VST3 on Windows)
        installedUser    // ~/.vst3/Brindle.vst3 (the user's Programs\Common\VST3 on Windows)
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

        // This program's folder, the system's VST3 folder and the user's.
        static Places standard();

        // The bundles looked for, in order, for an error message.
        juce::String listSearched() const;
    };

    static std::optional<PluginLocation> find (const Places& places);

    // The module file inside a bundle that a host opens on this system:
    // Contents/<machine>-linux/<Name>.so on Linux, Contents/x86_64-win/<Name>.vst3 on Windows.
    // No file when the machine's name cannot be had.
    static juce::File moduleInside (const juce::File& bundle);

    // What the framework's VST3 hosting is given to open: on Windows the module inside a bundle
    // folder (JUCE 7 opens that file there, not the folder), elsewhere the bundle itself.
    static juce::File fileToOpen (const juce::File& bundle);
};
