/*
 * Renders through a plug-in bundle hosted with JUCE's VST3 format. main gives RenderCommand a
 * default bundle searched in the standard places, and a loader that asks the command which bundle
 * applies to the given options. loadBundle first refuses a missing bundle, or one whose module is
 * not a regular file, so the host never waits on a pipe or device. It then scans the file for
 * plug-in types and instantiates the first one at the requested sample rate and block size. Each
 * failure leaves a message in `error` and returns a null processor.
 */
#include "CommandLine.h"
#include "RenderCommand.h"

#include "Documents/RegularFile.h"

#include <juce_events/juce_events.h>

namespace
{
// A bundle is a folder; the module inside it that the host opens must be a regular file, since
// opening a pipe or a device in its place would wait or read without end. Empty when it may be
// loaded (the host itself then refuses what is no plug-in).
juce::String refusalOf (const juce::File& bundle)
{
    const auto path = bundle.getFullPathName();

    // A regular file goes straight to the host, which then judges it. Only a folder goes on to the
    // check of its module.
    switch (regularFile::entryOf (bundle))
    {
        case regularFile::Entry::missing:  return "plug-in not found: " + path;
        case regularFile::Entry::other:    return "cannot load " + path + ": not a regular file or folder";
        case regularFile::Entry::regular:  return {};
        case regularFile::Entry::folder:   break;
    }

    // When no module is named inside the folder, nothing more is checked here and the host is left
    // to judge the bundle.
    const auto module = PluginLocation::moduleInside (bundle);
    if (module == juce::File())
        return {};

    const auto entry = regularFile::entryOf (module);

    // A missing module is not refused here. Only an entry of another kind, or a folder, standing
    // where the module belongs is refused.
    if (entry == regularFile::Entry::other || entry == regularFile::Entry::folder)
        return "cannot load " + path + ": its module " + module.getFullPathName() + " is not a regular file";

    return {};
}

std::unique_ptr<juce::AudioProcessor> loadBundle (const std::optional<PluginLocation>& plugin, const RenderOptions& options,
                                                  juce::String& error)
{
    if (! plugin)
    {
        // The error names the places searched, so the user can tell where a bundle was expected.
        error = "no Brindle.vst3 found (looked for " + PluginLocation::Places::standard().listSearched()
              + "): install Brindle or name the bundle with --plugin";
        return nullptr;
    }

    const auto& bundle = plugin->bundle;

    if (const auto refusal = refusalOf (bundle); refusal.isNotEmpty())
    {
        error = refusal;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // The scan fills `found` with the plug-in types the file holds, and only the first of them is
    // instantiated below.
    format.findAllTypesForFile (found, PluginLocation::fileToOpen (bundle).getFullPathName());

    if (found.isEmpty())
    {
        error = "cannot load " + bundle.getFullPathName() + ": it is not a VST3 plug-in this host can open";
        return nullptr;
    }

    juce::String reason;
    // `reason` receives the format's own explanation when no instance can be made. When it stays
    // empty, the message falls back to "no instance".
    auto instance = format.createInstanceFromDescription (*found.getFirst(), options.sampleRate,
                                                          options.blockSize, reason);

    // The null instance is still returned, so the caller sees failure by the null pointer and
    // learns why from `error`.
    if (instance == nullptr)
        error = "cannot load " + bundle.getFullPathName() + ": " + (reason.isNotEmpty() ? reason : juce::String ("no instance"));

    return instance;
}
} // namespace

int main (int argc, char* argv[])
{
    // The initialiser lives until main returns, so JUCE's message manager exists while the bundle
    // is scanned, loaded and rendered.
    const juce::ScopedJuceInitialiser_GUI juce;

    RenderCommand command;
    command.programName = "brindle-render";
    // The search runs once at startup. The loader below asks the command per run whether this
    // default or a named bundle applies.
    command.defaultPlugin = PluginLocation::find (PluginLocation::Places::standard());
    // The lambda captures `command` by reference, which is valid because `command` outlives run().
    command.loader = [&command] (const RenderOptions& options, juce::String& error)
    {
        return loadBundle (command.pluginFor (options), options, error);
    };
    return command.run (commandLineArguments (argc, argv));
}
