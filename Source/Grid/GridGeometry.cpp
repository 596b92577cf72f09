/*
 * Turns pointer positions into grid indices (column, operation third, mask row, ornament cell, bar
 * level) and gives the rectangles of ornament cells, the reset confirmation box and its buttons,
 * the view toggle and the toolbar. Index lookups clamp to valid ranges, except the mask row, whose
 * callers check first.
 */
#include "GridGeometry.h"

#include <algorithm>

namespace
{
// Truncates toward zero like a plain cast, but first bounds the quotient so that a pointer
// far outside the component cannot overflow the conversion to int.
int truncatedIndex (float quotient) noexcept
{
    // A quotient between -1 and 0, such as -0.7, truncates to 0, so a point just before the area
    // maps to the first index.
    return static_cast<int> (std::clamp (quotient, -1000.0f, 1000.0f));
}
} // namespace

GridGeometry::GridGeometry (float componentWidth, float componentHeight) noexcept
    : w (componentWidth), h (componentHeight)
{
}

juce::Rectangle<float> GridGeometry::ornamentCell (int step) const noexcept
{
    // Steps fill the cells row by row; ornamentCellAt rebuilds the step as row * numColumns +
    // column.
    const auto column = step % numColumns;
    const auto row = step / numColumns;
    return { columnLeft (column), headerHeight + static_cast<float> (row) * cellHeight(), columnWidth(), cellHeight() };
}

int GridGeometry::columnAt (float x) const noexcept
{
    return std::clamp (truncatedIndex ((x - stepAreaLeft) / columnWidth()), 0, numColumns - 1);
}

int GridGeometry::operationAt (float x, int column) const noexcept
{
    // The column splits into three equal thirds, one for each operation.
    return std::clamp (truncatedIndex ((x - columnLeft (column)) / (columnWidth() / 3.0f)), 0, 2);
}

int GridGeometry::maskRowAt (float y) const noexcept
{
    // Truncation toward zero, as for columns: a point above the rows would give 0 as well,
    // so callers test inMaskRows first.
    return truncatedIndex ((y - (barBottom() + loopStripHeight)) / maskRowPitch);
}

int GridGeometry::ornamentCellAt (float x, float y) const noexcept
{
    // Both row and column are clamped, so any point gives a valid cell index.
    const auto row = std::clamp (truncatedIndex ((y - headerHeight) / cellHeight()), 0, numCellRows - 1);
    return row * numColumns + columnAt (x);
}

float GridGeometry::barLevelAt (float y) const noexcept
{
    // The bar's top reads 1 and its bottom 0; a point halfway down gives 0.5.
    return 1.0f - (std::clamp (y, barTop, barBottom()) - barTop) / barHeight();
}

juce::Rectangle<float> GridGeometry::confirmBox() const noexcept
{
    return { (w - 200.0f) / 2.0f, (h - 80.0f) / 2.0f, 200.0f, 80.0f };
}

juce::Rectangle<float> GridGeometry::yesButton() const noexcept
{
    const auto box = confirmBox();
    // 25 + 60 + 30 + 60 + 25 fills the box's 200 pixels: equal margins, a 30-pixel gap.
    return { box.getX() + 25.0f, box.getY() + 45.0f, 60.0f, 20.0f };
}

juce::Rectangle<float> GridGeometry::noButton() const noexcept
{
    const auto box = confirmBox();
    return { box.getX() + 115.0f, box.getY() + 45.0f, 60.0f, 20.0f };
}

juce::Rectangle<float> GridGeometry::toggleArea() const noexcept
{
    return { toggleTriangleLeft() - 5.0f, 0.0f, 22.0f, headerHeight };
}

std::array<juce::Rectangle<float>, 4> GridGeometry::toolbarButtons (const std::array<int, 4>& labelWidths) const noexcept
{
    constexpr float padding = 16.0f;
    constexpr float gap = 6.0f;
    std::array<juce::Rectangle<float>, 4> areas;
    auto right = w - 32.0f;

    // Buttons are placed leftward from 32 pixels inside the right edge, last first. With w = 500
    // and a 40-pixel label, button 3 spans 412 to 468.
    for (int button = 3; button >= 0; --button)
    {
        const auto width = static_cast<float> (labelWidths[static_cast<std::size_t> (button)]) + padding;
        right -= width;
        areas[static_cast<std::size_t> (button)] = { right, 4.0f, width, 17.0f };
        right -= gap;
    }

    return areas;
}
