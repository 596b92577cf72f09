#include "FileCommands.h"

#include "InstrumentDocuments.h"
#include "Processor/BrindleAudioProcessor.h"

namespace
{
const char* const sampleExtension = ".brsmp";
const char* const ornamentExtension = ".brorn";
const char* const allExtension = ".brall";

// Tells the host that the bank changed and repaints the editor, once the load that posted it
// has returned. Holds the processor's lifetime token: a host may destroy the instance
// between posting and delivery.
class TrackerDataChangedMessage : public juce::CallbackMessage
{
public:
    TrackerDataChangedMessage (BrindleAudioProcessor& processorToTell, std::shared_ptr<std::atomic<bool>> aliveToken)
        : processor (&processorToTell), alive (std::move (aliveToken))
    {
    }

    void messageCallback() override
    {
        if (! alive->load())
            return;

        processor->markTrackerDataChanged();

        if (auto* editor = processor->getActiveEditor())
            editor->repaint();
    }

private:
    BrindleAudioProcessor* processor;
    std::shared_ptr<std::atomic<bool>> alive;
};
} // namespace

FileCommands::FileCommands (BrindleAudioProcessor& processorToServe)
    : processor (processorToServe)
{
}

FileCommands::~FileCommands()
{
    alive->store (false);
}

void FileCommands::saveSampleFile()
{
    const auto& bank = processor.getBank();
    save ("Save Sample", sampleExtension, documents::sampleDocument (bank, bank.currentSampleSlot()));
}

void FileCommands::loadSampleFile()
{
    load ("Load Sample", sampleExtension, &FileCommands::loadSampleFrom);
}

void FileCommands::saveOrnamentFile()
{
    const auto& bank = processor.getBank();
    save ("Save Ornament", ornamentExtension, documents::ornamentFileDocument (bank, bank.currentOrnamentSlot()));
}

void FileCommands::loadOrnamentFile()
{
    load ("Load Ornament", ornamentExtension, &FileCommands::loadOrnamentFrom);
}

void FileCommands::saveAllFile()
{
    save ("Save All", allExtension, documents::bankDocument (processor.getBank()));
}

void FileCommands::loadAllFile()
{
    load ("Load All", allExtension, &FileCommands::loadAllFrom);
}

void FileCommands::setChooserLauncher (ChooserLauncher launcher)
{
    chooserLauncher = std::move (launcher);
}

// The text is built at the click and travels with the callback: what is written is the bank
// as it was then, whatever happens while the dialog is open.
void FileCommands::save (const char* title, const char* extension, juce::String text)
{
    launch ({ title, juce::String ("*") + extension, true },
            [extension, text = std::move (text)] (const juce::File& chosen) { writeDocument (chosen, extension, text); });
}

void FileCommands::load (const char* title, const char* extension, bool (FileCommands::*loader) (const juce::File&))
{
    launch ({ title, juce::String ("*") + extension, false },
            [this, loader] (const juce::File& chosen) { (this->*loader) (chosen); });
}

void FileCommands::launch (const ChooserRequest& request, Completion completion)
{
    if (chooserLauncher)
    {
        chooserLauncher (request, std::move (completion));
        return;
    }

    const auto startFolder = lastFolder.isDirectory() ? lastFolder
                                                      : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // A new command replaces a chooser that is still open; destroying it drops its callback.
    chooser = std::make_unique<juce::FileChooser> (request.title, startFolder, request.pattern);

    const auto flags = request.saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                            | juce::FileBrowserComponent::warnAboutOverwriting
                                      : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The chooser belongs to this object, and the framework never calls back a destroyed
    // chooser, so `this` outlives the callback.
    chooser->launchAsync (flags, [this, completion = std::move (completion)] (const juce::FileChooser& finished) {
        const auto result = finished.getResult();

        if (result != juce::File())
            lastFolder = result.getParentDirectory();

        completion (result);
    });
}

bool FileCommands::writeDocument (const juce::File& chosen, const juce::String& extension, const juce::String& text)
{
    // A cancelled chooser gives an empty path.
    if (chosen == juce::File())
        return false;

    const auto target = chosen.withFileExtension (extension);

    if (! target.existsAsFile() && ! target.getParentDirectory().isDirectory())
        return false;

    return target.replaceWithText (text, false, false, "\r\n");
}

bool FileCommands::loadSampleFrom (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    auto& bank = processor.getBank();
    const auto accepted = documents::readSampleDocument (bank, documents::readTextFile (file), bank.currentSampleSlot());
    postTrackerDataChanged();
    return accepted;
}

bool FileCommands::loadOrnamentFrom (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    auto& bank = processor.getBank();
    const auto accepted = documents::readOrnamentFileDocument (bank, documents::readTextFile (file), bank.currentOrnamentSlot());

    if (accepted)
        postTrackerDataChanged();

    return accepted;
}

bool FileCommands::loadAllFrom (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto accepted = documents::readBankDocument (processor.getBank(), documents::readTextFile (file));

    if (accepted)
        postTrackerDataChanged();

    return accepted;
}

void FileCommands::postTrackerDataChanged()
{
    (new TrackerDataChangedMessage (processor, alive))->post();
}

void FileCommands::repaintEditorLater()
{
    juce::MessageManager::callAsync ([target = &processor, token = alive] {
        if (token->load())
            if (auto* editor = target->getActiveEditor())
                editor->repaint();
    });
}
