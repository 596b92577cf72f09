/*
 * Renders a real TrackerGrid to images and checks pixel colours at points taken from GridGeometry.
 * The checks cover bar heights for volume values, the play highlight on each page, the
 * disabled-ornament veil and banner, the question box and its darkening, page arrows, the toggle
 * triangle and button states, the Alt noise-lane swap, extreme values, and repaints after a state
 * restore. Each test sets bank data or grid state, takes a snapshot with render, then compares
 * pixels with near, which allows small antialiasing differences. Timer-driven behaviour is stepped
 * by calling pollChanges by hand, so no test waits for a real tick.
 */
#include "GridTestHelpers.h"

#include "Grid/GridColours.h"

#include <limits>

using namespace gridTest;

namespace
{
class GridPainting : public GridFixture
{
protected:
    // A point inside the bar area of a column, `fromTop` pixels below its top, off any text.
    juce::Point<float> barPoint (int column, float fromTop) const
    {
        // Four pixels in from the column's left edge keeps the sample off the column border.
        // barTop is static, so a negative fromTop samples the header above the bars.
        return { geo.columnLeft (column) + 4.0f, GridGeometry::barTop + fromTop };
    }

    // Sums the three channels into a value from 0 to 765, used to tell which of two pixels is
    // lighter.
    static int brightness (juce::Colour colour) { return colour.getRed() + colour.getGreen() + colour.getBlue(); }
};
} // namespace

TEST_F (GridPainting, VolumeFifteenFillsTheBarAreaAndZeroShowsNothing)
{
    // Column 4 is cleared in both the volume and noise lanes, so nothing is drawn there.
    bank.setSampleStep (stepField::volume, 0, 3, 15);
    bank.setSampleStep (stepField::volume, 0, 4, 0);
    bank.setSampleStep (stepField::noise, 0, 4, 0);
    const auto image = render();

    // Samples near the top, just below the middle and at the bottom, so a full bar must cover the
    // whole height.
    for (const auto fromTop : { 1.0f, geo.barHeight() / 2.0f + 8.0f, geo.barHeight() - 1.0f })
    {
        const auto p = barPoint (3, fromTop);
        EXPECT_TRUE (near (pixel (image, p.x, p.y), gridColours::positiveValue)) << "at " << fromTop;
    }

    const auto empty = barPoint (4, geo.barHeight() - 3.0f);
    EXPECT_TRUE (near (pixel (image, empty.x, empty.y), gridColours::barArea));
}

TEST_F (GridPainting, HalfVolumeBarReachesHalfWay)
{
    bank.setSampleStep (stepField::volume, 0, 6, 0);
    // A value of 5 out of 15 fills a third of 81 pixels, about 27 from the bottom. So h - 3 is
    // inside the bar and the midpoint is above it.
    bank.setSampleStep (stepField::volume, 0, 7, 5);   // a third of the height
    const auto image = render();
    const auto h = geo.barHeight();
    EXPECT_TRUE (near (pixel (image, barPoint (7, h - 3.0f).x, barPoint (7, h - 3.0f).y), gridColours::positiveValue));
    EXPECT_TRUE (near (pixel (image, barPoint (7, h * 0.5f).x, barPoint (7, h * 0.5f).y), gridColours::barArea));
}

TEST_F (GridPainting, PlayHighlightOnlyOnThePageHoldingTheStep)
{
    // With 16 steps to a page, step 20 is on page 1, in column 20 - 16 = 4.
    processor.currentSampleStep = 20;   // page 1, column 4
    bank.setSampleStep (stepField::volume, 0, 0, 0);
    const auto point = barPoint (4, 5.0f);

    const auto pageZero = render();
    grid.setPage (1);
    const auto pageOne = render();

    // Page 0's column 4 shows step 4, which is not playing, so only the plain bar area appears.
    EXPECT_TRUE (near (pixel (pageZero, point.x, point.y), gridColours::barArea));
    // The highlight must raise the summed channels by more than 60 on the playing column only; the
    // next column stays plain.
    EXPECT_GT (brightness (pixel (pageOne, point.x, point.y)), brightness (gridColours::barArea) + 60);
    const auto neighbour = barPoint (5, 5.0f);
    EXPECT_TRUE (near (pixel (pageOne, neighbour.x, neighbour.y), gridColours::barArea));

    showOrnamentView();
    bank.selectOrnament (1);
    const auto ornamentView = render();
    EXPECT_TRUE (near (pixel (ornamentView, point.x, point.y), gridColours::barArea)) << "no play position in the ornament view";
}

