#pragma once

#include "Engine/BankTables.h"
#include "GridGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

class InstrumentBank;

// What the grid shows besides the bank: its view state at the time of a paint.
struct GridViewState
{
    int page = 0;                 // sample view page 0..3
    GridView view = GridView::samples;
    bool altHeld = false;         // noise lane in front
    ResetQuestion confirmAction = ResetQuestion::none;
    ToolbarControl hoveredButton = ToolbarControl::none;
    ToolbarControl pressedButton = ToolbarControl::none;
    bool fileButtonsShown = false;
    NameEditTarget nameEditTarget = NameEditTarget::none;   // its name is hidden under the editor
    juce::String notice;          // shown over the names while not empty ("Load refused: ...")
    bool noticeRefused = true;    // red for a refused load; amber for a load that is not exact
};

// Where a paint put the clickable parts of the header; their sizes follow the measured text.
struct GridHeaderAreas
{
    juce::Rectangle<float> sampleName, ornamentName, toggle;
    std::array<juce::Rectangle<float>, numToolbarButtons> buttons;   // by toolbarIndex
};

// Draws the whole grid for one bank state and view. Every slot read from the bank is bounded
// first, and values outside the editing ranges are drawn as they are (within the component).
class GridPainter
{
public:
    GridPainter (juce::Graphics& context, const GridGeometry& geometry, const InstrumentBank& bank,
                 const GridViewState& state, int playStep);

    GridHeaderAreas paint();

    static juce::String toolbarLabel (bool fileSet, ToolbarControl button);
    static juce::String question (ResetQuestion question);          // empty for none

private:
    GridHeaderAreas paintHeader();
    void paintToolbar (GridHeaderAreas& areas);
    void paintNotice (const GridHeaderAreas& areas);
    void paintViewStrip();
    void paintSampleView();
    void paintSampleColumn (int column, int sample);
    void paintOperations (float x, const std::array<SharedValue, bank::numOperations>& ops);
    void paintOffset (float x, int offset);
    void paintBars (float x, int volume, int noise, bool playing);
    void paintMaskDots (float x, int sample, int step);
    void paintStepNumber (float x, int step);
    enum class Lane { volume, noise };
    void paintBarLane (float x, int value, Lane lane, bool front);
    void paintOrnamentView();
    void paintConfirmation();

    juce::Graphics& g;
    const GridGeometry& geo;
    const InstrumentBank& bank;
    const GridViewState& state;
    int playStep;
};
