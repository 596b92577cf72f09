/*
 * Finds the Brindle bundle by trying three folders in a fixed order, with each platform's folder
 * choices picked at compile time, and maps a bundle to the file a host opens. Places::standard
 * fills in the program's folder and the system and user VST3 folders. find and listSearched both
 * go beside-program, then system, then user, so an error message names the paths in the order they
 * were tried. moduleInside builds the platform's module path inside a bundle, and fileToOpen uses
 * it only on Windows, and only for a bundle that is a folder.
 */
#include "PluginLocation.h"

#if ! JUCE_WINDOWS
 #include <sys/utsname.h>
#endif

namespace
{
const char* const bundleName = "Brindle.vst3";

#if JUCE_WINDOWS
// A folder from the environment, or the usual one when the variable is not set.
juce::File environmentFolder (const char* variable, const juce::String& fallback)
{
    // getEnvironmentVariable returns the fallback itself when the variable is not set.
    return juce::File (juce::SystemStats::getEnvironmentVariable (variable, fallback));
}

juce::File systemVst3Folder()
{
    return environmentFolder ("CommonProgramFiles", "C:\\Program Files\\Common Files").getChildFile ("VST3");
}

juce::File userVst3Folder()
{
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData).getChildFile ("Programs")
        .getChildFile ("Common").getChildFile ("VST3");
}
#else
juce::File systemVst3Folder()
{
    return juce::File ("/usr/lib/vst3");
}

juce::File userVst3Folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}
#endif

juce::File besideProgram (const juce::File& programFolder)
{
    return programFolder.getChildFile ("VST3").getChildFile (bundleName);
}
} // namespace

juce::String PluginLocation::describe() const
{
    // Each of the four origins has its own text.
    switch (origin)
    {
        case Origin::commandLine:     return "given with --plugin";
        case Origin::besideProgram:   return "built beside this program";
        case Origin::installedSystem: return "installed for all users";
        case Origin::installedUser:   return "installed for this user";
    }
    // Reached only for a value outside the enum; the summary then shows empty parentheses.
    return {};
}

PluginLocation::Places PluginLocation::Places::standard()
{
    return { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory(), systemVst3Folder(),
             userVst3Folder() };
}

juce::String PluginLocation::Places::listSearched() const
{
    return besideProgram (programFolder).getFullPathName() + ", " + systemFolder.getChildFile (bundleName).getFullPathName()
         + ", " + userFolder.getChildFile (bundleName).getFullPathName();
}

std::optional<PluginLocation> PluginLocation::find (const Places& places)
{
    // A bundle is a folder; a file of that name is not one and is passed over.
    for (const auto& candidate : { PluginLocation { besideProgram (places.programFolder), Origin::besideProgram },
                                   PluginLocation { places.systemFolder.getChildFile (bundleName), Origin::installedSystem },
                                   PluginLocation { places.userFolder.getChildFile (bundleName), Origin::installedUser } })
        if (candidate.bundle.isDirectory())
            return candidate;
    // None of the three candidates is a folder; the caller gets nothing and can use listSearched
    // to say where it looked.
    return std::nullopt;
}

juce::File PluginLocation::moduleInside (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // Brindle is built for x86-64 only.
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
#else
    utsname machine {};
    // A failed uname gives an empty File, so the caller gets no module rather than a wrong path.
    if (::uname (&machine) != 0)
        return {};
    // The machine name builds the folder: "x86_64" with Brindle.vst3 gives
    // Contents/x86_64-linux/Brindle.so.
    return bundle.getChildFile ("Contents").getChildFile (juce::String (machine.machine) + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
#endif
}

juce::File PluginLocation::fileToOpen (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // A bundle that is not a folder on Windows is passed on as it is, as on other systems.
    if (bundle.isDirectory())
        return moduleInside (bundle);
#endif
    return bundle;
}
