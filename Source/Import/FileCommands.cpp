#include "FileCommands.h"

#include "TrackerFiles.h"

namespace
{
using documents::RefusalReason;
using Kind = FileCommands::DocumentKind;

const char* extensionOf (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::sample:    return ".brsmp";
        case Kind::ornament:  return ".brorn";
        case Kind::bank:      break;
    }

    return ".brall";
}

trackerFiles::Target trackerTarget (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::sample:    return trackerFiles::Target::sample;
        case Kind::ornament:  return trackerFiles::Target::ornament;
        case Kind::bank:      break;
    }

    return trackerFiles::Target::bank;
}

// The button that asked for the load: the history step's caption and the notice's first word.
const char* loadCaption (Kind kind) noexcept
{
    return kind == Kind::bank ? "Load All" : "Load";
}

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
    save (Kind::sample, "Save Sample", documents::sampleDocument (bank, bank.currentSampleSlot()));
}

void FileCommands::loadSampleFile()
{
    load (Kind::sample, "Load Sample");
}

void FileCommands::saveOrnamentFile()
{
    save (Kind::ornament, "Save Ornament", documents::ornamentFileDocument (bank, bank.currentOrnamentSlot()));
}

void FileCommands::loadOrnamentFile()
{
    load (Kind::ornament, "Load Ornament");
}

void FileCommands::saveAllFile()
{
    save (Kind::bank, "Save All", documents::bankDocument (bank));
}

void FileCommands::loadAllFile()
{
    load (Kind::bank, "Load All");
}

void FileCommands::setChooserLauncher (ChooserLauncher launcher)
{
    chooserLauncher = std::move (launcher);
}

// The text is built at the click and travels with the callback: what is written is the bank
// as it was then, whatever happens while the dialog is open.
void FileCommands::save (Kind kind, const char* title, juce::String text)
{
    const auto* extension = extensionOf (kind);

    launch (kind, { title, juce::String ("*") + extension, true, {} },
            [extension, text = std::move (text)] (const juce::File& chosen) { writeDocument (chosen, extension, text); });
}

void FileCommands::load (Kind kind, const char* title)
{
    const auto patterns = juce::String ("*") + extensionOf (kind) + ";" + trackerFiles::patternsFor (trackerTarget (kind));

    launch (kind, { title, patterns, false, {} }, [this, kind] (const juce::File& chosen) {
        // A cancelled chooser gives an empty path: nothing was asked, so nothing is refused.
        if (chosen != juce::File())
            loadFrom (chosen, kind);
    });
}

juce::File FileCommands::chooseStartFolder (const juce::File& remembered, const juce::File& documentsFolder,
                                            const juce::File& homeFolder)
{
    if (remembered.isDirectory())
        return remembered;

    // The platform names a documents folder even where there is none; a chooser started
    // there may put a typed name beside it.
    return documentsFolder.isDirectory() ? documentsFolder : homeFolder;
}

void FileCommands::launch (Kind kind, ChooserRequest request, Completion completion)
{
    request.startFolder = chooseStartFolder (lastFolder (kind),
                                             juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                             juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    auto remembering = [this, kind, completion = std::move (completion)] (const juce::File& chosen) {
        if (chosen != juce::File())
            lastFolder (kind) = chosen.getParentDirectory();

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

FileCommands::LoadOutcome FileCommands::loadSampleFrom (const juce::File& file)
{
    return loadFrom (file, Kind::sample);
}

FileCommands::LoadOutcome FileCommands::loadOrnamentFrom (const juce::File& file)
{
    return loadFrom (file, Kind::ornament);
}

FileCommands::LoadOutcome FileCommands::loadAllFrom (const juce::File& file)
{
    return loadFrom (file, Kind::bank);
}

FileCommands::LoadOutcome FileCommands::loadFrom (const juce::File& file, Kind kind)
{
    if (! file.existsAsFile())
        return refuse (kind, RefusalReason::unreadable);

    if (trackerFiles::isTrackerFile (file, trackerTarget (kind)))
        return importFrom (file, kind);

    auto why = RefusalReason::none;
    const auto text = documents::readTextFile (file, why);

    history.begin (loadCaption (kind));

    if (why == RefusalReason::none)
        read (kind, text, why);

    history.commit();

    // A sample load has always told the host about any file it opened, accepted or not.
    if (why == RefusalReason::none || kind == Kind::sample)
        postTrackerDataChanged();

    return why == RefusalReason::none ? LoadOutcome {} : refuse (kind, why);
}

// The readers' verdict is in `why`: none when they accepted.
void FileCommands::read (Kind kind, const juce::String& text, RefusalReason& why)
{
    switch (kind)
    {
        case Kind::sample:    documents::readSampleDocument (bank, text, bank.currentSampleSlot(), why); break;
        case Kind::ornament:  documents::readOrnamentFileDocument (bank, text, bank.currentOrnamentSlot(), why); break;
        case Kind::bank:      documents::readBankDocument (bank, text, why); break;
    }
}

FileCommands::LoadOutcome FileCommands::importFrom (const juce::File& file, Kind kind)
{
    const auto slot = kind == Kind::ornament ? bank.currentOrnamentSlot() : bank.currentSampleSlot();

    history.begin (loadCaption (kind));
    const auto imported = trackerFiles::importFile (bank, file, trackerTarget (kind), slot);
    history.commit();

    // The same rule as for Brindle's own files: a sample load tells the host of any file it opened.
    if (imported.accepted() || kind == Kind::sample)
        postTrackerDataChanged();

    if (! imported.accepted())
        return refuse (kind, RefusalReason::foreignFile, imported.verdict.reason);

    if (! imported.notices.empty())
        tell (juce::String (loadCaption (kind)) + ": " + trackerFiles::summary (imported.notices), {}, false);

    return {};
}

FileCommands::LoadOutcome FileCommands::refuse (Kind kind, RefusalReason reason, juce::String words)
{
    if (words.isEmpty())
        words = describe (reason, kind);

    tell (juce::String (loadCaption (kind)) + " refused: " + words, words, true);
    return { reason, words };
}

void FileCommands::tell (const juce::String& text, const juce::String& reason, bool refused)
{
    notice = { notice.serial + 1, text, reason, juce::Time::getMillisecondCounter(), refused };
}

juce::String FileCommands::describe (RefusalReason reason, Kind kind)
{
    switch (reason)
    {
        case RefusalReason::none:           return {};
        case RefusalReason::unreadable:     return "cannot be read";
        case RefusalReason::empty:          return "empty file";
        case RefusalReason::tooLarge:       return "too large (over " + juce::String (documents::maxTextLength / (1024 * 1024)) + " MiB)";
        case RefusalReason::notUtf8:        return "not UTF-8 text";
        case RefusalReason::notJson:        return "not JSON";
        case RefusalReason::nestedTooDeep:  return "nested too deeply";
        case RefusalReason::numberTooLong:  return "a number is too long";
        case RefusalReason::stringTooLong:  return "a name or text is too long";
        case RefusalReason::noSlot:         return "no slot to load into";
        case RefusalReason::foreignFile:    return "not a tracker file it can read";
        case RefusalReason::wrongType:      break;
    }

    switch (kind)
    {
        case Kind::sample:    return "not a Brindle sample file";
        case Kind::ornament:  return "not a Brindle ornament file";
        case Kind::bank:      break;
    }

    return "not a Brindle bank file";
}

void FileCommands::postTrackerDataChanged()
{
    (new TrackerDataChangedMessage (bank, alive))->post();
}
