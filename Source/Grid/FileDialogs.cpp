#include "FileDialogs.h"

#include "Documents/DocumentFile.h"
#include "Documents/InstrumentDocuments.h"

FileDialogs::FileDialogs (const InstrumentBank& bankToSave, BankLoads& loadsToRun, Folders& foldersToRemember)
    : bank (bankToSave), loads (loadsToRun), folders (foldersToRemember)
{
}

// Destroying an open chooser closes its dialog and drops its callback.
FileDialogs::~FileDialogs() = default;

void FileDialogs::saveSampleFile()
{
    save (Target::sample, "Save Sample", documents::sampleDocument (bank, bank.currentSampleSlot()));
}

void FileDialogs::loadSampleFile()
{
    load (Target::sample, "Load Sample");
}

void FileDialogs::saveOrnamentFile()
{
    save (Target::ornament, "Save Ornament", documents::ornamentFileDocument (bank, bank.currentOrnamentSlot()));
}

void FileDialogs::loadOrnamentFile()
{
    load (Target::ornament, "Load Ornament");
}

void FileDialogs::saveAllFile()
{
    save (Target::bank, "Save All", documents::bankDocument (bank));
}

void FileDialogs::loadAllFile()
{
    load (Target::bank, "Load All");
}

void FileDialogs::setChooserLauncher (ChooserLauncher launcher)
{
    chooserLauncher = std::move (launcher);
}

// The text is built at the click and travels with the callback: what is written is the bank
// as it was then, whatever happens while the dialog is open. A file that cannot be written is
// noticed as a refused load is.
void FileDialogs::save (Target target, const char* title, juce::String text)
{
    const juce::String extension (fileKinds::documentExtension (target));

    launch (target, { title, "*" + extension, true, {} },
            [this, target, extension, text = std::move (text)] (const juce::File& chosen) {
                if (chosen == juce::File())
                    return;

                if (const auto outcome = documents::writeDocumentFile (chosen, extension, text); ! outcome.written())
                    loads.tellSaveRefused (target, atomicFile::describe (outcome));
            });
}

void FileDialogs::load (Target target, const char* title)
{
    launch (target, { title, fileKinds::patternsFor (target), false, {} }, [this, target] (const juce::File& chosen) {
        // A cancelled chooser gives an empty path: nothing was asked, so nothing is refused.
        if (chosen != juce::File())
            loads.loadFrom (chosen, target);
    });
}

juce::File FileDialogs::chooseStartFolder (const juce::File& remembered, const juce::File& documentsFolder,
                                           const juce::File& homeFolder)
{
    if (remembered.isDirectory())
        return remembered;

    // The platform names a documents folder even where there is none; a chooser started
    // there may put a typed name beside it.
    return documentsFolder.isDirectory() ? documentsFolder : homeFolder;
}

void FileDialogs::launch (Target target, ChooserRequest request, Completion completion)
{
    request.startFolder = chooseStartFolder (lastFolder (target),
                                             juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                             juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    auto remembering = [this, target, completion = std::move (completion)] (const juce::File& chosen) {
        if (chosen != juce::File())
            lastFolder (target) = chosen.getParentDirectory();

        completion (chosen);
    };

    if (chooserLauncher)
    {
        chooserLauncher (request, std::move (remembering));
        return;
    }

    // A new command replaces a chooser that is still open; destroying it drops its callback.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.pattern);

    const auto flags = request.saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                            | juce::FileBrowserComponent::warnAboutOverwriting
                                      : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The chooser belongs to this object, and the framework never calls back a destroyed
    // chooser, so `this` outlives the callback.
    chooser->launchAsync (flags, [completion = std::move (remembering)] (const juce::FileChooser& finished) {
        completion (finished.getResult());
    });
}
