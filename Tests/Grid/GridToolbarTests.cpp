/*
 * Drives the grid's toolbar and name editor with mouse clicks, then checks the bank. It covers the
 * reset questions and what YES and NO change, how an open question swallows presses, and the
 * labels and layout of the edit and file sets. It also covers the chooser request each file button
 * makes, hover tracking, name editing and its commits, host notification, and clipboard copy and
 * paste. The fixture swaps the file chooser for a recorder and paints once so button areas exist.
 * clickButton and clickToggle paint again after each click, because the shown set decides the
 * labels and so the button areas.
 */
#include "GridTestHelpers.h"
#include "Support/ProcessorTestHelpers.h"

#include "Grid/GridPainter.h"

#include <cstdlib>

using namespace gridTest;

namespace
{
// Toolbar clicks need the header areas, which exist once the grid has painted.
class GridToolbar : public GridFixture
{
protected:
    GridToolbar()
    {
        // No test may open a real file chooser: the requests are recorded instead.
        grid.getFileDialogs().setChooserLauncher ([this] (const FileDialogs::ChooserRequest& request,
                                                                FileDialogs::Completion) { launched.push_back (request); });
        render();
    }

    void clickButton (ToolbarControl button)  { click (grid.getButtonArea (button).getCentre()); render(); }
    void clickToggle()             { click (grid.getToggleArea().getCentre()); render(); }
    void clickYes()                { click (geo.yesButton().getCentre()); }
    void clickNo()                 { click (geo.noButton().getCentre()); }

    // Opens a name editor as a user would: the editor's own start-up messages are delivered
    // before anything is typed.
    void openNameEditor (juce::Rectangle<float> nameArea)
    {
        click (nameArea.getCentre());
        deliverMessages();
    }

    // Runs the message loop for 50 milliseconds so queued messages, such as the editor's start-up
    // and its Return, are handled.
    static void deliverMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // The editor posts its Return to the message queue; deliver it.
    void pressReturn()
    {
        grid.getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverMessages();
    }

    // Moves every kind of step field of sample 1 away from its reset value, and also sets its loop
    // and name. A reset then shows which fields it restores and which it keeps.
    void makeSampleOneDistinct()
    {
        bank.selectSample (1);
        bank.setSampleStep (stepField::volume, 1, 0, 3);
        bank.setSampleStep (stepField::volume, 1, 9, 12);
        bank.setSampleStep (stepField::noise, 1, 4, 20);
        bank.setSampleStep (stepField::toneOffset, 1, 5, -300);
        bank.setSampleStep (stepField::toneOn, 1, 6, 0);
        bank.setSampleStep (stepField::toneOperation, 1, 7, 1);
        bank.setSampleLoopStart (1, 3);
        bank.setSampleLoopEnd (1, 8);
        bank.setSampleName (1, "Kick");
    }

    std::vector<FileDialogs::ChooserRequest> launched;
};
} // namespace

TEST_F (GridToolbar, ResetAsksAndNoChangesNothing)
{
    makeSampleOneDistinct();
    clickButton (ToolbarControl::resetOrSaveAll);
    // In the sample view, Reset asks about the selected sample, here sample 1.
    EXPECT_EQ (grid.getConfirmAction(), ResetQuestion::thisSample);

    clickNo();
    EXPECT_EQ (grid.getConfirmAction(), ResetQuestion::none);
    // NO leaves the step data exactly as it was.
    EXPECT_EQ (bank.tables().envData[1][9], 12);
    EXPECT_EQ (bank.tables().valData[1][5], -300);
}

TEST_F (GridToolbar, ResetYesRestoresStepsAndKeepsNameAndLoop)
{
    makeSampleOneDistinct();
    bank.setSampleStep (stepField::volume, 0, 9, 11);
    clickButton (ToolbarControl::resetOrSaveAll);
    clickYes();

    EXPECT_EQ (grid.getConfirmAction(), ResetQuestion::none);
    // Reset puts volume back to 15 at step 0 and 0 elsewhere, clears noise and offset, turns the
    // tone back on and sets the tone operation to 0.
    EXPECT_EQ (bank.tables().envData[1][0], 15);
    EXPECT_EQ (bank.tables().envData[1][9], 0);
    EXPECT_EQ (bank.tables().noiseData[1][4], 0);
    EXPECT_EQ (bank.tables().valData[1][5], 0);
    EXPECT_EQ (bank.tables().maskTData[1][6], 1);
    EXPECT_EQ (bank.tables().opsData[1][7][bank::opsTone], 0);
    EXPECT_EQ (bank.sampleNames()[1], "Kick");
    EXPECT_EQ (bank.tables().sampleLoopStart[1], 3);
    EXPECT_EQ (bank.tables().sampleLoopEnd[1], 8);
    // Resetting sample 1 leaves sample 0's change alone.
    EXPECT_EQ (bank.tables().envData[0][9], 11) << "other samples untouched";
}