TEST_F (GridPainting, DisabledOrnamentIsVeiledAndOthersShowCells)
{
    showOrnamentView();
    // Ten pixels into cell 1 and half a pixel below its top edge, where the cell outline lies when
    // the ornament is enabled.
    const auto cellEdge = geo.ornamentCell (1).getTopLeft().translated (10.0f, 0.5f);

    bank.selectOrnament (0);
    const auto disabled = render();
    const auto veiled = pixel (disabled, cellEdge.x, cellEdge.y);
    // Ornament 0 is the disabled one: its cells are covered by the bar-area colour darkened 60 %
    // towards black.
    EXPECT_TRUE (near (veiled, gridColours::barArea.interpolatedWith (juce::Colours::black, 0.6f), 3));
    // The banner is white text across the middle of the body.
    const auto body = geo.ornamentBody();
    // Counts near-white pixels along the body's middle line. More than 20 of them shows that
    // banner text was drawn.
    int whitePixels = 0;
    for (int x = static_cast<int> (body.getX()); x < static_cast<int> (body.getRight()); ++x)
        if (near (disabled.getPixelAt (x, static_cast<int> (body.getCentreY())), juce::Colours::white, 40))
            ++whitePixels;
    EXPECT_GT (whitePixels, 20);

    bank.selectOrnament (1);
    const auto enabled = render();
    // Any other ornament shows its cell outline at the same point.
    EXPECT_TRUE (near (pixel (enabled, cellEdge.x, cellEdge.y), gridColours::cellOutline, 4));
}

TEST_F (GridPainting, ConfirmationBoxSitsInTheMiddleOverAVeil)
{
    // This snapshot, taken before the question opens, gives the colour the veil darkens.
    const auto before = render();
    // In the edit set this button is Reset, so the click raises the question box.
    click (grid.getButtonArea (ToolbarControl::resetOrSaveAll).getCentre());
    const auto image = render();

    const auto box = geo.confirmBox();
    EXPECT_TRUE (near (pixel (image, box.getX() + 5.0f, box.getY() + 5.0f), gridColours::confirmBox, 2));
    EXPECT_TRUE (near (pixel (image, box.getRight() - 5.0f, box.getBottom() - 5.0f), gridColours::confirmBox, 2));
    EXPECT_TRUE (near (pixel (image, geo.yesButton().getX() + 3.0f, geo.yesButton().getY() + 3.0f), gridColours::yesButton, 2));
    EXPECT_TRUE (near (pixel (image, geo.noButton().getX() + 3.0f, geo.noButton().getY() + 3.0f), gridColours::noButton, 2));

    // Outside the box, everything is darkened to 30 %.
    const juce::Point<float> outside { box.getX() - 10.0f, box.getCentreY() };
    const auto under = pixel (before, outside.x, outside.y);
    // Interpolating 0.7 towards black keeps 30 % of each channel of the pixel that was there
    // before.
    EXPECT_TRUE (near (pixel (image, outside.x, outside.y), under.interpolatedWith (juce::Colours::black, 0.7f), 3));
}

TEST_F (GridPainting, PageArrowsOnlyWhereThereIsAPageToTurnTo)
{
    const auto middle = geo.barMiddle();
    // The left arrow sits at x 49, inside the left page zone. The right arrow sits 24 pixels in
    // from the right edge.
    const juce::Point<float> leftArrow { 49.0f, middle };
    const juce::Point<float> rightArrow { static_cast<float> (gridWidth) - 24.0f, middle };

    const auto first = render();
    // Page 0 shows only a right arrow, and page 3, the last of four, only a left one. The negative
    // checks use a tolerance of 30, so a merely tinted pixel still counts as "no arrow".
    EXPECT_TRUE (near (pixel (first, rightArrow.x, rightArrow.y), gridColours::pageNavigation));
    EXPECT_FALSE (near (pixel (first, leftArrow.x, leftArrow.y), gridColours::pageNavigation, 30));

    grid.setPage (3);
    const auto last = render();
    EXPECT_TRUE (near (pixel (last, leftArrow.x, leftArrow.y), gridColours::pageNavigation));
    EXPECT_FALSE (near (pixel (last, rightArrow.x, rightArrow.y), gridColours::pageNavigation, 30));
}

