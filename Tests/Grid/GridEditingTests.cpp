/*
 * Tests the mouse editing of the tracker grid, driven through the press, drag, release, click and
 * double-click helpers of the GridFixture. Each test sets up bank values, performs the gestures at
 * points taken from the fixture's geometry, and then reads the result back from bank.tables(). The
 * tests cover drags of tone offsets and ornament cells, with step sizes set by the modifier keys
 * and clamped to their ranges. They also cover strokes across the mask dots, bar heights for
 * volume and noise, the operation sub-cells, Ctrl-click loop pairs, page turning, double-click
 * zeroing, the locked ornament 0, and how an out-of-range current slot is treated.
 */
#include "GridTestHelpers.h"

using namespace gridTest;

namespace
{
// An empty subclass, so these tests report under their own suite name while using the
// GridFixture's grid, bank and helpers.
class GridEditing : public GridFixture
{
};

struct DragCase
{
    // Positive means upward: each test moves the pointer to start.translated (0, -distance).
    float distance;          // pixels above the press
    juce::ModifierKeys mods;
    int expected;            // from a start value of 100
};
} // namespace

// Plain drags move in steps of 16, with a dead zone below 5 px: 4 px changes nothing, 5 to 14 px
// gives one step (116), and 15 px gives two (132). Shift makes the step 1 (5 px gives 101). Alt
// adds 1024 at 5 px (1124). Ctrl adds 256 at 15 px (356).
TEST_F (GridEditing, ToneOffsetDragFollowsDistanceAndModifier)
{
    const DragCase cases[] {
        { 0.0f, none, 100 },   { 4.0f, none, 100 },   { -4.0f, none, 100 },
        { 5.0f, none, 116 },   { 14.0f, none, 116 },  { 15.0f, none, 132 },
        { -5.0f, none, 84 },   { -25.0f, none, 52 },
        { 5.0f, shift, 101 },  { 15.0f, ctrl, 356 },  { 5.0f, alt, 1124 },
        { 5.0f, ctrlAlt, 1124 },   // Alt outranks Ctrl
    };

    for (const auto& c : cases)
    {
        // The start value is reset on every pass, so each case starts from 100 and not from the
        // previous case's result.
        bank.setSampleStep (stepField::toneOffset, 0, 3, 100);
        const auto start = offsetCell (3);
        press (start, c.mods);
        dragTo (start.translated (0.0f, -c.distance), c.mods);
        release (start);
        EXPECT_EQ (bank.tables().valData[0][3], c.expected) << "distance " << c.distance << " mods " << c.mods.getRawFlags();
    }
}

// The value is worked out from the distance to the press point, not added up event by event, so
// coming back to 3 px lands inside the dead zone and gives exactly 100 again.
TEST_F (GridEditing, ToneOffsetDragReturnsExactlyToItsStart)
{
    bank.setSampleStep (stepField::toneOffset, 0, 3, 100);
    const auto start = offsetCell (3);
    press (start);
    dragTo (start.translated (0.0f, -15.0f));
    EXPECT_EQ (bank.tables().valData[0][3], 132);
    dragTo (start.translated (0.0f, -3.0f));
    EXPECT_EQ (bank.tables().valData[0][3], 100);
    release (start);
}

// When a modifier changes mid-drag, the reached value and position become the new start. So at -40
// px with Shift only the 15 px beyond -25 count, giving two steps of 1 (48 to 50). After Shift is
// released at -40, the next 5 px give one step of 16 (50 to 66).
TEST_F (GridEditing, ShiftInMidDragContinuesFromTheValueReached)
{
    const auto start = offsetCell (6);
    press (start);
    dragTo (start.translated (0.0f, -25.0f));          // three units of 16
    ASSERT_EQ (bank.tables().valData[0][6], 48);
    dragTo (start.translated (0.0f, -25.0f), shift);   // rebase: no jump
    EXPECT_EQ (bank.tables().valData[0][6], 48);
    dragTo (start.translated (0.0f, -40.0f), shift);   // 15 px more: two units of 1
    EXPECT_EQ (bank.tables().valData[0][6], 50);
    dragTo (start.translated (0.0f, -40.0f));          // Shift released: rebase again
    dragTo (start.translated (0.0f, -45.0f));
    EXPECT_EQ (bank.tables().valData[0][6], 66);
    release (start);
}

