#pragma once

#include <juce_graphics/juce_graphics.h>

#include "GridCodes.h"

#include <array>

// Where everything of the grid lies for a given component size, in component pixels. Painting
// and every hit test use this one object, so what is drawn is what a click finds. Pure
// arithmetic on the size: it needs no window.
class GridGeometry
{
public:
    static constexpr int numColumns = 16;
    static constexpr int numCellRows = 4;        // ornament view: 16 x 4 cells
    static constexpr int numPages = 4;
    static constexpr int numMaskRows = 3;        // tone, noise, envelope enables

    static constexpr float headerHeight = 25.0f;
    static constexpr float viewStripWidth = 25.0f;
    static constexpr float stepAreaLeft = 60.0f;
    static constexpr float rightMargin = 35.0f;   // page zone right of the steps
    static constexpr float operationRowTop = 25.0f;
    static constexpr float offsetRowTop = 45.0f;
    static constexpr float barTop = 65.0f;
    static constexpr float loopStripHeight = 6.0f;
    static constexpr float maskRowPitch = 16.0f;
    static constexpr float stepNumberOffset = 57.0f;  // below the bar bottom
    static constexpr float stepNumberHeight = 20.0f;
    static constexpr float rowsBelowBars = 78.0f;     // loop strip, mask rows, step numbers

    GridGeometry (float componentWidth, float componentHeight) noexcept;

    float width() const noexcept                { return w; }
    float height() const noexcept               { return h; }

    float columnWidth() const noexcept          { return (w - stepAreaLeft - rightMargin) / numColumns; }
    float stepAreaRight() const noexcept        { return w - rightMargin; }
    float stepAreaWidth() const noexcept        { return w - stepAreaLeft - rightMargin; }
    float columnLeft (int column) const noexcept { return stepAreaLeft + static_cast<float> (column) * columnWidth(); }
    float barHeight() const noexcept            { return h - headerHeight - (barTop - headerHeight) - rowsBelowBars; }
    float barBottom() const noexcept            { return barTop + barHeight(); }
    float barMiddle() const noexcept            { return barTop + barHeight() / 2.0f; }
    float cellHeight() const noexcept           { return (h - headerHeight) / numCellRows; }
    float maskRowCentre (int row) const noexcept { return barBottom() + maskRowPitch * static_cast<float> (row + 1); }

    juce::Rectangle<float> bounds() const noexcept      { return { 0.0f, 0.0f, w, h }; }
    juce::Rectangle<float> headerBand() const noexcept  { return { 0.0f, 0.0f, w, headerHeight }; }
    juce::Rectangle<float> viewStrip() const noexcept   { return { 0.0f, headerHeight, viewStripWidth, h - headerHeight }; }
    juce::Rectangle<float> barArea() const noexcept     { return { stepAreaLeft, barTop, stepAreaWidth(), barHeight() }; }
    juce::Rectangle<float> loopStrip() const noexcept   { return { stepAreaLeft, barBottom(), stepAreaWidth(), loopStripHeight }; }
    juce::Rectangle<float> ornamentBody() const noexcept { return { stepAreaLeft, headerHeight, stepAreaWidth(), h - headerHeight }; }
    juce::Rectangle<float> ornamentCell (int step) const noexcept;

    // Hit tests. The step area includes its right edge: a press at x = W - 35 is column 15.
    bool inStepArea (float x) const noexcept    { return x >= stepAreaLeft && x <= stepAreaRight(); }
    bool inViewStrip (float x, float y) const noexcept { return x < viewStripWidth && y >= headerHeight; }
    GridView viewAt (float y) const noexcept    { return y >= headerHeight + (h - headerHeight) / 2.0f ? GridView::ornaments : GridView::samples; }
    bool inBarRows (float y) const noexcept     { return y >= barTop && y < barBottom(); }
    bool inLeftPageZone (float x, float y) const noexcept  { return inBarRows (y) && x > viewStripWidth && x < stepAreaLeft; }
    bool inRightPageZone (float x, float y) const noexcept { return inBarRows (y) && x > stepAreaRight(); }
    bool inMaskRows (float y) const noexcept    { return y >= barBottom() + loopStripHeight; }
    bool inBarsOrLoopStrip (float y) const noexcept { return y >= barTop && y < barBottom() + loopStripHeight; }

    int columnAt (float x) const noexcept;                        // 0..15
    int operationAt (float x, int column) const noexcept;         // 0..2, sub-cell of the operation row
    int maskRowAt (float y) const noexcept;                       // 0..2 on the rows; anything else off them
    int ornamentCellAt (float x, float y) const noexcept;         // 0..63
    float barLevelAt (float y) const noexcept;                    // 1 at the bar top .. 0 at the bottom

    // Reset question box and its two buttons.
    juce::Rectangle<float> confirmBox() const noexcept;
    juce::Rectangle<float> yesButton() const noexcept;
    juce::Rectangle<float> noButton() const noexcept;

    // Header: the set toggle at the right end, and the buttons laid out leftwards from it.
    juce::Rectangle<float> toggleArea() const noexcept;
    float toggleTriangleLeft() const noexcept   { return w - 22.0f; }
    std::array<juce::Rectangle<float>, 4> toolbarButtons (const std::array<int, 4>& labelWidths) const noexcept;

private:
    float w, h;
};