TEST_F (GridToolbar, QuestionTakesEveryPressOutsideItsButtons)
{
    clickButton (ToolbarControl::resetAllOrLoadAll);
    ASSERT_EQ (grid.getConfirmAction(), ResetQuestion::allSamples);

    const auto box = geo.confirmBox();
    // Each press below lands where it would act if no question were open: the box body, the gap
    // between the buttons, the bars, the view strip, the toggle and an offset cell.
    click ({ box.getCentreX(), box.getY() + 10.0f });              // inside the box, above the buttons
    click ({ box.getCentreX(), geo.yesButton().getCentreY() });    // between YES and NO
    click ({ columnCentre (2), GridGeometry::barTop });            // on the bars under the veil
    click ({ 12.0f, static_cast<float> (gridHeight) - 10.0f });    // on the view strip
    click (grid.getToggleArea().getCentre());
    bank.setSampleStep (stepField::toneOffset, 0, 1, 50);
    doubleClick (offsetCell (1));                                  // on an offset cell under the veil

    // The question stays open, and no press changed the data, the view or the shown set.
    EXPECT_EQ (grid.getConfirmAction(), ResetQuestion::allSamples);
    EXPECT_EQ (bank.tables().valData[0][1], 50);
    EXPECT_EQ (bank.tables().envData[0][2], 0);
    EXPECT_EQ (grid.getView(), GridView::samples);
    EXPECT_FALSE (grid.isFileSetShown());
}

TEST_F (GridToolbar, ResetAllInOrnamentViewSparesOrnamentZero)
{
    // Ornament 0 is the disabled one, and resetting all must leave its steps as they are.
    bank.setOrnamentStep (0, 3, 5);
    bank.setOrnamentStep (1, 3, 6);
    bank.setOrnamentStep (16, 63, -7);
    bank.setOrnamentLoopEnd (16, 9);
    showOrnamentView();
    clickButton (ToolbarControl::resetAllOrLoadAll);
    EXPECT_EQ (grid.getConfirmAction(), ResetQuestion::allOrnaments);
    // While the question is up, the covered Reset button does not swap in another question.
    clickButton (ToolbarControl::resetOrSaveAll);   // covered by the question: no change of question
    EXPECT_EQ (grid.getConfirmAction(), ResetQuestion::allOrnaments);

    clickYes();
    EXPECT_EQ (bank.tables().ornData[0][3], 5);
    EXPECT_EQ (bank.tables().ornData[1][3], 0);
    EXPECT_EQ (bank.tables().ornData[16][63], 0);
    // Resetting all ornaments clears their steps but keeps their loop ends.
    EXPECT_EQ (bank.tables().ornamentLoopEnd[16], 9);
}

TEST_F (GridToolbar, ResetInOrnamentViewAsksAboutTheOrnament)
{
    bank.selectOrnament (4);
    bank.setOrnamentStep (4, 10, 12);
    showOrnamentView();
    clickButton (ToolbarControl::resetOrSaveAll);
    EXPECT_EQ (grid.getConfirmAction(), ResetQuestion::thisOrnament);
    clickYes();
    EXPECT_EQ (bank.tables().ornData[4][10], 0);
}

TEST_F (GridToolbar, ToggleSwitchesSetsAndButtonsActOnPressOnly)
{
    clickToggle();
    EXPECT_TRUE (grid.isFileSetShown());

    // The pressed state lasts only while the button is held; the release clears it.
    grid.mouseDown (event (grid.getButtonArea (ToolbarControl::pasteOrLoad).getCentre(), none));
    EXPECT_EQ (grid.getPressedButton(), ToolbarControl::pasteOrLoad);
    grid.mouseUp (event (grid.getButtonArea (ToolbarControl::pasteOrLoad).getCentre(), none));
    EXPECT_EQ (grid.getPressedButton(), ToolbarControl::none);

    clickToggle();
    EXPECT_FALSE (grid.isFileSetShown());
}

