#pragma once

#include "GridGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

class InstrumentBank;

// What the grid shows besides the bank: its view state at the time of a paint.
struct GridViewState
{
    int page = 0;                 // sample view page 0..3
    int view = 0;                 // 0 sample view, 1 ornament view
    bool altHeld = false;         // noise lane in front
    int confirmAction = 0;        // reset question on show, 0 none
    int hoveredButton = -1;       // toolbar control under the pointer: 1..4 buttons, 5 toggle
    int pressedButton = -1;
    bool fileButtonsShown = false;
    int nameEditTarget = 0;       // name hidden under the inline editor: 1 sample, 2 ornament
    juce::String notice;          // shown over the names while not empty ("Load refused: ...")
};

// Where a paint put the clickable parts of the header; their sizes follow the measured text.
struct GridHeaderAreas
{
    juce::Rectangle<float> sampleName, ornamentName, toggle;
    std::array<juce::Rectangle<float>, 4> buttons;
};

// Draws the whole grid for one bank state and view. Every slot read from the bank is bounded
// first, and values outside the editing ranges are drawn as they are (within the component).
class GridPainter
{
public:
    GridPainter (juce::Graphics& context, const GridGeometry& geometry, const InstrumentBank& bank,
                 const GridViewState& state, int playStep);

    GridHeaderAreas paint();

    static juce::String toolbarLabel (bool fileSet, int button);   // button 1..4
    static juce::String question (int confirmAction);               // 1..4, else empty

private:
    GridHeaderAreas paintHeader();
    void paintToolbar (GridHeaderAreas& areas);
    void paintNotice (const GridHeaderAreas& areas);
    void paintViewStrip();
    void paintSampleView();
    void paintSampleColumn (int column, int sample);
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
