/*
 * Drives the tracker grid with simulated mouse and key input, checking that each user action
 * becomes exactly one step in the processor's edit history, that undo and redo restore the whole
 * bank, and that the host is told once per action. It also covers the factory-bank menus, the
 * right-click Undo/Redo menu, header notices for refused or inexact loads and saves, and a history
 * that outlives the editor window. The GridUndo fixture replaces the file chooser with a stored
 * completion, so a load or save waits until the test supplies a file. Tests compare BankSnapshot
 * values taken before and after each action.
 */
#include "GridTestHelpers.h"
#include "Support/DataTestHelpers.h"
#include "Support/ProcessorTestHelpers.h"

#include "Bank/EditHistory.h"
#include "Import/FactoryBanks.h"
#include "LookAndFeel/TallowickLookAndFeel.h"
#include "Grid/GridColours.h"
#include "Documents/InstrumentDocuments.h"

#include <functional>

using namespace gridTest;
using datatest::BankSnapshot;

namespace
{
// commandModifier is JUCE's platform command key: Ctrl on Windows and Linux, Cmd on macOS. The
// tests therefore press the same binding a user would.
const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress ctrlShiftZ ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 0);

// The grid of GridFixture with its header laid out and the file chooser played by the test:
// a load command waits for `choose`, as the real chooser waits for the user.
class GridUndo : public GridFixture
{
protected:
    // The launcher stores the completion instead of opening a dialog. That leaves each load or
    // save pending until fileCommandThroughToolbar calls it with a file.
    GridUndo()
    {
        grid.getFileDialogs().setChooserLauncher ([this] (const FileDialogs::ChooserRequest&, FileDialogs::Completion done) {
            pendingChoice = std::move (done);
        });
        render();
    }

    // These two helpers re-render after the click, so a following area lookup or pixel check sees
    // the header as it now stands. The other click helpers do not re-render.
    void clickButton (ToolbarControl button)  { click (grid.getButtonArea (button).getCentre()); render(); }
    void clickToggle()             { click (grid.getToggleArea().getCentre()); render(); }
    void showSampleView()          { click ({ 12.0f, 40.0f }); }
    void answerQuestionYes()       { click (geo.yesButton().getCentre()); }
    // x is the centre of the column and y is measured down from the top of the bars. For example,
    // barPoint (2, 5.0f) is 5 px below barTop in column 2.
    juce::Point<float> barPoint (int column, float fromTop) const { return { columnCentre (column), GridGeometry::barTop + fromTop }; }
    juce::Point<float> operationCell (int column, int operation) const
    {
        // The column is split into three equal cells and operation picks the centre of one. With a
        // column 30 px wide, operation 0 sits 5 px in, 1 sits 15 px in and 2 sits 25 px in, all at
        // y 35.
        return { geo.columnLeft (column) + geo.columnWidth() * (static_cast<float> (operation) + 0.5f) / 3.0f, 35.0f };
    }

    // Runs the message loop for up to 50 ms so posted messages, such as the host notification a
    // load sends, arrive before the next assertion.
    static void deliverMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // Messages are delivered after the opening click and again after Return, so anything the grid
    // posts when opening or committing the editor has run before the caller checks the bank.
    void renameTo (juce::Rectangle<float> nameArea, const juce::String& name)
    {
        click (nameArea.getCentre());
        deliverMessages();
        grid.getNameEditor().insertTextAtCaret (name);
        grid.getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverMessages();
    }

    // A load as the user makes it: the toolbar's file set, the button, a file in the chooser.
    void loadThroughToolbar (ToolbarControl button, const juce::File& file) { fileCommandThroughToolbar (button, file); }

    // A save the same way (Save, or Save All).
    void saveThroughToolbar (ToolbarControl button, const juce::File& file) { fileCommandThroughToolbar (button, file); }

    // The toggle flips the toolbar to its file set, and the second toggle flips it back so later
    // button clicks find the edit set. The ASSERT_TRUE ends only this helper on failure, not the
    // calling test.
    void fileCommandThroughToolbar (ToolbarControl button, const juce::File& file)
    {
        clickToggle();
        clickButton (button);
        ASSERT_TRUE (pendingChoice != nullptr);
        auto choice = std::move (pendingChoice);
        // A moved-from std::function is left in an unspecified state, so it is cleared explicitly.
        // A completion that opens another chooser can then store a fresh one.
        pendingChoice = nullptr;
        choice (file);
        clickToggle();
    }

    // Bound to the processor's history, not to the grid, so steps recorded here stay valid however
    // the grid is rebuilt.
    EditHistory& history = processor.getEditHistory();
    FileDialogs::Completion pendingChoice;
};

