#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

#include "EditHistory.h"
#include "InstrumentBank.h"

// Export and import of one sample (.brsmp), one ornament (.brorn) or the whole bank (.brall)
// through the platform's file chooser. Owned beside the bank it serves (by the processor), so
// neither an open chooser nor a message posted by a finished load outlives the bank. Message
// thread only; nothing is reported to the user. Every load is one step of the history, named
// after the button that asked for it ("Load", "Load All").
class FileCommands
{
public:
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
    // bank; return whether the document was accepted. Loading a sample tells the host
    // whenever the file exists; the others only when the document was accepted.
    bool loadSampleFrom (const juce::File& file);
    bool loadOrnamentFrom (const juce::File& file);
    bool loadAllFrom (const juce::File& file);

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
    };
    using Completion = std::function<void (const juce::File&)>;
    using ChooserLauncher = std::function<void (const ChooserRequest&, Completion)>;

    void setChooserLauncher (ChooserLauncher launcher);

private:
    void save (const char* title, const char* extension, juce::String text);
    void load (const char* title, const char* extension, bool (FileCommands::*loader) (const juce::File&));
    void launch (const ChooserRequest& request, Completion completion);

    InstrumentBank& bank;
    EditHistory& history;

    // Shared with posted messages; cleared on destruction, read on the message thread.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    ChooserLauncher chooserLauncher;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File lastFolder;

    JUCE_DECLARE_NON_COPYABLE (FileCommands)
};
