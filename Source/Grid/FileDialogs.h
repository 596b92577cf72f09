#pragma once

#include "Import/BankLoads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The toolbar's file set: Save and Load of one sample (.brsmp) or one ornament (.brorn), Save
// All and Load All of the bank (.brall), each through the platform's file chooser; Load and
// Load All also offer the tracker files that FileKinds.h knows. Owned by the window: an open
// chooser goes with it. What a chosen file does is the data layer's (BankLoads for a load,
// documents::writeDocumentFile for a save, whose failure BankLoads keeps as the window's
// notice, as it keeps a refused load's). The folder each kind of file was last chosen in
// is kept by the caller, so that it lasts as long as the plug-in instance, not the window.
// Message thread only.
class FileDialogs
{
public:
    using Target = BankLoads::Target;

    // The folder last used for samples, ornaments and banks (by Target).
    using Folders = std::array<juce::File, 3>;

    FileDialogs (const InstrumentBank& bankToSave, BankLoads& loadsToRun, Folders& foldersToRemember);
    ~FileDialogs();

    void saveSampleFile();
    void loadSampleFile();
    void saveOrnamentFile();
    void loadOrnamentFile();
    void saveAllFile();
    void loadAllFile();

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
    void save (Target target, const char* title, juce::String text);
    void load (Target target, const char* title);
    void launch (Target target, ChooserRequest request, Completion completion);

    juce::File& lastFolder (Target target) { return folders[static_cast<std::size_t> (target)]; }

    const InstrumentBank& bank;
    BankLoads& loads;
    Folders& folders;

    ChooserLauncher chooserLauncher;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (FileDialogs)
};
