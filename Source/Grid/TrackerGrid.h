#pragma once

#include "Engine/BankTables.h"
#include "FileDialogs.h"
#include "GridGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

class BrindleAudioProcessor;
class EditHistory;
class InstrumentBank;

// Step editor for the active sample (16 steps a page, four pages) or the active ornament
// (all 64 steps), with a toolbar in its header band. Draws and edits the processor's bank in
// place, on the message thread; it owns nothing but its view state. Every action is one step
// of the processor's edit history: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, and a
// right-click opens a menu with both.
class TrackerGrid : public juce::Component,
                    private juce::Timer
{
public:
    explicit TrackerGrid (BrindleAudioProcessor& processorToEdit);
    ~TrackerGrid() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

    // After its menu closed: takes the keyboard focus back for the grid while the window has
    // the window system's focus; never takes it from the host.
    void takeKeysBack();

    // The component the right-click menu opens inside (the window's content). A menu drawn in
    // the window's own surface opens no window of its own, so the window system never moves the
    // keyboard focus to it and back (which a host or window manager can then take), and its
    // area is repainted by the window when it closes. Without one the menu opens on the desktop.
    void setMenuParent (juce::Component* parent) noexcept { menuParent = parent; }

    // The text of a factory menu entry: the 1-based number, padded with figure spaces (which
    // are as wide as a digit) so that every name starts at the same place.
    static juce::String numberedEntry (int number, const juce::String& name);

    // Undo or redo one step of the history, ending any gesture in progress.
    void undo();
    void redo();

    // A right-click shows a menu of "Undo <action>" and "Redo <action>", greyed when there is
    // none, and of the factory banks, whose instruments load into the current slots; through
    // the launcher, which tests replace to play the user's part.
    using MenuLauncher = std::function<void (const juce::PopupMenu&)>;
    void setMenuLauncher (MenuLauncher launcher) { menuLauncher = std::move (launcher); }

    // The toolbar's Save, Load, Save All and Load All, for tests to play the chooser's part.
    FileDialogs& getFileDialogs() noexcept { return fileDialogs; }

    // Shows sample page p (clamped to 0..3), committing an open name edit first.
    void setPage (int p);

    // View state, for the window's tools and for checks from outside.
    int getPage() const noexcept             { return page; }
    GridView getView() const noexcept        { return view; }
    ResetQuestion getConfirmAction() const noexcept { return confirmAction; }
    bool isFileSetShown() const noexcept     { return fileButtonsShown; }
    int getHoveredButton() const noexcept    { return hoveredButton; }
    int getPressedButton() const noexcept    { return pressedButton; }
    NameEditTarget getNameEditTarget() const noexcept { return nameEditTarget; }
    const juce::String& getNotice() const noexcept { return notice; }

    // Header areas as the last paint laid them out; empty before the first paint.
    juce::Rectangle<float> getSampleNameArea() const noexcept   { return sampleNameArea; }
    juce::Rectangle<float> getOrnamentNameArea() const noexcept { return ornamentNameArea; }
    juce::Rectangle<float> getToggleArea() const noexcept       { return toggleArea; }
    juce::Rectangle<float> getButtonArea (int button) const noexcept;   // button 1..4
    juce::TextEditor& getNameEditor() noexcept               { return nameEditor; }

    // What the 33 ms timer does: repaints when Alt, the play step or the bank's change count
    // moved since the last poll; shows a refused load's or save's notice, and ends it after a while.
    void pollChanges();

    static constexpr juce::uint32 noticeMilliseconds = 5000;

private:
    void timerCallback() override { pollChanges(); }

    GridGeometry geometry() const noexcept;
    void overlayPress (juce::Point<float> position);
    void headerPress (juce::Point<float> position);
    void sampleViewPress (const juce::MouseEvent& event);
    void ornamentViewPress (const juce::MouseEvent& event);
    void paintCellAt (const juce::MouseEvent& event);
    void continueValueDrag (const juce::MouseEvent& event);
    void startValueDrag (const juce::MouseEvent& event, int step, int value);
    void runToolbarButton (int button);
    void runConfirmedAction();
    void beginNameEdit (NameEditTarget target, juce::Rectangle<float> area, const juce::String& name);
    void commitNameEdit();

    // An action begins: a history step is opened with this caption (a pending loop pair is
    // committed first). Gestures end it on release; single-shot actions right away.
    void beginAction (const juce::String& caption);
    // Ends the open action; a step that changed the bank tells the host.
    void endAction();
    void ctrlClickLoop (int pair, SharedValue& loopStart, SharedValue& loopEnd, int& anchor, int step);
    void endGestures() noexcept;
    juce::PopupMenu createHistoryMenu();
    juce::PopupMenu createFactoryMenu();
    // A factory load: one step of the history, like Load and Load All (see BankLoads).
    void loadFromFactory (const std::function<void (BankLoads&)>& loader);
    EditHistory& history() noexcept;

    bank::StepTable<bank::numSamples>& maskTable (int row) noexcept;
    static void setLoopByCtrlClick (SharedValue& loopStart, SharedValue& loopEnd, int& anchor, int step) noexcept;

    BrindleAudioProcessor& processor;
    int page = 0;
    bool altHeld = false;
    GridView view = GridView::samples;
    bool maskPainting = false;
    bool maskPaintValue = false;
    bool barPainting = false;
    bool valDragging = false;
    bool ornDragging = false;
    int lastPlayStep = -1;
    std::uint32_t seenBankChanges = 0;   // the bank's change count when last polled
    std::uint32_t seenRefusals = 0;      // the file commands' refusal count when last polled
    juce::String notice;                 // a refused load or save, until the next press or for a while
    juce::uint32 noticeShownAt = 0;
    bool noticeRefused = true;           // else an import that loaded but is not exact
    int dragStartY = 0;
    int dragStartValue = 0;
    int dragStep = 0;
    bool dragShift = false, dragCtrl = false, dragAlt = false;
    int sampleLoopAnchor = -1;
    int ornamentLoopAnchor = -1;
    int pendingLoopPair = 0;   // 1 sample, 2 ornament: a first Ctrl-click whose step stays open
    ResetQuestion confirmAction = ResetQuestion::none;
    int hoveredButton = toolbarControl::none;
    int pressedButton = toolbarControl::none;
    bool fileButtonsShown = false;
    juce::Rectangle<float> sampleNameArea, ornamentNameArea, toggleArea;
    std::array<juce::Rectangle<float>, 4> buttonAreas;
    NameEditTarget nameEditTarget = NameEditTarget::none;
    juce::TextEditor nameEditor;
    MenuLauncher menuLauncher;
    FileDialogs fileDialogs;   // the toolbar's file set; an open chooser closes with the window
    juce::Component::SafePointer<juce::Component> menuParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackerGrid)
};