// One row of the round-trip table: an action performed through the grid and the undo caption it
// must record.
struct UndoCase
{
    const char* caption;            // what the menu names
    std::function<void()> perform;  // the user's action, through the grid
    // Set for Paste, which goes through the system clipboard; the case is skipped where no
    // clipboard is available.
    bool needsClipboard = false;
};
} // namespace

TEST_F (GridUndo, EveryActionIsOneStepThatUndoesAndRedoesTheWholeBank)
{
    // Writes the files for Load and Load All from a second processor patterned with seed 90. The
    // loaded data therefore differs from what each case starts with, so a load always changes the
    // bank.
    datatest::TemporaryFolder folder;
    BrindleAudioProcessor source;
    datatest::patterned (90).applyTo (source.getBank());
    const auto sampleFile = folder.file ("lead.brsmp");
    const auto bankFile = folder.file ("song.brall");
    ASSERT_TRUE (sampleFile.replaceWithText (documents::sampleDocument (source.getBank(), 4)));
    ASSERT_TRUE (bankFile.replaceWithText (documents::bankDocument (source.getBank())));

    // Some captions repeat ("volume drag", "Reset All") because different gestures are expected to
    // record under the same caption.
    const UndoCase cases[] {
        { "volume drag", [this] {
              press (barPoint (2, 5.0f));
              dragTo (barPoint (3, 20.0f));
              dragTo (barPoint (5, 40.0f));
              release (barPoint (5, 40.0f));
          } },
        { "volume drag", [this] { click ({ columnCentre (8), geo.loopStrip().getCentreY() }); } },   // a click on the loop strip
        { "noise drag", [this] {
              // With alt held the same kind of stroke is expected to record as a noise drag.
              press (barPoint (1, 10.0f), alt);
              dragTo (barPoint (6, 30.0f), alt);
              release (barPoint (6, 30.0f));
          } },
        { "tone enable", [this] { click (maskDot (4, 0)); } },
        { "envelope enable", [this] {
              press (maskDot (0, 2));
              dragTo (maskDot (7, 2));
              dragTo (maskDot (15, 2));
              release (maskDot (15, 2));
          } },
        { "volume operation", [this] { click (operationCell (6, 0)); } },
        { "envelope operation", [this] { click (operationCell (9, 2)); } },
        { "tone offset drag", [this] {
              press (offsetCell (3));
              dragTo (offsetCell (3).translated (0.0f, -25.0f));
              // Shift joins partway through the drag; the whole gesture must still be a single
              // step.
              dragTo (offsetCell (3).translated (0.0f, -60.0f), shift);
              release (offsetCell (3));
          } },
        { "zero tone offset", [this] { doubleClick (offsetCell (11)); } },
        { "sample loop", [this] {   // a pair spanning two pages
              // The first Ctrl-click is on page 0 and the second on page 1. Changing page between
              // the two must not split the pair into two steps.
              click (barPoint (3, 10.0f), ctrl);
              grid.setPage (1);
              click (barPoint (2, 10.0f), ctrl);
              grid.setPage (0);
          } },
        { "ornament drag", [this] {
              showOrnamentView();
              press (cellCentre (20));
              dragTo (cellCentre (20).translated (0.0f, 30.0f));
              release (cellCentre (20));
              showSampleView();
          } },
        { "zero ornament step", [this] { showOrnamentView(); doubleClick (cellCentre (41)); showSampleView(); } },
        { "ornament loop", [this] {
              showOrnamentView();
              click (cellCentre (50), ctrl);
              click (cellCentre (12), ctrl);   // left of the first: a one-step loop on it
              showSampleView();
          } },
        { "sample name", [this] { renameTo (grid.getSampleNameArea(), "Snare"); } },
        { "ornament name", [this] { renameTo (grid.getOrnamentNameArea(), "Trill"); } },
        { "Reset", [this] { clickButton (ToolbarControl::resetOrSaveAll); answerQuestionYes(); } },
        { "Reset All", [this] { clickButton (ToolbarControl::resetAllOrLoadAll); answerQuestionYes(); } },
        { "Reset All", [this] { showOrnamentView(); clickButton (ToolbarControl::resetAllOrLoadAll); answerQuestionYes(); showSampleView(); } },
        { "Paste", [this] {
              // Copies sample 2 and pastes it into sample 5, so the change lands on a slot other
              // than the source.
              bank.selectSample (2);
              clickButton (ToolbarControl::copyOrSave);
              bank.selectSample (5);
              clickButton (ToolbarControl::pasteOrLoad);
          }, true },
        { "Load", [&] { loadThroughToolbar (ToolbarControl::pasteOrLoad, sampleFile); } },
        { "Load All", [&] { loadThroughToolbar (ToolbarControl::resetAllOrLoadAll, bankFile); } },
    };

    const auto clipboard = test_support::clipboardAvailable();
    test_support::HostNotifications notifications (processor);
    // Pre-incremented per case, so the first case starts from pattern 61 and each following case
    // from a different pattern.
    int seed = 60;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        if (c.needsClipboard && ! clipboard)
        {
            std::cout << "[ SKIPPED  ] the \"" << c.caption << "\" case: no X display for the system clipboard\n";
            continue;
        }

        // A fresh pattern and fixed current slots (sample 5, ornament 3) before each case, so
        // every action has something to change and a known target.
        datatest::patterned (++seed).applyTo (bank);
        bank.selectSample (5);
        bank.selectOrnament (3);
        const auto before = BankSnapshot::of (bank);
        const auto steps = history.numUndoSteps();
        const auto toldBefore = notifications.count;

        c.perform();
        deliverMessages();   // a load tells the host through a posted message
        const auto after = BankSnapshot::of (bank);
        // ASSERTs stop the whole test at the first case whose action is not exactly one step,
        // since the undo checks below would be meaningless.
        ASSERT_NE (after, before) << "the action changed nothing";
        ASSERT_EQ (history.numUndoSteps(), steps + 1) << "one step per action";
        EXPECT_EQ (history.undoCaption(), c.caption);
        EXPECT_EQ (notifications.count, toldBefore + 1) << "the host hears of each action once";

        // Counted after the action, so the expectation below covers only the undo and the redo.
        const auto heard = notifications.count;
        // Undo must bring back the snapshot taken before the action. firstDifference names where
        // the two snapshots part if they do not match.
        EXPECT_TRUE (grid.keyPressed (ctrlZ));
        EXPECT_EQ (BankSnapshot::of (bank), before) << before.firstDifference (BankSnapshot::of (bank));
        EXPECT_EQ (history.redoCaption(), c.caption);

        // The two redo keys take turns over the table.
        EXPECT_TRUE (grid.keyPressed (seed % 2 == 0 ? ctrlShiftZ : ctrlY));
        EXPECT_EQ (BankSnapshot::of (bank), after) << after.firstDifference (BankSnapshot::of (bank));
        // Two more: one for the undo and one for the redo.
        EXPECT_EQ (notifications.count, heard + 2) << "the host hears of each undo and redo";
    }
}

