#include "RenderCommand.h"

#include <juce_events/juce_events.h>

namespace
{
std::unique_ptr<juce::AudioProcessor> loadBundle (const std::optional<PluginLocation>& plugin, const RenderOptions& options,
                                                  juce::String& error)
{
    if (! plugin)
    {
        error = "no Brindle.vst3 found (looked for " + PluginLocation::Places::standard().listSearched()
              + "): install Brindle or name the bundle with --plugin";
        return nullptr;
    }

    const auto& bundle = plugin->bundle;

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
    command.defaultPlugin = PluginLocation::find (PluginLocation::Places::standard());
    command.loader = [&command] (const RenderOptions& options, juce::String& error)
    {
        return loadBundle (command.pluginFor (options), options, error);
    };
    return command.run (juce::StringArray (argv + 1, argc - 1));
}
