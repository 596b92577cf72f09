#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "Bank/EditHistory.h"
#include "Bank/InstrumentBank.h"
#include "Documents/InstrumentDocuments.h"

// Export and import of one sample (.brsmp), one ornament (.brorn) or the whole bank (.brall)
// through the platform's file chooser; Load and Load All also import the tracker world's
// files (.vts, .vto; .pt3, .txt, .vt2). Owned beside the bank it serves (by the processor), so
// neither an open chooser nor a message posted by a finished load outlives the bank. Message
// thread only. Every load is one step of the history, named after the button that asked for
// it ("Load", "Load All"); a refused load, or an import that could not be exact, is kept as
// the last notice for the window to show.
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

    // The last refused load, or the last import that could not be exact. `serial` advances
    // with every such load and only then (0: none yet), so a window that polls it sees each
    // once, also one that happened while it was closed; `millisecondCounter`
    // (juce::Time::getMillisecondCounter at the load) tells it how old the notice is.
    struct Notice
    {
        std::uint32_t serial = 0;
        juce::String text;     // "Load refused: not UTF-8 text", "Load All: S3 steps 4, 5: envelope differs ..."
        juce::String reason;   // a refusal's reason alone, as in LoadOutcome; empty for an import
        std::uint32_t millisecondCounter = 0;
        bool refused = false;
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
    // bank; a tracker file by its extension. A refused file leaves the bank as it was and
    // becomes the last notice. Loading a sample tells the host whenever the file exists; the
    // others only when the file was accepted.
    LoadOutcome loadSampleFrom (const juce::File& file);
    LoadOutcome loadOrnamentFrom (const juce::File& file);
    LoadOutcome loadAllFrom (const juce::File& file);

    Notice lastNotice() const { return notice; }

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
    LoadOutcome importFrom (const juce::File& file, DocumentKind kind);
    LoadOutcome refuse (DocumentKind kind, documents::RefusalReason reason, juce::String words = {});
    void tell (const juce::String& text, const juce::String& reason, bool refused);

    juce::File& lastFolder (DocumentKind kind) { return lastFolders[static_cast<std::size_t> (kind)]; }

    InstrumentBank& bank;
    EditHistory& history;

    // Shared with posted messages; cleared on destruction, read on the message thread.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    ChooserLauncher chooserLauncher;
    std::unique_ptr<juce::FileChooser> chooser;
    std::array<juce::File, 3> lastFolders;   // by DocumentKind, for the life of the instance
    Notice notice;

    JUCE_DECLARE_NON_COPYABLE (FileCommands)
};
