#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "EditHistory.h"
#include "InstrumentBank.h"
#include "InstrumentDocuments.h"

// Export and import of one sample (.brsmp), one ornament (.brorn) or the whole bank (.brall)
// through the platform's file chooser. Owned beside the bank it serves (by the processor), so
// neither an open chooser nor a message posted by a finished load outlives the bank. Message
// thread only. Every load is one step of the history, named after the button that asked for
// it ("Load", "Load All"); a refused load is kept as the last refusal for the window to show.
class FileCommands
{
public:
    enum class DocumentKind { sample, ornament, bank };

    // What a load came to: accepted, or refused with the reason in a few words ("not UTF-8
    // text", "not a Brindle sample file"; at most 30 characters, for the grid's header).
    struct LoadOutcome
    {
        documents::RefusalReason refusal = documents::RefusalReason::none;
        juce::String reason;   // empty when accepted

        bool accepted() const noexcept { return refusal == documents::RefusalReason::none; }
    };

    // The last refused load. `serial` advances with every refusal and only then (0: none
    // yet), so a window that polls it sees each refusal once, also one that happened while it
    // was closed; `millisecondCounter` (juce::Time::getMillisecondCounter at the refusal) tells
    // it how old the refusal is.
    struct Refusal
    {
        std::uint32_t serial = 0;
        juce::String text;     // the notice: "Load refused: not UTF-8 text", "Load All refused: empty file"
        juce::String reason;   // the reason alone, as in LoadOutcome
        std::uint32_t millisecondCounter = 0;
    };

    FileCommands (InstrumentBank& bankToServe, EditHistory& historyToRecordIn);
    ~FileCommands();

    void saveSampleFile();
    void loadSampleFile();
    void saveOrnamentFile();
    void loadOrnamentFile();
    void saveAllFile();
    void loadAllFile();

    // The work of the chooser callbacks, given the chosen file.
    // Gives `chosen` the extension and writes the text (UTF-8, no BOM, CR LF) when the file
    // or its folder exists; returns whether it was written.
    static bool writeDocument (const juce::File& chosen, const juce::String& extension, const juce::String& text);

    // Read the file into the current sample, the current ornament (slot 0 included) or the
    // bank. A refused file leaves the bank as it was and becomes the last refusal. Loading a
    // sample tells the host whenever the file exists; the others only when the document was
    // accepted.
    LoadOutcome loadSampleFrom (const juce::File& file);
    LoadOutcome loadOrnamentFrom (const juce::File& file);
    LoadOutcome loadAllFrom (const juce::File& file);

    Refusal lastRefusal() const { return refusal; }

    // The refusal reason as the musician reads it, for a document of the given kind.
    static juce::String describe (documents::RefusalReason reason, DocumentKind kind);

    // Posts a TrackerDataChangedMessage: the bank's markTrackerDataChanged, later, on the
    // message thread, unless the bank is gone by then. (The change count it advances is what
    // repaints an open window.)
    void postTrackerDataChanged();

    // What a command asks of the chooser. Tests replace the launcher to play the user's part.
    struct ChooserRequest
    {
        juce::String title;
        juce::String pattern;
        bool saving = false;
        juce::File startFolder;
    };
    using Completion = std::function<void (const juce::File&)>;
    using ChooserLauncher = std::function<void (const ChooserRequest&, Completion)>;

    void setChooserLauncher (ChooserLauncher launcher);

    // Where a chooser opens: the folder last used for that kind of file while it is still a
    // folder, else the documents folder when it is one, else the home folder.
    static juce::File chooseStartFolder (const juce::File& remembered, const juce::File& documentsFolder,
                                         const juce::File& homeFolder);

private:
    void save (DocumentKind kind, const char* title, juce::String text);
    void load (DocumentKind kind, const char* title);
    void launch (DocumentKind kind, ChooserRequest request, Completion completion);

    LoadOutcome loadFrom (const juce::File& file, DocumentKind kind);
    void read (DocumentKind kind, const juce::String& text, documents::RefusalReason& why);
    LoadOutcome refuse (DocumentKind kind, documents::RefusalReason reason);

    juce::File& lastFolder (DocumentKind kind) { return lastFolders[static_cast<std::size_t> (kind)]; }

    InstrumentBank& bank;
    EditHistory& history;

    // Shared with posted messages; cleared on destruction, read on the message thread.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    ChooserLauncher chooserLauncher;
    std::unique_ptr<juce::FileChooser> chooser;
    std::array<juce::File, 3> lastFolders;   // by DocumentKind, for the life of the instance
    Refusal refusal;

    JUCE_DECLARE_NON_COPYABLE (FileCommands)
};