TEST_F (GridPainting, ToggleTrianglePointsTowardsTheOtherSet)
{
    // This first render lays out the header areas; the colours checked come from the later
    // renders.
    render();
    // x e is 22 pixels in from the right edge. Sampling at y 10 near each side of the toggle shows
    // which way the triangle points: its filled side is toggleIdle and the other side shows the
    // header band.
    const auto e = static_cast<float> (gridWidth) - 22.0f;
    const juce::Point<float> nearLeftEdgeHigh { e + 1.0f, 10.0f };
    const juce::Point<float> nearRightEdgeHigh { e + 6.5f, 10.0f };

    const auto editSet = render();
    EXPECT_TRUE (near (pixel (editSet, nearLeftEdgeHigh.x, nearLeftEdgeHigh.y), gridColours::toggleIdle, 40));
    EXPECT_TRUE (near (pixel (editSet, nearRightEdgeHigh.x, nearRightEdgeHigh.y), gridColours::headerBand, 20));

    // Switching to the file set must mirror the triangle.
    click (grid.getToggleArea().getCentre());
    const auto fileSet = render();
    EXPECT_TRUE (near (pixel (fileSet, nearLeftEdgeHigh.x, nearLeftEdgeHigh.y), gridColours::headerBand, 20));
    EXPECT_TRUE (near (pixel (fileSet, nearRightEdgeHigh.x, nearRightEdgeHigh.y), gridColours::toggleIdle, 40));
}

TEST_F (GridPainting, HoveredAndPressedButtonsAreLightened)
{
    // Paints once so that getButtonArea has laid-out areas to return.
    render();
    // Two pixels inside the button's corner, clear of its label text.
    const auto corner = grid.getButtonArea (ToolbarControl::copyOrSave).getTopLeft().translated (2.0f, 2.0f);
    const auto idle = pixel (render(), corner.x, corner.y);

    grid.mouseMove (event (grid.getButtonArea (ToolbarControl::copyOrSave).getCentre(), none));
    const auto hovered = pixel (render(), corner.x, corner.y);
    grid.mouseDown (event (grid.getButtonArea (ToolbarControl::copyOrSave).getCentre(), none));
    const auto pressed = pixel (render(), corner.x, corner.y);
    // Releasing ends the press, but the pointer is still over the button.
    grid.mouseUp (event (grid.getButtonArea (ToolbarControl::copyOrSave).getCentre(), none));

    // Each state must raise the summed channels by more than 20 over the state before it.
    EXPECT_GT (brightness (hovered), brightness (idle) + 20);
    EXPECT_GT (brightness (pressed), brightness (hovered) + 20);
    // After the release the pixel must match the hovered colour exactly.
    EXPECT_EQ (pixel (render(), corner.x, corner.y), hovered) << "released: hover only";
}

TEST_F (GridPainting, AltHeldBringsTheNoiseLaneToTheFrontWithinATick)
{
    bank.setSampleStep (stepField::volume, 0, 2, 15);
    bank.setSampleStep (stepField::noise, 0, 2, 0);
    // Near the top of a full bar, where only the volume lane shows because the noise lane is zero.
    const auto point = barPoint (2, 3.0f);
    ASSERT_TRUE (near (pixel (render(), point.x, point.y), gridColours::positiveValue));

    // The global modifier state is saved and restored so that later tests do not see Alt held.
    const auto saved = juce::ModifierKeys::currentModifiers;
    // One timer tick each way.
    juce::ModifierKeys::currentModifiers = saved.withFlags (juce::ModifierKeys::altModifier);
    // pollChanges stands in for the timer tick in which the grid reads the modifier keys.
    grid.pollChanges();
    const auto withAlt = pixel (render(), point.x, point.y);
    juce::ModifierKeys::currentModifiers = saved;
    grid.pollChanges();
    const auto released = pixel (render(), point.x, point.y);

    // With Alt held, the volume bar is drawn only 10 % opaque over the bar area.
    EXPECT_TRUE (near (withAlt, gridColours::barArea.overlaidWith (gridColours::positiveValue.withAlpha (0.1f)), 4));
    EXPECT_TRUE (near (released, gridColours::positiveValue));
}