TEST_F (GridToolbar, LabelsOfBothSetsFromLeftToRight)
{
    // The labels follow the order of toolbarButtons, left to right.
    const juce::StringArray editSet { "Copy", "Paste", "Reset", "Reset All" };
    const juce::StringArray fileSet { "Save", "Load", "Save All", "Load All" };

    for (int i = 0; i < numToolbarButtons; ++i)
    {
        EXPECT_EQ (GridPainter::toolbarLabel (false, toolbarButtons[i]), editSet[i]);
        EXPECT_EQ (GridPainter::toolbarLabel (true, toolbarButtons[i]), fileSet[i]);
    }

    // Each button is as wide as its label plus padding, laid out leftwards from the toggle.
    clickToggle();
    for (int i = 0; i + 1 < numToolbarButtons; ++i)
        EXPECT_LT (grid.getButtonArea (toolbarButtons[i]).getRight(), grid.getButtonArea (toolbarButtons[i + 1]).getX());
    EXPECT_LT (grid.getButtonArea (ToolbarControl::resetAllOrLoadAll).getRight(), grid.getToggleArea().getX());
    EXPECT_GT (grid.getButtonArea (ToolbarControl::resetOrSaveAll).getWidth(), grid.getButtonArea (ToolbarControl::copyOrSave).getWidth()) << "Save All is wider than Save";
}

TEST_F (GridToolbar, FileButtonsLaunchTheCommandOfTheView)
{
    struct Case { int view; ToolbarControl button; const char* pattern; bool saving; };
    const Case cases[] {
        { 0, ToolbarControl::copyOrSave, "*.brsmp", true },
        { 0, ToolbarControl::pasteOrLoad, "*.brsmp;*.vts", false },
        { 1, ToolbarControl::copyOrSave, "*.brorn", true },
        { 1, ToolbarControl::pasteOrLoad, "*.brorn;*.vto", false },
        { 0, ToolbarControl::resetOrSaveAll, "*.brall", true },
        { 1, ToolbarControl::resetAllOrLoadAll, "*.brall;*.pt3;*.txt;*.vt2", false },
    };

    bank.selectOrnament (2);
    clickToggle();

    for (const auto& c : cases)
    {
        // The view strip at x 12: y 40 selects the sample view, and 10 pixels above the bottom
        // selects the ornament view.
        click ({ 12.0f, c.view == 0 ? 40.0f : static_cast<float> (gridHeight) - 10.0f });
        launched.clear();
        clickButton (c.button);
        // Each click must make exactly one request. Its pattern lists the extensions the command
        // offers, and saving tells a save dialog from a load dialog.
        ASSERT_EQ (launched.size(), 1u) << "view " << c.view << " button " << static_cast<int> (c.button);
        EXPECT_EQ (launched[0].pattern, c.pattern);
        EXPECT_EQ (launched[0].saving, c.saving);
    }
}

TEST_F (GridToolbar, HoverFollowsThePointerOverTheToolbar)
{
    grid.mouseMove (event (grid.getButtonArea (ToolbarControl::pasteOrLoad).getCentre(), none));
    EXPECT_EQ (grid.getHoveredButton(), ToolbarControl::pasteOrLoad);
    grid.mouseMove (event (grid.getToggleArea().getCentre(), none));
    EXPECT_EQ (grid.getHoveredButton(), ToolbarControl::toggle);
    grid.mouseMove (event ({ columnCentre (3), 100.0f }, none));
    EXPECT_EQ (grid.getHoveredButton(), ToolbarControl::none);
    grid.mouseMove (event (grid.getButtonArea (ToolbarControl::resetAllOrLoadAll).getCentre(), none));
    // Leaving the component clears the hover, even though the last move was over a button.
    grid.mouseExit (event ({ -5.0f, -5.0f }, none));
    EXPECT_EQ (grid.getHoveredButton(), ToolbarControl::none);
}

TEST_F (GridToolbar, NameEditorOpensSelectedLimitsAndStoresOnReturn)
{
    bank.setSampleName (0, "Bass");
    openNameEditor (grid.getSampleNameArea());

    auto& editor = grid.getNameEditor();
    ASSERT_EQ (grid.getNameEditTarget(), NameEditTarget::sample);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getText(), "Bass");
    // The whole old name is selected, so typing replaces it.
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 4));
    EXPECT_EQ (editor.getBounds(), grid.getSampleNameArea().toNearestInt());

    editor.insertTextAtCaret ("Twenty characters!!!");
    // The editor keeps 16 characters and drops the rest of the insertion.
    EXPECT_EQ (editor.getText(), "Twenty character");

    pressReturn();
    EXPECT_EQ (bank.sampleNames()[0], "Twenty character");
    EXPECT_EQ (grid.getNameEditTarget(), NameEditTarget::none);
    EXPECT_FALSE (editor.isVisible());
}