// Alt drags of a tone offset stop at +4095 and -4095 however far they go. Ornament cells stop at
// +96 and -96.
TEST_F (GridEditing, DragsStopAtTheirRanges)
{
    const auto tone = offsetCell (0);
    press (tone, alt);
    dragTo (tone.translated (0.0f, -2000.0f), alt);
    EXPECT_EQ (bank.tables().valData[0][0], 4095);
    dragTo (tone.translated (0.0f, 4000.0f), alt);
    EXPECT_EQ (bank.tables().valData[0][0], -4095);
    release (tone);

    bank.selectOrnament (2);
    showOrnamentView();
    const auto cell = cellCentre (17);
    press (cell);                 // with Ctrl a press would set the loop instead
    // Ctrl is added only after the press. The drag then moves with the Ctrl step but without
    // turning the press into a loop click.
    dragTo (cell, ctrl);
    dragTo (cell.translated (0.0f, -1000.0f), ctrl);
    EXPECT_EQ (bank.tables().ornData[2][17], 96);
    dragTo (cell.translated (0.0f, 1000.0f), ctrl);
    EXPECT_EQ (bank.tables().ornData[2][17], -96);
    release (cell);
}

// The start value is the largest int, so adding an Alt step before clamping would overflow. The
// expected 4095 shows the result is clamped into range instead.
TEST_F (GridEditing, DragFromAValueFarOutsideTheRangeClampsWithoutOverflow)
{
    bank.setSampleStep (stepField::toneOffset, 0, 2, std::numeric_limits<int>::max());
    const auto start = offsetCell (2);
    press (start, alt);
    dragTo (start.translated (0.0f, -100.0f), alt);
    EXPECT_EQ (bank.tables().valData[0][2], 4095);
    release (start);
}

// On an ornament cell, 15 px up gives 8, and 5 px more with Alt (which rebases at -15) adds 24 to
// reach 32. The first Ctrl-click sets both loop ends to 33; the second moves only the end, to 60.
TEST_F (GridEditing, OrnamentDragUsesSemitoneUnitsAndCtrlClickSetsItsLoop)
{
    bank.selectOrnament (5);
    showOrnamentView();
    const auto cell = cellCentre (40);
    press (cell);
    dragTo (cell.translated (0.0f, -15.0f));
    EXPECT_EQ (bank.tables().ornData[5][40], 8);
    dragTo (cell.translated (0.0f, -15.0f), alt);
    dragTo (cell.translated (0.0f, -20.0f), alt);
    EXPECT_EQ (bank.tables().ornData[5][40], 32);
    release (cell);

    click (cellCentre (33), ctrl);
    EXPECT_EQ (bank.tables().ornamentLoopStart[5], 33);
    EXPECT_EQ (bank.tables().ornamentLoopEnd[5], 33);
    click (cellCentre (60), ctrl);
    EXPECT_EQ (bank.tables().ornamentLoopStart[5], 33);
    EXPECT_EQ (bank.tables().ornamentLoopEnd[5], 60);
}

// Pressing a lit dot clears it, and the stroke then clears the dots it passes in all three rows:
// step 2's T, N and E dots, and step 4's E dot.
TEST_F (GridEditing, LitMaskDotClearsAndTheStrokeClearsEveryDotItPasses)
{
    press (maskDot (2, 0));
    EXPECT_EQ (bank.tables().maskTData[0][2], 0);
    dragTo (maskDot (2, 1));
    dragTo (maskDot (2, 2));
    dragTo (maskDot (4, 2));
    EXPECT_EQ (bank.tables().maskNData[0][2], 0);
    EXPECT_EQ (bank.tables().maskEData[0][2], 0);
    EXPECT_EQ (bank.tables().maskEData[0][4], 0);

    // Below the third row and back up into the bars nothing changes.
    dragTo ({ columnCentre (5), geo.maskRowCentre (3) + 2.0f });
    dragTo ({ columnCentre (6), 70.0f });
    release (maskDot (6, 0));
    for (int step = 5; step <= 6; ++step)
    {
        EXPECT_EQ (bank.tables().maskTData[0][static_cast<std::size_t> (step)], 1);
        EXPECT_EQ (bank.tables().maskNData[0][static_cast<std::size_t> (step)], 1);
        EXPECT_EQ (bank.tables().maskEData[0][static_cast<std::size_t> (step)], 1);
    }
    EXPECT_EQ (bank.tables().envData[0][6], 0);
    EXPECT_EQ (bank.tables().maskTData[0][3], 1);
}