TEST_F (GridUndo, TheHostHearsOfAnEditWhenItEndsAndNotOfAnActionThatChangedNothing)
{
    test_support::HostNotifications notifications (processor);

    // A stroke is told at its release, not on every cell it paints.
    press (barPoint (2, 5.0f));
    dragTo (barPoint (4, 30.0f));
    dragTo (barPoint (6, 50.0f));
    EXPECT_EQ (notifications.count, 0);
    release (barPoint (6, 50.0f));
    EXPECT_EQ (notifications.count, 1);

    // A loop pair is told once, after its second click.
    click (barPoint (3, 10.0f), ctrl);
    EXPECT_EQ (notifications.count, 1);
    click (barPoint (7, 10.0f), ctrl);
    EXPECT_EQ (notifications.count, 2);

    // A first Ctrl-click that another action follows is a step of its own, told as such.
    click (barPoint (9, 10.0f), ctrl);
    click (operationCell (4, 1));
    EXPECT_EQ (notifications.count, 4);
    EXPECT_EQ (history.numUndoSteps(), 4);

    const struct
    {
        const char* what;
        std::function<void()> perform;
    } unchanged[] {
        // The anchor of the first click above waits still; its loop is 9..9 already.
        { "a second Ctrl-click that keeps the loop", [this] { click (barPoint (9, 10.0f), ctrl); } },
        { "a loop pair that sets the loop it has", [this] { click (barPoint (9, 10.0f), ctrl); click (barPoint (9, 10.0f), ctrl); } },
        { "a click on a bar at the value it has", [this] { click (barPoint (6, 50.0f)); } },
        { "a name stored as it was", [this] { renameTo (grid.getSampleNameArea(), bank.sampleNames()[0]); } },
        { "a double-click on a zero offset", [this] { doubleClick (offsetCell (12)); } },
        { "a tone offset drag back to where it began", [this] {
              // The release lands 2 px above the press. The case expects this to give back the
              // starting offset, so nothing is recorded.
              press (offsetCell (5));
              dragTo (offsetCell (5).translated (0.0f, -40.0f));
              dragTo (offsetCell (5).translated (0.0f, -2.0f));
              release (offsetCell (5).translated (0.0f, -2.0f));
          } },
    };

    // Makes that offset zero before the loop, so the double-click case finds nothing to change.
    bank.setSampleStep (stepField::toneOffset, 0, 12, 0);
    for (const auto& c : unchanged)
    {
        SCOPED_TRACE (c.what);
        const auto told = notifications.count;
        const auto steps = history.numUndoSteps();
        const auto namesBefore = bank.sampleNames();
        c.perform();
        deliverMessages();
        // The name of sample 0 must also survive every case, including the rename that stores the
        // same text.
        EXPECT_EQ (bank.sampleNames()[0], namesBefore[0]);
        EXPECT_EQ (notifications.count, told);
        EXPECT_EQ (history.numUndoSteps(), steps);
    }
}

