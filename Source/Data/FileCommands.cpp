#include "FileCommands.h"

#include "InstrumentDocuments.h"

namespace
{
const char* const sampleExtension = ".brsmp";
const char* const ornamentExtension = ".brorn";
const char* const allExtension = ".brall";
const char* const loadCaption = "Load";
const char* const loadAllCaption = "Load All";

// Ends a load with the bank's markTrackerDataChanged once the load that posted it has
// returned. Holds the lifetime token of the commands, and so of the bank they sit beside: a
// host may destroy the instance between posting and delivery.
class TrackerDataChangedMessage : public juce::CallbackMessage
{
public:
    TrackerDataChangedMessage (InstrumentBank& bankToTell, std::shared_ptr<std::atomic<bool>> aliveToken)
        : bank (&bankToTell), alive (std::move (aliveToken))
    {
    }

    void messageCallback() override
    {
        if (alive->load())
            bank->markTrackerDataChanged();
    }

private:
    InstrumentBank* bank;
    std::shared_ptr<std::atomic<bool>> alive;
};
} // namespace

FileCommands::FileCommands (InstrumentBank& bankToServe, EditHistory& historyToRecordIn)
    : bank (bankToServe), history (historyToRecordIn)
{
}

FileCommands::~FileCommands()
{
    alive->store (false);
}

void FileCommands::saveSampleFile()
{
    save ("Save Sample", sampleExtension, documents::sampleDocument (bank, bank.currentSampleSlot()));
}

void FileCommands::loadSampleFile()
{
    load ("Load Sample", sampleExtension, &FileCommands::loadSampleFrom);
}

void FileCommands::saveOrnamentFile()
{
    save ("Save Ornament", ornamentExtension, documents::ornamentFileDocument (bank, bank.currentOrnamentSlot()));
}

void FileCommands::loadOrnamentFile()
{
    load ("Load Ornament", ornamentExtension, &FileCommands::loadOrnamentFrom);
}

void FileCommands::saveAllFile()
{
    save ("Save All", allExtension, documents::bankDocument (bank));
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

    history.begin (loadCaption);
    const auto accepted = documents::readSampleDocument (bank, documents::readTextFile (file), bank.currentSampleSlot());
    history.commit();
    postTrackerDataChanged();
    return accepted;
}

bool FileCommands::loadOrnamentFrom (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    history.begin (loadCaption);
    const auto accepted = documents::readOrnamentFileDocument (bank, documents::readTextFile (file), bank.currentOrnamentSlot());
    history.commit();

    if (accepted)
        postTrackerDataChanged();

    return accepted;
}

bool FileCommands::loadAllFrom (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    history.begin (loadAllCaption);
    const auto accepted = documents::readBankDocument (bank, documents::readTextFile (file));
    history.commit();

    if (accepted)
        postTrackerDataChanged();

    return accepted;
}

void FileCommands::postTrackerDataChanged()
{
    (new TrackerDataChangedMessage (bank, alive))->post();
}