TEST_F (GridToolbar, PressElsewhereCommitsTheNameAndStillActs)
{
    bank.selectOrnament (3);
    openNameEditor (grid.getOrnamentNameArea());
    ASSERT_EQ (grid.getNameEditTarget(), NameEditTarget::ornament);
    grid.getNameEditor().insertTextAtCaret ("Trill");

    // The single press both commits the name and sets column 5's bar to full, 15, by landing at
    // the bar top.
    click ({ columnCentre (5), GridGeometry::barTop });
    EXPECT_EQ (bank.ornamentNames()[3], "Trill");
    EXPECT_EQ (grid.getNameEditTarget(), NameEditTarget::none);
    EXPECT_EQ (bank.tables().envData[0][5], 15);
}

TEST_F (GridToolbar, PageChangeCommitsTheName)
{
    openNameEditor (grid.getSampleNameArea());
    grid.getNameEditor().insertTextAtCaret ("Snare");
    // Turning the page commits the name as well.
    grid.setPage (2);
    EXPECT_EQ (bank.sampleNames()[0], "Snare");
    EXPECT_EQ (grid.getNameEditTarget(), NameEditTarget::none);
}

TEST_F (GridToolbar, OrnamentZeroNameIsNotEditable)
{
    bank.selectOrnament (0);
    click (grid.getOrnamentNameArea().getCentre());
    EXPECT_EQ (grid.getNameEditTarget(), NameEditTarget::none);
    EXPECT_FALSE (grid.getNameEditor().isVisible());
    // Ornament 0 keeps the name DISABLED and opens no editor.
    EXPECT_EQ (bank.ornamentNames()[0], "DISABLED");
}

TEST_F (GridToolbar, AStoredNameMarksTheDataChangedAndTellsTheHost)
{
    test_support::HostNotifications notifications (processor);
    const auto& state = processor.getValueTreeState().state;
    // Storing a name must change trackerDataVersion and notify the host exactly once.
    const auto before = state.getProperty ("trackerDataVersion");
    openNameEditor (grid.getSampleNameArea());
    grid.getNameEditor().insertTextAtCaret ("Hat");
    pressReturn();
    EXPECT_NE (state.getProperty ("trackerDataVersion"), before);
    EXPECT_EQ (notifications.count, 1);
}

using test_support::clipboardAvailable;

TEST_F (GridToolbar, CopyThenPasteIntoAnotherSampleCopiesIt)
{
    // The system clipboard needs an X display; without one, the test is skipped rather than
    // failed.
    if (! clipboardAvailable())
        GTEST_SKIP() << "no X display for the system clipboard";

    makeSampleOneDistinct();
    clickButton (ToolbarControl::copyOrSave);
    bank.selectSample (6);
    clickButton (ToolbarControl::pasteOrLoad);

    EXPECT_EQ (bank.sampleNames()[6], "Kick");
    EXPECT_EQ (bank.tables().envData[6][9], 12);
    EXPECT_EQ (bank.tables().valData[6][5], -300);
    // Tone off at step 6 is copied too, along with the name, steps and loop.
    EXPECT_EQ (bank.tables().maskTData[6][6], 0);
    EXPECT_EQ (bank.tables().sampleLoopStart[6], 3);
    EXPECT_EQ (bank.tables().sampleLoopEnd[6], 8);
}

TEST_F (GridToolbar, CopyThenPasteInTheOrnamentViewMovesOrnaments)
{
    if (! clipboardAvailable())
        GTEST_SKIP() << "no X display for the system clipboard";

    bank.selectOrnament (3);
    bank.setOrnamentStep (3, 12, -24);
    bank.setSampleName (0, "Untouched");
    showOrnamentView();
    clickButton (ToolbarControl::copyOrSave);
    bank.selectOrnament (5);
    clickButton (ToolbarControl::pasteOrLoad);

    // The ornament view copies ornament steps and leaves sample names untouched.
    EXPECT_EQ (bank.tables().ornData[5][12], -24);
    EXPECT_EQ (bank.sampleNames()[0], "Untouched");
}
