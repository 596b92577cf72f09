/*
 * Checks GridGeometry's layout arithmetic at the editor's 756 by 224 size: how columns split the
 * step area, mask rows, bar levels, ornament cells, page zones, toolbar and question-box
 * placement, and clamping of far-out points. Every expected figure follows from the bounds pinned
 * by the first test: step area x 60 to 721, bars y 65 to 146, ornament body from y 25. A layout
 * change therefore fails here before it shows in painting or mouse handling.
 */
#include "Grid/GridGeometry.h"

#include <gtest/gtest.h>

namespace
{
const GridGeometry editorSize { 756.0f, 224.0f };   // what the editor gives the grid
} // namespace

TEST (GridGeometry, EditorSizeGivesTheDesignFigures)
{
    // The step area runs from x 60 to 721, so its 661 pixels over 16 columns give 41.3125.
    EXPECT_FLOAT_EQ (editorSize.columnWidth(), 41.3125f);
    // Bars span y 65 to 146, so they are 146 - 65 = 81 pixels tall.
    EXPECT_FLOAT_EQ (editorSize.barHeight(), 81.0f);
    EXPECT_FLOAT_EQ (editorSize.barBottom(), 146.0f);
    // The ornament body runs from y 25 to 224, so its 199 pixels over four rows give 49.75.
    EXPECT_FLOAT_EQ (editorSize.cellHeight(), 49.75f);
    // The sixteen columns tile the step area with no pixel left over at the right.
    EXPECT_FLOAT_EQ (editorSize.columnLeft (15) + editorSize.columnWidth(), editorSize.stepAreaRight());
}

TEST (GridGeometry, ColumnsSplitTheStepAreaAndClampAtItsEdges)
{
    const auto c = editorSize.columnWidth();
    struct Case { float x; int column; };
    // Points round down into the column on their left; points before x 60 or past 721 clamp to
    // columns 0 and 15.
    const Case cases[] {
        { 60.0f, 0 }, { 60.0f + c - 0.01f, 0 }, { 60.0f + c, 1 }, { 60.0f + 7.5f * c, 7 },
        { 721.0f, 15 },     // the right edge itself belongs to column 15
        { 10.0f, 0 }, { 900.0f, 15 },
    };

    for (const auto& test : cases)
        EXPECT_EQ (editorSize.columnAt (test.x), test.column) << "x " << test.x;

    // The step area is closed on the right: 721 counts and 721.5 does not.
    EXPECT_TRUE (editorSize.inStepArea (721.0f));
    EXPECT_FALSE (editorSize.inStepArea (721.5f));
    EXPECT_FALSE (editorSize.inStepArea (59.9f));
}

TEST (GridGeometry, RowsBelowTheBars)
{
    struct Case { float y; bool maskRows; int row; };
    // Mask rows start at y 152 and are 16 pixels apart, so 199.9 gives (199.9 - 152) / 16 = 2.99,
    // which is row 2, and 200 starts row 3. The bottom edge at 224 lands in row 4.
    const Case cases[] {
        { 151.9f, false, 0 }, { 152.0f, true, 0 }, { 167.9f, true, 0 }, { 168.0f, true, 1 },
        { 199.9f, true, 2 }, { 200.0f, true, 3 }, { 224.0f, true, 4 },
    };

    for (const auto& test : cases)
    {
        EXPECT_EQ (editorSize.inMaskRows (test.y), test.maskRows) << "y " << test.y;
        if (test.maskRows)
        {
            EXPECT_EQ (editorSize.maskRowAt (test.y), test.row) << "y " << test.y;
        }
    }
}

