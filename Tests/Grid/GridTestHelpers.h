/*
 * Shared fixture and helpers for the grid tests. GridFixture owns a processor, its bank, a
 * TrackerGrid sized as the editor sizes it, and a GridGeometry built from the same size, so
 * expected points and the grid's layout agree. Its mouse helpers send left-button events straight
 * to the grid's handlers, and render takes a snapshot. Tests press or click at geometry points,
 * then inspect the bank, or inspect the pixels through pixel and near.
 */
#pragma once

#include "Grid/GridGeometry.h"
#include "Editor/ProcessorGridModel.h"
#include "Grid/TrackerGrid.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/EditorTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace gridTest
{
// Both the grid's size and geo are built from these two numbers.
constexpr int gridWidth = 756;    // the size the editor gives the grid
constexpr int gridHeight = 224;

inline const juce::ModifierKeys none {};
inline const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys ctrlAlt { juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier };

// A real grid on a real processor, driven with real mouse events at the geometry's points.
class GridFixture : public ::testing::Test
{
protected:
    GridFixture() { grid.setSize (gridWidth, gridHeight); }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1)
    {
        // The left-button flag is always added, so every event is a left-button event whatever
        // mods holds.
        return editorTest::mouseEvent (grid, position, mods.withFlags (juce::ModifierKeys::leftButtonModifier), clicks);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = none)   { grid.mouseDown (event (p, mods)); }
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = none)  { grid.mouseDrag (event (p, mods)); }
    void release (juce::Point<float> p)                                 { grid.mouseUp (event (p, none)); }
    void click (juce::Point<float> p, juce::ModifierKeys mods = none)   { press (p, mods); release (p); }

    // The first click arrives with a count of 1, then a press and release with a count of 2, then
    // mouseDoubleClick.
    void doubleClick (juce::Point<float> p)
    {
        click (p);
        grid.mouseDown (event (p, none, 2));
        grid.mouseUp (event (p, none, 2));
        grid.mouseDoubleClick (event (p, none, 2));
    }

    // Paints the whole component into a fresh image; painting also lays out the header areas.
    juce::Image render() { return grid.createComponentSnapshot (grid.getLocalBounds()); }

    // Centre of sample-view column `column` (x) and of the ornament view's cell `step`.
    float columnCentre (int column) const { return geo.columnLeft (column) + geo.columnWidth() / 2.0f; }
    juce::Point<float> cellCentre (int step) const { return geo.ornamentCell (step).getCentre(); }
    // y 55 lies above the bar top at 65, on the offset cells.
    juce::Point<float> offsetCell (int column) const { return { columnCentre (column), 55.0f }; }
    juce::Point<float> maskDot (int column, int row) const { return { columnCentre (column), geo.maskRowCentre (row) }; }

    // The click at x 12, 10 pixels above the bottom, lands on the view strip and switches to the
    // ornament view.
    void showOrnamentView() { click ({ 12.0f, static_cast<float> (gridHeight) - 10.0f }); }

    // Declared first because members are built in declaration order, and both bank and grid are
    // taken from the processor.
    BrindleAudioProcessor processor;
    InstrumentBank& bank = processor.getBank();
    TrackerGrid grid { gridModelOf (processor) };
    const GridGeometry geo { static_cast<float> (gridWidth), static_cast<float> (gridHeight) };
};

// Channels of a rendered pixel, for comparisons with a tolerance.
inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    // Each colour channel may differ by at most the tolerance; alpha is not compared.
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

inline juce::Colour pixel (const juce::Image& image, float x, float y)
{
    // Coordinates are truncated to whole pixels.
    return image.getPixelAt (static_cast<int> (x), static_cast<int> (y));
}
} // namespace gridTest
