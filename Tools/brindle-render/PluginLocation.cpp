#include "PluginLocation.h"

namespace
{
const char* const bundleName = "Brindle.vst3";
const char* const systemVst3Folder = "/usr/lib/vst3";

juce::File besideProgram (const juce::File& programFolder)
{
    return programFolder.getChildFile ("VST3").getChildFile (bundleName);
}
} // namespace

juce::String PluginLocation::describe() const
{
    switch (origin)
    {
        case Origin::commandLine:     return "given with --plugin";
        case Origin::besideProgram:   return "built beside this program";
        case Origin::installedSystem: return "installed for all users";
        case Origin::installedUser:   return "installed for this user";
    }
    return {};
}

PluginLocation::Places PluginLocation::Places::standard()
{
    return { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory(),
             juce::File (systemVst3Folder),
             juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3") };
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
    return std::nullopt;
}