TEST_F (GridUndo, AnUndoInTheMiddleOfAGestureEndsItSoThatNothingGoesUnrecorded)
{
    const struct
    {
        const char* gesture;
        juce::Point<float> start, middle, end;
        juce::ModifierKeys mods;
    } gestures[] {
        { "volume stroke", barPoint (2, 5.0f), barPoint (4, 30.0f), barPoint (7, 50.0f), none },
        { "envelope enables", maskDot (1, 2), maskDot (3, 2), maskDot (8, 2), none },
        { "tone offset drag", offsetCell (6), offsetCell (6).translated (0.0f, -30.0f), offsetCell (6).translated (0.0f, -90.0f), none },
    };

    for (const auto& g : gestures)
    {
        SCOPED_TRACE (g.gesture);
        // The three gestures run one after another on the same bank, and each undo returns it to
        // the snapshot taken here.
        const auto before = BankSnapshot::of (bank);
        press (g.start, g.mods);
        dragTo (g.middle, g.mods);
        const auto halfway = BankSnapshot::of (bank);
        // Proves the gesture wrote something by the halfway point; otherwise the undo below would
        // test nothing.
        ASSERT_NE (halfway, before);

        // Undo arrives while the button is still held. It must close the gesture as a step and
        // revert it.
        EXPECT_TRUE (grid.keyPressed (ctrlZ));
        EXPECT_EQ (BankSnapshot::of (bank), before);

        // The pointer goes on moving with the button held: the undone gesture writes nothing more.
        dragTo (g.end, g.mods);
        release (g.end);
        EXPECT_EQ (BankSnapshot::of (bank), before) << before.firstDifference (BankSnapshot::of (bank));

        // Redo returns exactly the halfway state, which shows the part of the gesture done before
        // the undo was recorded.
        EXPECT_TRUE (grid.keyPressed (ctrlY));
        EXPECT_EQ (BankSnapshot::of (bank), halfway) << "the redo brings back what the gesture did before the undo";
    }
}

namespace
{
// The item of `menu` with this text, or nullptr.
const juce::PopupMenu::Item* itemIn (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        if (item.getItem().text == text)
            return &item.getItem();
    return nullptr;
}
} // namespace