TEST (GridGeometry, BarLevelRunsFromTopToBottomAndClamps)
{
    // Point 105.5 is 40.5 below the top, so its level is 1 - 40.5 / 81 = 0.5. Anything above 65
    // clamps to 1 and anything below 146 clamps to 0.
    EXPECT_FLOAT_EQ (editorSize.barLevelAt (65.0f), 1.0f);
    EXPECT_FLOAT_EQ (editorSize.barLevelAt (30.0f), 1.0f);
    EXPECT_FLOAT_EQ (editorSize.barLevelAt (105.5f), 0.5f);
    EXPECT_FLOAT_EQ (editorSize.barLevelAt (146.0f), 0.0f);
    EXPECT_FLOAT_EQ (editorSize.barLevelAt (200.0f), 0.0f);
}

TEST (GridGeometry, OrnamentCellsCoverTheBodyRowByRow)
{
    // Row 0 starts at y 25. Row 1 begins at 25 + 49.75 = 74.75, so that point is cell 16.
    EXPECT_EQ (editorSize.ornamentCellAt (61.0f, 26.0f), 0);
    EXPECT_EQ (editorSize.ornamentCellAt (721.0f, 26.0f), 15);
    EXPECT_EQ (editorSize.ornamentCellAt (61.0f, 74.75f), 16);
    EXPECT_EQ (editorSize.ornamentCellAt (721.0f, 224.0f), 63);   // bottom edge stays in row 3

    // Each of the 64 cells' centres must map back to its own index.
    for (int step = 0; step < 64; ++step)
        EXPECT_EQ (editorSize.ornamentCellAt (editorSize.ornamentCell (step).getCentreX(),
                                              editorSize.ornamentCell (step).getCentreY()), step);
}

TEST (GridGeometry, PageZonesLieBesideTheBarsOnly)
{
    // The zones cover the bar heights only: y 146, the bar bottom, already lies outside. Also x
    // 721 still belongs to the step area.
    EXPECT_TRUE (editorSize.inLeftPageZone (40.0f, 100.0f));
    EXPECT_FALSE (editorSize.inLeftPageZone (25.0f, 100.0f));
    EXPECT_FALSE (editorSize.inLeftPageZone (40.0f, 146.0f));
    EXPECT_TRUE (editorSize.inRightPageZone (722.0f, 65.0f));
    EXPECT_FALSE (editorSize.inRightPageZone (721.0f, 100.0f));
}

TEST (GridGeometry, ToolbarButtonsRunLeftwardsFromTheToggleWithGaps)
{
    // The last area ends at 724 and is 71 wide, and each neighbouring pair is 6 pixels apart.
    const auto areas = editorSize.toolbarButtons ({ 30, 31, 32, 55 });
    EXPECT_FLOAT_EQ (areas[3].getRight(), 724.0f);
    EXPECT_FLOAT_EQ (areas[3].getWidth(), 71.0f);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (areas[i + 1].getX() - areas[i].getRight(), 6.0f);
    EXPECT_FLOAT_EQ (areas[0].getY(), 4.0f);
    EXPECT_FLOAT_EQ (areas[0].getHeight(), 17.0f);
}

TEST (GridGeometry, QuestionBoxIsCentred)
{
    const auto box = editorSize.confirmBox();
    // The centre is half the component size, 378 by 112.
    EXPECT_EQ (box.getCentre(), juce::Point<float> (378.0f, 112.0f));
    EXPECT_TRUE (box.contains (editorSize.yesButton()));
    EXPECT_TRUE (box.contains (editorSize.noButton()));
    EXPECT_LT (editorSize.yesButton().getRight(), editorSize.noButton().getX());
}

TEST (GridGeometry, PointsFarOutsideTheComponentStillMapIntoTheTables)
{
    // Huge coordinates must still give indexes inside the tables' sizes.
    EXPECT_EQ (editorSize.columnAt (1.0e12f), 15);
    EXPECT_EQ (editorSize.columnAt (-1.0e12f), 0);
    EXPECT_EQ (editorSize.ornamentCellAt (1.0e12f, 1.0e12f), 63);
    EXPECT_EQ (editorSize.operationAt (1.0e12f, 3), 2);
    EXPECT_GT (editorSize.maskRowAt (1.0e12f), 2);
}