// Pressing an unlit dot lights it, and the rest of the stroke then lights the dots it reaches,
// here N at steps 9 and 10.
TEST_F (GridEditing, UnlitMaskDotLightsAndStrokeLightsOthers)
{
    bank.setSampleStep (stepField::noiseOn, 0, 9, 0);
    bank.setSampleStep (stepField::noiseOn, 0, 10, 0);
    press (maskDot (9, 1));
    dragTo (maskDot (10, 1));
    release (maskDot (10, 1));
    EXPECT_EQ (bank.tables().maskNData[0][9], 1);
    EXPECT_EQ (bank.tables().maskNData[0][10], 1);
}

TEST_F (GridEditing, BarHeightSetsVolumeOrWithAltNoise)
{
    struct Case { float y; juce::ModifierKeys mods; int volume; int noise; };
    const auto middle = geo.barMiddle();
    // Both values start at 9 before each press, so a value the press must leave shows as 9.
    constexpr int untouched = 9;
    const Case cases[] {
        { GridGeometry::barTop, none, 15, untouched },
        { GridGeometry::barTop, alt, untouched, 31 },
        { middle, none, 8, untouched },                  // 7.5 rounds to even
        { middle, alt, untouched, 16 },                  // 15.5 rounds to even
        { geo.barBottom() + 3.0f, none, 0, untouched },  // loop strip
    };

    // Each case clicks step 7 once. Bar top gives the maximum (volume 15, or noise 31 with Alt),
    // the middle rounds half to even, and a click in the loop strip below the bars gives volume 0.
    for (const auto& c : cases)
    {
        bank.setSampleStep (stepField::volume, 0, 7, untouched);
        bank.setSampleStep (stepField::noise, 0, 7, untouched);
        click ({ columnCentre (7), c.y }, c.mods);
        EXPECT_EQ (bank.tables().envData[0][7], c.volume) << "y " << c.y;
        EXPECT_EQ (bank.tables().noiseData[0][7], c.noise) << "y " << c.y;
    }
}

// Alt is read on each event, not only at the press. The press sets step 1's volume to 15, and the
// Alt drag sets step 2's noise to 31. The point down in mask row 1 clamps step 3's volume from 9
// to 0 and leaves its N dot lit.
TEST_F (GridEditing, BarStrokeFollowsAltOnEveryEventAndClampsBelowTheBars)
{
    bank.setSampleStep (stepField::volume, 0, 1, 5);
    bank.setSampleStep (stepField::volume, 0, 3, 9);
    press ({ columnCentre (1), GridGeometry::barTop });
    dragTo ({ columnCentre (2), GridGeometry::barTop }, alt);
    dragTo ({ columnCentre (3), geo.maskRowCentre (1) });
    release ({ columnCentre (3), geo.maskRowCentre (1) });
    EXPECT_EQ (bank.tables().envData[0][1], 15);
    EXPECT_EQ (bank.tables().noiseData[0][2], 31);
    EXPECT_EQ (bank.tables().envData[0][2], 0);
    EXPECT_EQ (bank.tables().envData[0][3], 0);
    EXPECT_EQ (bank.tables().maskNData[0][3], 1);
}