TEST_F (GridUndo, TheMenuLoadsFactoryBanksSamplesAndOrnamentsAsStepsThatTellTheHost)
{
    juce::PopupMenu shown;
    // The launcher copies the menu into `shown` instead of showing it, so the test can walk and
    // trigger its items.
    grid.setMenuLauncher ([&] (const juce::PopupMenu& menu) { shown = menu; });
    test_support::HostNotifications notifications (processor);

    // Through the menus as the musician goes: Factory banks > drums > ...
    const auto choose = [&] (const juce::StringArray& path) {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        grid.mouseDown (editorTest::mouseEvent (grid, barPoint (2, 5.0f), mods));
        grid.mouseUp (editorTest::mouseEvent (grid, barPoint (2, 5.0f), mods));
        const juce::PopupMenu* menu = &shown;
        const juce::PopupMenu::Item* item = nullptr;
        for (const auto& step : path)
        {
            item = itemIn (*menu, step);
            if (item == nullptr)
                return juce::String ("no item \"") + step + "\"";
            if (item->subMenu != nullptr)
                menu = item->subMenu.get();
        }
        if (item == nullptr)
            return juce::String ("no path");
        if (! item->isEnabled)
            return juce::String ("disabled");
        item->action();
        return juce::String();
    };

    // A separate processor with the drums bank loaded gives the names and data the menu loads are
    // compared against.
    BrindleAudioProcessor reference;
    ASSERT_TRUE (factoryBanks::load (reference.getBank(), "drums"));
    const auto& drums = reference.getBank();

    bank.selectSample (5);
    bank.selectOrnament (3);
    const auto before = BankSnapshot::of (bank);
    // With sample 5 current the entry reads "Sample into slot 6", while ornament 3 below reads
    // "slot 3". The test expects sample slots shown one higher than their index and ornament slots
    // shown as their index.
    ASSERT_EQ (choose ({ "Factory banks", "drums", "Sample into slot 6", TrackerGrid::numberedEntry (1, drums.sampleNames()[0]) }), "");
    deliverMessages();   // a load tells the host through a posted message, as Load does
    EXPECT_EQ (bank.sampleNames()[5], drums.sampleNames()[0]);
    // Checks the envelope data of every step, not just the name, so the whole sample is copied
    // from factory slot 0 into slot 5.
    for (int n = 0; n < bank::numSteps; ++n)
        EXPECT_EQ (bank.tables().envData[5][static_cast<std::size_t> (n)].get(), drums.tables().envData[0][static_cast<std::size_t> (n)].get()) << n;
    EXPECT_EQ (history.undoCaption(), "Load sample " + drums.sampleNames()[0]);
    EXPECT_EQ (notifications.count, 1);

    ASSERT_EQ (choose ({ "Factory banks", "drums", "Ornament into slot 3", TrackerGrid::numberedEntry (2, drums.ornamentNames()[2]) }), "");
    deliverMessages();
    EXPECT_EQ (bank.ornamentNames()[3], drums.ornamentNames()[2]);
    EXPECT_EQ (notifications.count, 2);

    ASSERT_EQ (choose ({ "Factory banks", "drums", "Load the whole bank" }), "");
    deliverMessages();
    EXPECT_EQ (bank.sampleNames(), drums.sampleNames());
    EXPECT_EQ (bank.ornamentNames()[16], drums.ornamentNames()[16]);
    EXPECT_EQ (notifications.count, 3);
    EXPECT_EQ (history.undoCaption(), "Load bank drums");

    // Three undos revert, in reverse order, the bank load, the ornament load and the sample load.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (grid.keyPressed (ctrlZ));
    EXPECT_EQ (BankSnapshot::of (bank), before) << before.firstDifference (BankSnapshot::of (bank));

    // With no ornament current there is no slot to load an ornament into.
    bank.selectOrnament (0);
    // With ornament 0 current the entry is built but disabled, so choose returns "disabled"
    // without running it.
    EXPECT_EQ (choose ({ "Factory banks", "drums", "Ornament into slot 0", TrackerGrid::numberedEntry (1, drums.ornamentNames()[1]) }), "disabled");
    // The test expects exactly eight factory banks.
    EXPECT_EQ (factoryBanks::names().size(), 8);
}

// The factory menus number their entries 1..16: every name starts at the same place, in the
// fonts the menu is drawn with (the window's, and the framework's own when the grid stands alone).
TEST_F (GridUndo, TheFactoryMenusNamesLineUpAfterOneAndTwoDigitNumbers)
{
    juce::PopupMenu shown;
    grid.setMenuLauncher ([&] (const juce::PopupMenu& menu) { shown = menu; });
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    grid.mouseDown (editorTest::mouseEvent (grid, barPoint (2, 5.0f), mods));
    grid.mouseUp (editorTest::mouseEvent (grid, barPoint (2, 5.0f), mods));

    const auto* factory = itemIn (shown, "Factory banks");
    ASSERT_NE (factory, nullptr);
    const auto* drums = itemIn (*factory->subMenu, "drums");
    ASSERT_NE (drums, nullptr);

    // The window's look-and-feel and plain LookAndFeel_V4 are both checked, since the grid may be
    // drawn under either.
    TallowickLookAndFeel window;
    juce::LookAndFeel_V4 framework;
    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (&window), static_cast<juce::LookAndFeel*> (&framework) })
    {
        const auto font = lookAndFeel->getPopupMenuFont();
        for (const juce::String list : { "Sample into slot", "Ornament into slot" })
        {
            const juce::PopupMenu::Item* entries = nullptr;
            // When several items start with the prefix, the last one found is kept.
            for (juce::PopupMenu::MenuItemIterator item (*drums->subMenu); item.next();)
                if (item.getItem().text.startsWith (list))
                    entries = &item.getItem();
            ASSERT_NE (entries, nullptr) << list;

            juce::Array<float> nameStarts;
            int number = 0;
            for (juce::PopupMenu::MenuItemIterator item (*entries->subMenu); item.next();)
            {
                const auto& text = item.getItem().text;
                ++number;
                // digits is the position of the first digit. start is two past the first space
                // after it. For " 9  Kick", digits is 1, the space is at 2 and start is 4.
                const auto digits = text.indexOfAnyOf ("0123456789");
                const auto start = text.indexOf (digits, " ") + 2;   // the name, after two spaces
                // When no space follows the number, indexOf gives -1 and start becomes 1, so this
                // fails.
                ASSERT_GT (start, 1) << text;
                // The number must count 1, 2 and so on in menu order; getIntValue ignores the
                // trailing space.
                EXPECT_EQ (text.substring (digits, start).getIntValue(), number) << text;
                // The width of everything before the name. All 16 widths must match within 0.01 px
                // for the names to line up.
                nameStarts.add (font.getStringWidthFloat (text.substring (0, start)));
            }
            ASSERT_EQ (number, 16) << list;
            for (int i = 1; i < nameStarts.size(); ++i)
                EXPECT_NEAR (nameStarts[i], nameStarts[0], 0.01f) << list << ", entry " << i + 1;
        }
    }
}

