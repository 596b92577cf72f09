#pragma once

#include "Engine/BankTables.h"
#include "Engine/SampleFields.h"
#include "FileDialogs.h"
#include "GridEditRules.h"
#include "GridGeometry.h"
#include "GridModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

// Step editor for the active sample (16 steps a page, four pages) or the active ornament
// (all 64 steps), with a toolbar in its header band. Draws and edits the model's bank in
// place, on the message thread; it owns nothing but its view state. Every action is one step
// of the model's edit history: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, and a right-click
// opens a menu with both.
class TrackerGrid : public juce::Component,
                    private juce::Timer
{
public:
    explicit TrackerGrid (GridModel modelToEdit);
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
    ToolbarControl getHoveredButton() const noexcept { return hoveredButton; }
    ToolbarControl getPressedButton() const noexcept { return pressedButton; }
    NameEditTarget getNameEditTarget() const noexcept { return nameEditTarget; }
    const juce::String& getNotice() const noexcept { return notice; }

    // Header areas as the last paint laid them out; empty before the first paint.
    juce::Rectangle<float> getSampleNameArea() const noexcept   { return sampleNameArea; }
    juce::Rectangle<float> getOrnamentNameArea() const noexcept { return ornamentNameArea; }
    juce::Rectangle<float> getToggleArea() const noexcept       { return toggleArea; }
    juce::Rectangle<float> getButtonArea (ToolbarControl button) const noexcept;
    juce::TextEditor& getNameEditor() noexcept               { return nameEditor; }

    // What the 33 ms timer does: repaints when Alt, the play step or the bank's change count
    // moved since the last poll; shows a refused load's or save's notice, and ends it after a while.
    void pollChanges();

    static constexpr juce::uint32 noticeMilliseconds = 5000;

private:
    // A press on the mask rows: the rows under the pointer take the value the press turned over.
    struct MaskStroke
    {
        bool active = false;
        bool wasOn = false;   // the pressed dot's value; the stroke writes its opposite
    };

    // A press on the tone offsets or an ornament cell: the value follows the pointer's height.
    struct ValueDrag
    {
        bool active = false;
        gridEdit::DragTarget target = gridEdit::DragTarget::toneOffset;
        int step = 0;
        int startY = 0, startValue = 0;                 // the base; a modifier change moves it
        bool shift = false, ctrl = false, alt = false;  // the modifiers the base was taken with
    };

    enum LoopPair { noPair = 0, samplePair = 1, ornamentPair = 2 };

    // Ctrl-clicks that set a loop: the first of a pair anchors it, the second ends it.
    struct LoopClicks
    {
        int sampleAnchor = -1;
        int ornamentAnchor = -1;
        LoopPair pending = noPair;   // a first click whose history step stays open
    };

    // Every gesture that a press begins and a release (or an undo) ends.
    struct Gestures
    {
        MaskStroke mask;
        bool barStroke = false;   // a press on the bars: the bar under the pointer follows it
        ValueDrag drag;
        LoopClicks loop;
    };

    void timerCallback() override { pollChanges(); }

    GridGeometry geometry() const noexcept;
    void overlayPress (juce::Point<float> position);
    void headerPress (juce::Point<float> position);
    void sampleViewPress (const juce::MouseEvent& event);
    void ornamentViewPress (const juce::MouseEvent& event);
    void paintCellAt (const juce::MouseEvent& event);
    void continueValueDrag (const juce::MouseEvent& event);
    void startValueDrag (const juce::MouseEvent& event, gridEdit::DragTarget target, int step, int value);
    void runToolbarButton (ToolbarControl button);
    void runConfirmedAction();
    void beginNameEdit (NameEditTarget target, juce::Rectangle<float> area, const juce::String& name);
    void commitNameEdit();

    // An action begins: a history step is opened with this caption (a pending loop pair is
    // committed first). Gestures end it on release; single-shot actions right away.
    void beginAction (const juce::String& caption);
    // Ends the open action; a step that changed the bank tells the host.
    void endAction();
    void ctrlClickLoop (LoopPair pair, int slot, int& anchor, int step);
    void endGestures() noexcept;
    juce::PopupMenu createHistoryMenu();
    juce::PopupMenu createFactoryMenu();
    // A factory load: one step of the history, like Load and Load All (see BankLoads).
    void loadFromFactory (const std::function<void (BankLoads&)>& loader);
    EditHistory& history() noexcept { return model.history; }

    static const SampleField& maskField (int row) noexcept;
    // The loop a Ctrl-click makes: the first of a pair a one-step loop, the second from the first.
    static std::pair<int, int> loopByCtrlClick (int& anchor, int step) noexcept;

    GridModel model;
    int page = 0;
    bool altHeld = false;
    GridView view = GridView::samples;
    Gestures gesture;
    int lastPlayStep = -1;
    std::uint32_t seenBankChanges = 0;   // the bank's change count when last polled
    std::uint32_t seenRefusals = 0;      // the file commands' refusal count when last polled
    juce::String notice;                 // a refused load or save, until the next press or for a while
    juce::uint32 noticeShownAt = 0;
    bool noticeRefused = true;           // else an import that loaded but is not exact
    ResetQuestion confirmAction = ResetQuestion::none;
    ToolbarControl hoveredButton = ToolbarControl::none;
    ToolbarControl pressedButton = ToolbarControl::none;
    bool fileButtonsShown = false;
    juce::Rectangle<float> sampleNameArea, ornamentNameArea, toggleArea;
    std::array<juce::Rectangle<float>, numToolbarButtons> buttonAreas;
    NameEditTarget nameEditTarget = NameEditTarget::none;
    juce::TextEditor nameEditor;
    MenuLauncher menuLauncher;
    FileDialogs fileDialogs;   // the toolbar's file set; an open chooser closes with the window
    juce::Component::SafePointer<juce::Component> menuParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackerGrid)
};