// Ctrl-clicks come in pairs: the first sets start and end together, the second sets the end. After
// the pair (5, 9) is complete, the click at 5 starts a new pair, and the later click at 2, left of
// that start, leaves the loop at 5..5.
TEST_F (GridEditing, CtrlClicksSetTheSampleLoop)
{
    const auto at = [this] (int column) { return juce::Point<float> { columnCentre (column), 100.0f }; };

    click (at (5), ctrl);
    EXPECT_EQ (bank.tables().sampleLoopStart[0], 5);
    EXPECT_EQ (bank.tables().sampleLoopEnd[0], 5);
    click (at (9), ctrl);
    EXPECT_EQ (bank.tables().sampleLoopStart[0], 5);
    EXPECT_EQ (bank.tables().sampleLoopEnd[0], 9);

    click (at (5), ctrl);
    click (at (2), ctrl);
    EXPECT_EQ (bank.tables().sampleLoopStart[0], 5);
    EXPECT_EQ (bank.tables().sampleLoopEnd[0], 5);

    // The pair is complete: the next Ctrl-click starts a new loop, here in the loop strip,
    // and leaves the bar alone.
    bank.setSampleStep (stepField::volume, 0, 12, 4);
    click ({ columnCentre (12), geo.barBottom() + 2.0f }, ctrl);
    EXPECT_EQ (bank.tables().sampleLoopStart[0], 12);
    EXPECT_EQ (bank.tables().sampleLoopEnd[0], 12);
    EXPECT_EQ (bank.tables().envData[0][12], 4);
}

// The first Ctrl-click's step stays remembered across setPage. On page 1, column 3 is step 19 (16
// + 3), so the loop becomes 14..19.
TEST_F (GridEditing, LoopAnchorSurvivesAPageChange)
{
    click ({ columnCentre (14), 100.0f }, ctrl);
    grid.setPage (1);
    click ({ columnCentre (3), 100.0f }, ctrl);
    EXPECT_EQ (bank.tables().sampleLoopStart[0], 14);
    EXPECT_EQ (bank.tables().sampleLoopEnd[0], 19);
}

// The left and right zones at bar height turn the page, which stays between 0 and 3 (three clicks
// right from page 1 stop at 3). On page 1, column 0 edits step 16.
TEST_F (GridEditing, PageZonesTurnPagesWithinZeroToThree)
{
    const juce::Point<float> left { 40.0f, geo.barMiddle() };
    const juce::Point<float> right { static_cast<float> (gridWidth) - 10.0f, geo.barMiddle() };

    click (left);
    EXPECT_EQ (grid.getPage(), 0);
    click (right);
    EXPECT_EQ (grid.getPage(), 1);

    click ({ columnCentre (0), GridGeometry::barTop });
    EXPECT_EQ (bank.tables().envData[0][16], 15);

    click (right);
    click (right);
    EXPECT_EQ (grid.getPage(), 3);
    click (right);
    EXPECT_EQ (grid.getPage(), 3);
    click (left);
    EXPECT_EQ (grid.getPage(), 2);

    // Beside the bar area the zones do not turn pages.
    click ({ right.x, geo.maskRowCentre (0) });
    EXPECT_EQ (grid.getPage(), 2);
}

// The operation cell is split into thirds. The left third cycles volume 0, 1, 2, 0; the middle
// toggles tone; the right toggles env. Each click changes only its own field.
TEST_F (GridEditing, OperationSubCellsCycleAndToggle)
{
    const auto left = geo.columnLeft (4);
    const auto third = geo.columnWidth() / 3.0f;
    const auto& ops = bank.tables().opsData[0][4];

    const int expectedVolume[] { 1, 2, 0 };
    for (const auto expected : expectedVolume)
    {
        click ({ left + third * 0.5f, 35.0f });
        EXPECT_EQ (ops[bank::opsVol], expected);
    }

    click ({ left + third * 1.5f, 35.0f });
    EXPECT_EQ (ops[bank::opsTone], 1);
    click ({ left + third * 2.5f, 35.0f });
    EXPECT_EQ (ops[bank::opsEnv], 1);
    click ({ left + third * 2.5f, 35.0f });
    EXPECT_EQ (ops[bank::opsEnv], 0);
    EXPECT_EQ (ops[bank::opsVol], 0);
    EXPECT_EQ (ops[bank::opsTone], 1);
}