TEST_F (GridUndo, ARefusedLoadSaysWhyInTheHeaderUntilTheNextPress)
{
    datatest::TemporaryFolder folder;
    const auto notJson = folder.file ("notes.brsmp");
    const auto aBank = folder.file ("song.brsmp");
    const auto aSample = folder.file ("lead.brsmp");
    ASSERT_TRUE (notJson.replaceWithText ("hello"));
    ASSERT_TRUE (aBank.replaceWithText (documents::bankDocument (bank)));
    ASSERT_TRUE (aSample.replaceWithText (documents::sampleDocument (bank, 2)));

    const juce::Point<float> inTheNotice { 7.0f, 6.0f };
    const auto headerBefore = pixel (render(), inTheNotice.x, inTheNotice.y);
    // Checks the header is not already in the notice colour, so the pixel checks below are
    // meaningful.
    ASSERT_FALSE (near (headerBefore, gridColours::noticeFill));

    const struct
    {
        juce::File file;
        const char* notice;
    } refused[] { { notJson, "Load refused: not JSON" }, { aBank, "Load refused: not a Brindle sample file" } };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.notice);
        const auto before = BankSnapshot::of (bank);
        loadThroughToolbar (ToolbarControl::pasteOrLoad, c.file);
        // The test polls before reading the notice, which it expects the grid to take up from the
        // model.
        grid.pollChanges();
        EXPECT_EQ (grid.getNotice(), c.notice);
        EXPECT_EQ (BankSnapshot::of (bank), before);
        EXPECT_TRUE (near (pixel (render(), inTheNotice.x, inTheNotice.y), gridColours::noticeFill));

        click ({ 40.0f, 100.0f });   // the left page zone on page 0: a press that does nothing else
        EXPECT_TRUE (grid.getNotice().isEmpty()) << "the next press ends the notice";
        EXPECT_EQ (pixel (render(), inTheNotice.x, inTheNotice.y), headerBefore);
    }

    // A refused load followed by a good one must leave no notice behind.
    loadThroughToolbar (ToolbarControl::pasteOrLoad, aSample);
    grid.pollChanges();
    EXPECT_TRUE (grid.getNotice().isEmpty()) << "an accepted load shows nothing";

    // A window opened after a refusal does not show it again.
    loadThroughToolbar (ToolbarControl::pasteOrLoad, notJson);
    // A grid built fresh from the same processor must start with no notice, even right after a
    // refusal.
    TrackerGrid reopened { gridModelOf (processor) };
    reopened.pollChanges();
    EXPECT_TRUE (reopened.getNotice().isEmpty());
}

