#include "RenderCommand.h"

#include <juce_events/juce_events.h>

namespace
{
// The bundle built with this program sits beside it; a build tree that moved falls back to the
// path it was built at.
juce::File defaultBundle()
{
    const auto here = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto beside = here.getChildFile ("VST3/Brindle.vst3");
    return beside.isDirectory() ? beside : juce::File (BRINDLE_DEFAULT_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioProcessor> loadBundle (const RenderOptions& options, juce::String& error)
{
    const auto bundle = options.plugin.value_or (defaultBundle());

    if (! bundle.exists())
    {
        error = "plug-in not found: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "cannot load " + bundle.getFullPathName() + ": it is not a VST3 plug-in this host can open";
        return nullptr;
    }

    juce::String reason;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), options.sampleRate,
                                                          options.blockSize, reason);

    if (instance == nullptr)
        error = "cannot load " + bundle.getFullPathName() + ": " + (reason.isNotEmpty() ? reason : juce::String ("no instance"));

    return instance;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    RenderCommand command;
    command.programName = "brindle-render";
    command.loader = loadBundle;
    command.defaultPlugin = defaultBundle();
    return command.run (juce::StringArray (argv + 1, argc - 1));
}