TEST_F (GridPainting, ValuesFarOutsideTheRangesDrawWithoutHarm)
{
    // Integer extremes go into every step field, the loop bounds, a name, the selections and the
    // play step.
    constexpr auto big = std::numeric_limits<int>::max();
    constexpr auto small = std::numeric_limits<int>::min();
    bank.setSampleStep (stepField::volume, 0, 0, big);
    bank.setSampleStep (stepField::noise, 0, 0, big);
    bank.setSampleStep (stepField::volume, 0, 1, 31);
    bank.setSampleStep (stepField::noise, 0, 1, small);
    bank.setSampleStep (stepField::toneOffset, 0, 2, small);
    bank.setSampleStep (stepField::toneOffset, 0, 3, 1234567890);
    bank.setSampleStep (stepField::volumeOperation, 0, 4, small);
    bank.setSampleStep (stepField::toneOn, 0, 5, small);
    bank.setSampleLoopStart (0, small);
    bank.setSampleLoopEnd (0, big);
    // 20000 repeats of a 15-character phrase make a 300000-character name.
    bank.setSampleName (0, juce::String::repeatedString ("very long name ", 20000));
    bank.selectSample (99);
    // Sample 15 takes whatever name sample 0 holds after the long one was stored.
    bank.setSampleName (15, bank.sampleNames()[0]);
    bank.setSampleStep (stepField::volume, 15, 0, big);
    processor.currentSampleStep = big;

    const auto sampleView = render();
    // The oversized bar runs up past the bar area to the header.
    const auto above = barPoint (0, -10.0f);
    EXPECT_TRUE (near (pixel (sampleView, above.x, above.y), gridColours::positiveValue));

    // Out-of-range ornament selections on both sides are painted in turn.
    bank.selectOrnament (-12);
    bank.setOrnamentStep (0, 0, small);
    showOrnamentView();
    render();

    bank.selectOrnament (1000);
    bank.setOrnamentStep (16, 0, small);
    bank.setOrnamentStep (16, 1, big);
    bank.setOrnamentLoopStart (16, big);
    bank.setOrnamentLoopEnd (16, small);
    bank.setOrnamentName (16, bank.sampleNames()[0]);
    const auto ornamentView = render();
    // For the ornament view, the only requirement is that painting completes with the width
    // unchanged.
    EXPECT_EQ (ornamentView.getWidth(), gridWidth);
}

// A state restore changes the bank behind the grid's back; the grid's timer sees the bank's
// change count move and repaints. A refused state changes nothing and repaints nothing.
TEST_F (GridPainting, RepaintsWithinATickWhenARestoredStateChangesTheBank)
{
    // A second processor produces saved state whose only change is sample 0's name.
    BrindleAudioProcessor source;
    source.getBank().setSampleName (0, "Restored");
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // RepaintRecorder counts the repaint requests that reach the grid's cached image.
    auto* recorder = new editorTest::RepaintRecorder();
    grid.setCachedComponentImage (recorder);   // the grid owns it from here
    grid.setVisible (true);                    // an invisible component takes no repaints
    grid.pollChanges();
    // Counting starts after one poll, so only the restores below are measured.
    recorder->requests = 0;

    // The timer's ticks, stepped by hand.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()) - 1);
    grid.pollChanges();
    EXPECT_EQ (recorder->requests, 0) << "repainted after a refused state";

    // The full state is accepted and changes the bank without going through the grid.
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_EQ (bank.sampleNames()[0], "Restored");
    grid.pollChanges();
    EXPECT_GT (recorder->requests, 0);
}