// A save that cannot be written says why in the header, in the red of a refused load, and
// leaves what was at the path as it was; a save that is written says nothing.
TEST_F (GridUndo, ARefusedSaveSaysWhyInTheHeaderAndLeavesThePathAsItWas)
{
    datatest::TemporaryFolder folder;
    // A folder named like a bank file, so saving "song" is expected to meet a folder where the
    // file would go and be refused.
    const auto bankFolder = folder.file ("song.brall");
    const auto plainFile = folder.file ("notes.txt");
    ASSERT_TRUE (bankFolder.createDirectory());
    ASSERT_TRUE (plainFile.replaceWithText ("notes"));

    const juce::Point<float> inTheNotice { 7.0f, 6.0f };
    const auto headerBefore = pixel (render(), inTheNotice.x, inTheNotice.y);

    const struct
    {
        bool ornamentView;
        ToolbarControl button;
        juce::File chosen;
        const char* notice;
    } refused[] {
        { false, ToolbarControl::resetOrSaveAll, folder.file ("song"), "Save All refused: path is a folder" },
        { false, ToolbarControl::copyOrSave, folder.file ("gone/lead"), "Save refused: folder no longer exists" },
        { true, ToolbarControl::copyOrSave, plainFile.getChildFile ("arp"), "Save refused: folder no longer exists" },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.notice);
        if (c.ornamentView)
            showOrnamentView();
        // A recursive count of everything in the temporary folder. Comparing it after the save
        // shows a refused save creates nothing.
        const auto entries = folder.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*").size();

        saveThroughToolbar (c.button, c.chosen);
        deliverMessages();
        grid.pollChanges();

        EXPECT_EQ (grid.getNotice(), c.notice);
        EXPECT_TRUE (near (pixel (render(), inTheNotice.x, inTheNotice.y), gridColours::noticeFill));
        EXPECT_EQ (folder.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), entries);
        EXPECT_TRUE (bankFolder.isDirectory());
        EXPECT_EQ (plainFile.loadFileAsString(), "notes");

        // The next press ends the notice: back to the samples, or one that does nothing else.
        if (c.ornamentView)
            showSampleView();
        else
            click ({ 40.0f, 100.0f });
        EXPECT_TRUE (grid.getNotice().isEmpty());
        EXPECT_EQ (pixel (render(), inTheNotice.x, inTheNotice.y), headerBefore);
    }

    // Chosen without an extension; the check below expects it written as lead.brsmp.
    saveThroughToolbar (ToolbarControl::copyOrSave, folder.file ("lead"));
    deliverMessages();
    grid.pollChanges();
    EXPECT_TRUE (grid.getNotice().isEmpty()) << "a written save shows nothing";
    EXPECT_TRUE (folder.file ("lead.brsmp").existsAsFile());
}

// An import that loaded but cannot be exact says where in amber: not the red of a refusal.
TEST_F (GridUndo, AnInexactImportIsNoticedInAmberNotInTheRedOfARefusal)
{
    datatest::TemporaryFolder folder;
    const auto inexact = folder.file ("wobble.vts");
    const auto broken = folder.file ("broken.vts");
    // A one-frame envelope offset: loads, but our sequencer cannot play it.
    ASSERT_TRUE (inexact.replaceWithText ("[Sample]\r\n..E +000_ +03_ F_ L\r\n"));
    ASSERT_TRUE (broken.replaceWithText ("[Sample]\r\n..E +000_ +03 F_ L\r\n"));

    const juce::Point<float> inTheNotice { 7.0f, 6.0f };
    const auto headerBefore = pixel (render(), inTheNotice.x, inTheNotice.y);
    ASSERT_FALSE (near (headerBefore, gridColours::inexactNoticeFill));
    // The two fills must be apart beyond the wider margin of 40. A pixel then cannot count as near
    // both, so each case tells them apart.
    ASSERT_FALSE (near (gridColours::inexactNoticeFill, gridColours::noticeFill, 40));

    const struct
    {
        juce::File file;
        const char* notice;
        juce::Colour fill, notFill;
    } cases[] {
        { inexact, "Load: Sample steps 0: envelope differs from the tracker", gridColours::inexactNoticeFill, gridColours::noticeFill },
        { broken, "Load refused: cut sample line 2", gridColours::noticeFill, gridColours::inexactNoticeFill },
        { inexact, "Load: Sample steps 0: envelope differs from the tracker", gridColours::inexactNoticeFill, gridColours::noticeFill },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notice);
        loadThroughToolbar (ToolbarControl::pasteOrLoad, c.file);
        grid.pollChanges();
        deliverMessages();
        EXPECT_EQ (grid.getNotice(), c.notice);
        const auto seen = pixel (render(), inTheNotice.x, inTheNotice.y);
        EXPECT_TRUE (near (seen, c.fill)) << seen.toDisplayString (true);
        EXPECT_FALSE (near (seen, c.notFill));

        click ({ 40.0f, 100.0f });
        // The click clears the notice, and the header must be restored exactly, not just moved
        // away from the notice colour.
        EXPECT_EQ (pixel (render(), inTheNotice.x, inTheNotice.y), headerBefore);
    }

    // The sample takes its name from the file name without the extension.
    EXPECT_EQ (bank.sampleNames()[0], "wobble") << "the inexact sample loaded";
}