TEST_F (GridEditing, OperationClicksBringStrayValuesBackIntoRange)
{
    const auto& ops = bank.tables().opsData[0][4];
    bank.setSampleStep (stepField::volumeOperation, 0, 4, -7);   // shown as 2
    bank.setSampleStep (stepField::toneOperation, 0, 4, 5);      // shown as "+"
    // A click on a stray value (volume -7, tone 5) sets it to 0 instead of stepping on from the
    // stray value.
    click ({ geo.columnLeft (4) + 2.0f, 35.0f });
    click ({ geo.columnLeft (4) + geo.columnWidth() / 2.0f, 35.0f });
    EXPECT_EQ (ops[bank::opsVol], 0);
    EXPECT_EQ (ops[bank::opsTone], 0);
}

// Double-clicking zeroes a tone offset (777 becomes 0) and an ornament cell (-30 becomes 0).
TEST_F (GridEditing, DoubleClicksZeroOffsetsAndOrnamentCells)
{
    bank.setSampleStep (stepField::toneOffset, 0, 8, 777);
    doubleClick (offsetCell (8));
    EXPECT_EQ (bank.tables().valData[0][8], 0);

    bank.selectOrnament (3);
    bank.setOrnamentStep (3, 21, -30);
    showOrnamentView();
    doubleClick (cellCentre (21));
    EXPECT_EQ (bank.tables().ornData[3][21], 0);
}

// Ornament 0 ignores drags, double-clicks and Ctrl-clicks: every step keeps its value (7 at step
// 21, 0 elsewhere) and the loop stays 2..4.
TEST_F (GridEditing, OrnamentZeroIsNeverEdited)
{
    bank.selectOrnament (0);
    bank.setOrnamentStep (0, 21, 7);
    bank.setOrnamentLoopStart (0, 2);
    bank.setOrnamentLoopEnd (0, 4);
    showOrnamentView();

    const auto cell = cellCentre (21);
    press (cell);
    dragTo (cell.translated (0.0f, -50.0f));
    release (cell);
    doubleClick (cell);
    click (cellCentre (30), ctrl);
    click (cellCentre (40), ctrl);

    for (std::size_t step = 0; step < bank::numSteps; ++step)
    {
        const auto expected = step == 21 ? 7 : 0;
        EXPECT_EQ (bank.tables().ornData[0][step], expected) << step;
    }
    EXPECT_EQ (bank.tables().ornamentLoopStart[0], 2);
    EXPECT_EQ (bank.tables().ornamentLoopEnd[0], 4);
}

// The pixel at gridWidth - rightMargin still belongs to column 15, for both mask clicks and
// double-clicks on offsets.
TEST_F (GridEditing, RightEdgeOfTheStepAreaIsColumnFifteen)
{
    const auto edge = static_cast<float> (gridWidth) - GridGeometry::rightMargin;
    click ({ edge, geo.maskRowCentre (0) });
    EXPECT_EQ (bank.tables().maskTData[0][15], 0);
    bank.setSampleStep (stepField::toneOffset, 0, 15, 40);
    doubleClick ({ edge, 55.0f });
    EXPECT_EQ (bank.tables().valData[0][15], 0);

    // One pixel further right is outside the steps.
    click ({ edge + 1.0f, geo.maskRowCentre (1) });
    EXPECT_EQ (bank.tables().maskNData[0][15], 1);
}

TEST_F (GridEditing, ViewStripSwitchesViews)
{
    showOrnamentView();
    EXPECT_EQ (grid.getView(), GridView::ornaments);
    // A click at this point in the view strip switches from the ornament view back to the sample
    // view.
    click ({ 12.0f, 40.0f });
    EXPECT_EQ (grid.getView(), GridView::samples);
}

// A current sample out of range edits the nearest slot: 1000 edits slot 15 and -4 edits slot 0.
// Only the clicked step changes; step 1 of slot 15 stays 0.
TEST_F (GridEditing, OutOfRangeCurrentSlotsEditTheNearestSlot)
{
    bank.selectSample (1000);
    click ({ columnCentre (0), GridGeometry::barTop });
    EXPECT_EQ (bank.tables().envData[15][0], 15);
    EXPECT_EQ (bank.tables().envData[15][1], 0);

    bank.selectSample (-4);
    click ({ columnCentre (1), GridGeometry::barTop });
    EXPECT_EQ (bank.tables().envData[0][1], 15);
}