TEST_F (GridUndo, RightClickMenuNamesTheStepsAndANewActionDropsTheRedo)
{
    juce::PopupMenu shown;
    int menusShown = 0;
    grid.setMenuLauncher ([&] (const juce::PopupMenu& menu) { shown = menu; ++menusShown; });

    using Items = std::vector<std::pair<juce::String, bool>>;
    // Right-clicks on a bar and returns the plain items with their enabled state. Separators and
    // the factory submenu are left out.
    const auto rightClick = [&] {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        const auto where = barPoint (2, 5.0f);   // on a bar: a left click would paint it
        grid.mouseDown (editorTest::mouseEvent (grid, where, mods));
        grid.mouseUp (editorTest::mouseEvent (grid, where, mods));
        Items items;
        for (juce::PopupMenu::MenuItemIterator item (shown); item.next();)
            if (! item.getItem().isSeparator && item.getItem().subMenu == nullptr)   // the factory banks aside
                items.emplace_back (item.getItem().text, item.getItem().isEnabled);
        return items;
    };
    // Steps through index + 1 items of the whole top level, separators included, and runs that
    // item. Indices 0 and 1 are Undo and Redo because these come first.
    const auto choose = [&] (int index) {
        juce::PopupMenu::MenuItemIterator item (shown);
        for (int i = 0; i <= index; ++i)
            item.next();
        item.getItem().action();
    };

    const auto before = BankSnapshot::of (bank);
    EXPECT_EQ (rightClick(), (Items { { "Undo", false }, { "Redo", false } }));
    EXPECT_EQ (menusShown, 1);
    EXPECT_EQ (BankSnapshot::of (bank), before) << "a right-click edits nothing";

    click (barPoint (2, 5.0f));
    const auto afterDrag = BankSnapshot::of (bank);
    EXPECT_EQ (rightClick(), (Items { { "Undo volume drag", true }, { "Redo", false } }));

    choose (0);
    EXPECT_EQ (BankSnapshot::of (bank), before);
    EXPECT_EQ (rightClick(), (Items { { "Undo", false }, { "Redo volume drag", true } }));

    choose (1);
    EXPECT_EQ (BankSnapshot::of (bank), afterDrag);
    // Undoes the volume drag again, so a redo step exists for the next action to drop.
    EXPECT_TRUE (grid.keyPressed (ctrlZ));

    click (operationCell (4, 1));
    EXPECT_EQ (rightClick(), (Items { { "Undo tone operation", true }, { "Redo", false } }));
    const auto afterOperation = BankSnapshot::of (bank);
    // Only the effect on the bank is checked: the redo of the volume drag must not come back.
    EXPECT_TRUE (grid.keyPressed (ctrlY));
    EXPECT_EQ (BankSnapshot::of (bank), afterOperation) << "a new action dropped the redo step";

    // A first Ctrl-click waits for its second; the menu shows it as a step of its own.
    click (barPoint (9, 5.0f), ctrl);
    EXPECT_EQ (rightClick(), (Items { { "Undo sample loop", true }, { "Redo", false } }));
    // Five menus, one for each rightClick call in this test.
    EXPECT_EQ (menusShown, 5);
}

TEST (GridUndoWindow, TheHistoryOutlivesTheWindow)
{
    editorTest::OpenEditor window;
    auto& bank = window.processor->getBank();
    const auto before = BankSnapshot::of (bank);

    // Rebuilds the geometry from the live grid's size, because the editor window lays the grid out
    // itself. The drag goes from 4 px into column 3 to one column further right and 20 px lower.
    const auto drag = [&window] {
        auto& grid = window.get<TrackerGrid> ("trackerGrid");
        const GridGeometry geo (static_cast<float> (grid.getWidth()), static_cast<float> (grid.getHeight()));
        const juce::Point<float> start { geo.columnLeft (3) + 4.0f, GridGeometry::barTop + 5.0f };
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        grid.mouseDown (editorTest::mouseEvent (grid, start, mods));
        grid.mouseDrag (editorTest::mouseEvent (grid, start.translated (geo.columnWidth(), 20.0f), mods));
        grid.mouseUp (editorTest::mouseEvent (grid, start.translated (geo.columnWidth(), 20.0f), mods));
    };

    drag();
    const auto after = BankSnapshot::of (bank);
    ASSERT_NE (after, before);

    // Reopening builds a new grid. The undo still works because the history belongs to the
    // processor.
    window.reopen();
    auto& grid = window.get<TrackerGrid> ("trackerGrid");
    EXPECT_TRUE (grid.keyPressed (ctrlZ));
    EXPECT_EQ (BankSnapshot::of (bank), before);

    window.close();
    // Closing the window leaves the redo step in the processor's history.
    EXPECT_EQ (window.processor->getEditHistory().redoCaption(), "volume drag");

    // With the focus on any other control of the window, the keys reach the history through it.
    window.reopen();
    EXPECT_TRUE (window.editor->keyPressed (ctrlY));
    EXPECT_EQ (BankSnapshot::of (bank), after);
    // A command shortcut with no binding is refused, so the editor only claims the undo and redo
    // keys.
    EXPECT_FALSE (window.editor->keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0)));
}
