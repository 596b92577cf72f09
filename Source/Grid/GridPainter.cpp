/*
 * Draws the whole grid in one pass for a single paint call. paint() fills the background, then the
 * header (headings with names), the toolbar, an optional notice, the view strip, then either the
 * sample or the ornament view, the outer frame, and last the reset question over everything, so
 * later layers cover earlier ones. Every position comes from the GridGeometry passed in, the same
 * object the hit tests use. The header rectangles measured while drawing are returned to the
 * caller for its clicks. The painter only holds references to the graphics context, geometry, bank
 * and view state, so it must not outlive them.
 */
#include "GridPainter.h"

#include "Bank/InstrumentBank.h"
#include "GridColours.h"
#include "GridEditRules.h"
#include "GridFonts.h"

#include <cstdint>

namespace
{
// Names loaded from files may be of any length; far more than the header can show would
// only cost time in the text layout before the ellipsis cuts it anyway.
constexpr int longestNameDrawn = 128;

// Turns an int index into a std::array subscript; it does no bounds check of its own.
std::size_t at (int index) { return static_cast<std::size_t> (index); }

// Truncates toward zero, so 12.7 becomes 12 and -0.5 becomes 0.
int whole (float value) { return static_cast<int> (value); }

// Each coordinate is truncated on its own: x 10.6 with width 20.6 gives 10 and 20, a right edge of
// 30 rather than 31.2. Callers convert back with toFloat, so text is laid out on whole pixels.
juce::Rectangle<int> whole (float x, float y, float width, float height)
{
    return { whole (x), whole (y), whole (width), whole (height) };
}

// Zero always takes the zero colour and negatives always the shared negative colour; only the
// positive colour varies by caller, which lets offsets and ornaments differ there.
juce::Colour signColour (std::int64_t value, juce::Colour positive)
{
    if (value == 0)
        return gridColours::zeroValue;

    return value < 0 ? gridColours::negativeValue : positive;
}

// Pads with zeros to at least two characters: 7 gives "07", 63 stays "63", 123 stays "123".
juce::String twoDigits (std::int64_t value)
{
    return juce::String (value).paddedLeft ('0', 2);
}

// A closed three-point path, ready for fillPath.
juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path path;
    path.addTriangle (x1, y1, x2, y2, x3, y3);
    return path;
}
} // namespace

// The play step is copied once, so one paint shows a single consistent play position.
GridPainter::GridPainter (juce::Graphics& context, const GridGeometry& geometry, const InstrumentBank& bankToShow,
                          const GridViewState& viewState, int currentPlayStep)
    : g (context), geo (geometry), bank (bankToShow), state (viewState), playStep (currentPlayStep)
{
}

// Both tables are indexed by toolbarIndex, so the same button position shows its edit label or its
// file label depending on the set shown.
juce::String GridPainter::toolbarLabel (bool fileSet, ToolbarControl button)
{
    static constexpr const char* editLabels[] { "Copy", "Paste", "Reset", "Reset All" };
    static constexpr const char* fileLabels[] { "Save", "Load", "Save All", "Load All" };
    const auto index = at (toolbarIndex (button));
    return fileSet ? fileLabels[index] : editLabels[index];
}

// The none case falls through to an empty string, which paint never asks for because it skips the
// box then.
juce::String GridPainter::question (ResetQuestion question)
{
    switch (question)
    {
        case ResetQuestion::thisSample:    return "Reset this sample?";
        case ResetQuestion::allSamples:    return "Reset all samples?";
        case ResetQuestion::thisOrnament:  return "Reset this ornament?";
        case ResetQuestion::allOrnaments:  return "Reset all ornaments?";
        case ResetQuestion::none:          break;
    }
    return {};
}

// The order matters: the notice is drawn after the toolbar so that it can use the measured button
// positions, and the confirmation veil comes last so it dims everything, the frame included.
GridHeaderAreas GridPainter::paint()
{
    g.fillAll (gridColours::background);
    auto areas = paintHeader();
    paintToolbar (areas);
    if (state.notice.isNotEmpty())
        paintNotice (areas);
    paintViewStrip();

    if (state.view == GridView::samples)
        paintSampleView();
    else
        paintOrnamentView();

    // Offsetting by half a pixel puts the 1 px stroke exactly on the outermost row and column of
    // pixels.
    g.setColour (gridColours::outerFrame);
    g.drawRoundedRectangle (0.5f, 0.5f, geo.width() - 1.0f, geo.height() - 1.0f, 6.0f, 1.0f);

    if (state.confirmAction != ResetQuestion::none)
        paintConfirmation();

    return areas;
}

GridHeaderAreas GridPainter::paintHeader()
{
    GridHeaderAreas areas;
    g.setColour (gridColours::headerBand);
    g.fillRect (geo.headerBand());

    // The header width minus 30 is split into thirds. With a width of 930, third is 300: the
    // sample heading starts at 10 and the ornament heading at 310.
    const auto third = (geo.width() - 30.0f) / 3.0f;
    const auto sample = bank.currentSampleSlot();
    const auto ornament = bank.currentOrnamentSlot();

    // The name area starts where the heading's text ends; `areaX` is the exact position the
    // heading stands for, `headingX` the whole pixel it is drawn at.
    const auto drawHeading = [&] (const juce::String& heading, float headingX, float areaX,
                                  const juce::String& name, bool nameHidden)
    {
        g.setColour (gridColours::text);
        g.setFont (gridFonts::headerLabel());
        g.drawText (heading, whole (headingX, 0.0f, third, GridGeometry::headerHeight).toFloat(),
                    juce::Justification::centredLeft, true);

        // Measured with the same font it is drawn in, so the name area starts right where the
        // heading text ends.
        const auto headingWidth = static_cast<float> (gridFonts::widthOf (gridFonts::headerLabel(), heading));
        const juce::Rectangle<float> nameArea { areaX + headingWidth, 0.0f, third - headingWidth, GridGeometry::headerHeight };

        // The area is still returned when the name is hidden, so the caller keeps a rectangle for
        // the open editor.
        if (! nameHidden)
        {
            g.setFont (gridFonts::name());
            g.drawText (name.substring (0, longestNameDrawn), nameArea, juce::Justification::centredLeft, true);
        }

        return nameArea;
    };

    // The sample slot is shown one-based, so slot 0 reads "Sample 1/16".
    areas.sampleName = drawHeading ("Sample " + juce::String (sample + 1) + "/16     Name: ", 10.0f, 10.0f,
                                    bank.sampleNames()[at (sample)], state.nameEditTarget == NameEditTarget::sample);
    // The ornament slot is shown as it is; slot 0 is the one the ornament view draws as disabled.
    // With third at 300.5, the heading is drawn at x 310 while its name area starts from 310.5.
    areas.ornamentName = drawHeading ("Ornament " + juce::String (ornament) + "/16     Name: ",
                                      static_cast<float> (whole (third + 10.0f)), third + 10.0f,
                                      bank.ornamentNames()[at (ornament)], state.nameEditTarget == NameEditTarget::ornament);
    return areas;
}

// The toggle triangle points left while the file buttons are shown (apex at e) and right otherwise
// (apex at e + 8).
void GridPainter::paintToolbar (GridHeaderAreas& areas)
{
    areas.toggle = geo.toggleArea();
    const auto e = geo.toggleTriangleLeft();
    const bool toggleActive = state.hoveredButton == ToolbarControl::toggle || state.pressedButton == ToolbarControl::toggle;
    g.setColour (toggleActive ? gridColours::toggleActive : gridColours::toggleIdle);
    g.fillPath (state.fileButtonsShown ? triangle (e + 8.0f, 8.5f, e + 8.0f, 16.5f, e, 12.5f)
                                       : triangle (e, 8.5f, e, 16.5f, e + 8.0f, 12.5f));

    // All label widths are measured before anything is drawn, because the geometry lays the
    // buttons out from these widths; the same labels are then drawn inside the rectangles it
    // returns.
    std::array<int, numToolbarButtons> widths {};
    for (const auto button : toolbarButtons)
        widths[at (toolbarIndex (button))] = gridFonts::widthOf (gridFonts::headerLabel(), toolbarLabel (state.fileButtonsShown, button));

    areas.buttons = geo.toolbarButtons (widths);
    g.setFont (gridFonts::headerLabel());

    for (const auto button : toolbarButtons)
    {
        auto fill = (state.fileButtonsShown ? gridColours::fileSetFills : gridColours::editSetFills)[at (toolbarIndex (button))];
        // A pressed button outranks a hovered one, so it takes the stronger brightening of 0.4
        // rather than 0.2.
        if (state.pressedButton == button)
            fill = fill.brighter (0.4f);
        else if (state.hoveredButton == button)
            fill = fill.brighter (0.2f);

        const auto area = areas.buttons[at (toolbarIndex (button))];
        g.setColour (fill);
        g.fillRect (area);
        g.setColour (gridColours::text);
        g.drawText (toolbarLabel (state.fileButtonsShown, button), area, juce::Justification::centred, true);
    }
}

// The box starts at x 4 and is the first button's x minus 10 wide, so it ends 6 px before that
// button. The jmax floors the width at 0 when the button sits further left than 10.
void GridPainter::paintNotice (const GridHeaderAreas& areas)
{
    // Over both names, left of the toolbar: the musician looks at the header after a load.
    const juce::Rectangle<float> box { 4.0f, 3.0f, juce::jmax (0.0f, areas.buttons[0].getX() - 10.0f),
                                       GridGeometry::headerHeight - 6.0f };
    // Red for a refused load, amber for one that loaded but not exactly.
    g.setColour (state.noticeRefused ? gridColours::noticeFill : gridColours::inexactNoticeFill);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (gridColours::text);
    g.setFont (gridFonts::name());
    g.drawText (state.notice, box.reduced (6.0f, 0.0f), juce::Justification::centredLeft, true);
}

// The labels are centred at a quarter and three quarters of the body, and the divider sits at its
// half, the same height where viewAt switches between the two views.
void GridPainter::paintViewStrip()
{
    g.setColour (gridColours::viewStrip);
    g.fillRect (geo.viewStrip());

    const auto bodyHeight = geo.height() - GridGeometry::headerHeight;
    const auto centreX = GridGeometry::viewStripWidth / 2.0f;
    g.setFont (gridFonts::viewLabel());

    const auto drawLabel = [&] (const juce::String& label, float centreY, bool selected)
    {
        // The width is measured unrotated. Rotating about the label's own centre keeps it centred
        // on (centreX, centreY), and the saved state drops the transform again after each label.
        const auto labelWidth = gridFonts::widthOf (gridFonts::viewLabel(), label);
        juce::Graphics::ScopedSaveState saved (g);
        // Rotated a quarter turn back so that the label reads from bottom to top.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centreX, centreY));
        g.setColour (selected ? gridColours::viewLabelSelected : gridColours::viewLabelOther);
        g.drawText (label, whole (centreX - static_cast<float> (labelWidth) / 2.0f, centreY - 5.0f,
                                  static_cast<float> (labelWidth), 12.0f).toFloat(),
                    juce::Justification::centred, true);
    };

    // Only the label of the current view takes the selected colour.
    drawLabel ("SAMPLE", GridGeometry::headerHeight + bodyHeight * 0.25f, state.view == GridView::samples);
    drawLabel ("ORNAMENT", GridGeometry::headerHeight + bodyHeight * 0.75f, state.view == GridView::ornaments);

    const auto dividerY = GridGeometry::headerHeight + bodyHeight / 2.0f;
    g.setColour (gridColours::viewDivider);
    g.drawLine (0.0f, dividerY, GridGeometry::viewStripWidth, dividerY, 1.0f);
}

// A page arrow and label are drawn only where a neighbouring page exists. Their numbers are
// one-based pages: on page 1, the left label reads "Pg 1" and the right label "Pg 3".
void GridPainter::paintSampleView()
{
    const auto middle = geo.barMiddle();
    const auto bottom = geo.barBottom();
    g.setFont (gridFonts::rowLabel());

    if (state.page > 0)
    {
        g.setColour (gridColours::pageNavigation);
        g.drawText ("Pg " + juce::String (state.page), juce::Rectangle<int> (25, whole (middle - 25.0f), 35, 20).toFloat(),
                    juce::Justification::centred, true);
        g.fillPath (triangle (52.0f, middle - 6.0f, 52.0f, middle + 6.0f, 42.0f, middle));
    }

    g.setColour (gridColours::rowLabel);
    const auto drawRowLabel = [&] (const char* label, float top, int height)
    {
        g.drawText (label, juce::Rectangle<int> (25, whole (top), 30, height).toFloat(),
                    juce::Justification::centredRight, true);
    };
    // The three 16 px label bands run from barBottom + 8 to + 56. Their centres, at + 16, + 32 and
    // + 48, are the mask row centres that maskRowCentre gives with a pitch of 16.
    drawRowLabel ("T", bottom + 8.0f, 16);
    drawRowLabel ("N", bottom + 24.0f, 16);
    drawRowLabel ("E", bottom + 40.0f, 16);
    drawRowLabel ("#", bottom + GridGeometry::stepNumberOffset, 20);

    if (state.page < GridGeometry::numPages - 1)
    {
        const auto right = geo.width();
        g.setColour (gridColours::pageNavigation);
        g.drawText ("Pg " + juce::String (state.page + 2),
                    juce::Rectangle<int> (whole (right - 35.0f), whole (middle - 25.0f), 35, 20).toFloat(),
                    juce::Justification::centred, true);
        g.fillPath (triangle (right - 27.0f, middle - 6.0f, right - 27.0f, middle + 6.0f, right - 17.0f, middle));
    }

    // The bar area and loop strip are filled before the columns so that the column lines, bars and
    // loop markers draw over them.
    g.setColour (gridColours::barArea);
    g.fillRect (geo.barArea());
    g.setColour (gridColours::loopStrip);
    g.fillRect (geo.loopStrip());

    const auto sample = bank.currentSampleSlot();
    for (int column = 0; column < GridGeometry::numColumns; ++column)
        paintSampleColumn (column, sample);
}

// The step is the page, after bank::clampIndex, times 16 plus the column: page 2, column 5 gives
// step 37.
void GridPainter::paintSampleColumn (int column, int sample)
{
    const auto s = at (sample);
    const auto step = bank::clampIndex (state.page, GridGeometry::numPages) * GridGeometry::numColumns + column;
    const auto n = at (step);
    const auto x = geo.columnLeft (column);

    g.setColour (gridColours::columnLine);
    // Each column's left line runs from below the header to the bottom of the component.
    g.drawLine (x, GridGeometry::headerHeight, x, geo.height(), 1.0f);

    paintOperations (x, bank.tables().opsData[s][n]);
    paintOffset (x, bank.tables().valData[s][n].get());
    // A play step of -1 never equals a step, so no column is highlighted while nothing sounds.
    paintBars (x, bank.tables().envData[s][n].get(), bank.tables().noiseData[s][n].get(), step == playStep);

    // The loop range includes both ends; a start after the end marks no column.
    if (bank.tables().sampleLoopStart[s] <= step && step <= bank.tables().sampleLoopEnd[s])
    {
        g.setColour (gridColours::loopMarker);
        g.fillRect (x, geo.barBottom() + 2.0f, geo.columnWidth(), 2.0f);
    }

    paintMaskDots (x, sample, step);
    paintStepNumber (x, step);
}

// Each column is split into three sub-cells c / 3 wide. Sub-cell 0 shows volume, and bank::opsTone
// and bank::opsEnv are used directly as sub-cell positions.
void GridPainter::paintOperations (float x, const std::array<SharedValue, bank::numOperations>& ops)
{
    // Volume slide (0, -, +), tone accumulation, noise/envelope accumulation.
    const auto c = geo.columnWidth();
    g.setFont (gridFonts::operationRow());
    const auto drawOperation = [&] (int index, const char* text, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawText (text, whole (x + static_cast<float> (index) * c / 3.0f, GridGeometry::operationRowTop, c / 3.0f, 20.0f).toFloat(),
                    juce::Justification::centred, true);
    };

    // Any result other than 1 or 2 shows as "0".
    switch (gridEdit::volumeOperationShown (ops[bank::opsVol]))
    {
        case 1:  drawOperation (0, "-", gridColours::negativeValue); break;
        case 2:  drawOperation (0, "+", gridColours::positiveValue); break;
        default: drawOperation (0, "0", gridColours::zeroValue); break;
    }

    for (const auto operation : { bank::opsTone, bank::opsEnv })
    {
        // Any nonzero tone or envelope operation shows as "+".
        const bool on = ops[operation] != 0;
        drawOperation (operation, on ? "+" : "0", on ? gridColours::positiveValue : gridColours::zeroValue);
    }
}

// A negative offset such as -3 is drawn in the negative colour, and zero in the zero colour.
void GridPainter::paintOffset (float x, int offset)
{
    g.setColour (signColour (offset, gridColours::positiveValue));
    g.drawText (juce::String (offset), whole (x, GridGeometry::offsetRowTop, geo.columnWidth(), 20.0f).toFloat(),
                juce::Justification::centred, true);
}

// The back lane is drawn first and the front lane over it. The play highlight is drawn after both
// and spans the full bar height, 1 px narrower than the column.
void GridPainter::paintBars (float x, int volume, int noise, bool playing)
{
    // The lane that Alt edits is drawn in front.
    if (state.altHeld)
    {
        paintBarLane (x, volume, Lane::volume, false);
        paintBarLane (x, noise, Lane::noise, true);
    }
    else
    {
        paintBarLane (x, noise, Lane::noise, false);
        paintBarLane (x, volume, Lane::volume, true);
    }

    if (playing)
    {
        g.setColour (gridColours::playPosition);
        g.fillRect (x, GridGeometry::barTop, geo.columnWidth() - 1.0f, geo.barHeight());
    }
}

void GridPainter::paintMaskDots (float x, int sample, int step)
{
    // The order tone, noise, envelope matches the T, N and E row labels and mask rows 0 to 2.
    const std::array<const bank::StepTable<bank::numSamples>*, 3> masks { &bank.tables().maskTData, &bank.tables().maskNData, &bank.tables().maskEData };
    for (int row = 0; row < GridGeometry::numMaskRows; ++row)
    {
        const auto centre = juce::Point<float> (x + geo.columnWidth() / 2.0f, geo.maskRowCentre (row));
        g.setColour (gridColours::maskOutline);
        g.drawEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre), 1.5f);

        // The outline is always drawn; the filled dot only for a value of 1 or more.
        if ((*masks[at (row)])[at (sample)][at (step)] >= 1)
        {
            g.setColour (gridColours::maskDot);
            g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre));
        }
    }
}

void GridPainter::paintStepNumber (float x, int step)
{
    g.setFont (gridFonts::stepNumber());
    g.setColour (gridColours::rowLabel);
    g.drawText (twoDigits (step), whole (x, geo.barBottom() + GridGeometry::stepNumberOffset, geo.columnWidth(),
                                         GridGeometry::stepNumberHeight).toFloat(),
                juce::Justification::centred, true);
}

// A value of zero or less draws neither a bar nor a label. The bar height is value / maximum of
// the bar area, so half the maximum fills half of it.
void GridPainter::paintBarLane (float x, int value, Lane lane, bool front)
{
    if (value <= 0)
        return;

    const bool volume = lane == Lane::volume;
    const auto maximum = volume ? gridEdit::maxVolume : gridEdit::maxNoise;
    const auto colour = volume ? gridColours::positiveValue : gridColours::noiseBar;
    const auto c = geo.columnWidth();
    const auto bottom = geo.barBottom();
    // A value above the editing range is drawn taller than the bar area, but never past the
    // top of the component, where it would only feed huge coordinates to the rasteriser.
    const auto barHeight = juce::jmin (static_cast<float> (value) / static_cast<float> (maximum) * geo.barHeight(), bottom);

    // Only the lane in front is drawn at full opacity.
    g.setColour (colour.withMultipliedAlpha (front ? 1.0f : gridColours::backLayerOpacity));
    g.fillRect (x + 1.0f, bottom - barHeight, c - 2.0f, barHeight);

    // Volume is labelled in uppercase hex (10 gives "A"), noise in decimal.
    const auto label = volume ? juce::String::toHexString (value).toUpperCase() : juce::String (value);
    // The label is centred in a bar at least 12 px tall; on a shorter bar it sits 10 px above the
    // bottom.
    const auto labelTop = barHeight >= 12.0f ? bottom - barHeight / 2.0f - 4.5f : bottom - 10.0f;
    g.setFont (gridFonts::barValue());
    g.setColour (gridColours::text.withAlpha (front ? gridColours::frontLabelOpacity : gridColours::backLabelOpacity));
    g.drawText (label, whole (x, labelTop, c, 10.0f).toFloat(), juce::Justification::centred, true);
}

// Ornament slot 0 gets a veil and a banner instead of cells.
void GridPainter::paintOrnamentView()
{
    const auto body = geo.ornamentBody();
    g.setColour (gridColours::barArea);
    g.fillRect (body);

    const auto ornament = bank.currentOrnamentSlot();
    if (ornament == 0)
    {
        g.setColour (gridColours::disabledVeil);
        g.fillRect (body);
        g.setColour (gridColours::text);
        g.setFont (gridFonts::disabledBanner());
        g.drawText ("ORNAMENT DISABLED", whole (body.getX(), body.getY(), body.getWidth(), body.getHeight()).toFloat(),
                    juce::Justification::centred, true);
        return;
    }

    const auto o = at (ornament);
    const auto loopStart = bank.tables().ornamentLoopStart[o].get();
    const auto loopEnd = bank.tables().ornamentLoopEnd[o].get();

    for (int step = 0; step < bank::numSteps; ++step)
    {
        const auto cell = geo.ornamentCell (step);
        g.setColour (gridColours::cellOutline);
        g.drawRect (cell, 1.0f);

        g.setFont (gridFonts::ornamentStep());
        g.setColour (gridColours::ornamentStepNumber);
        g.drawText (twoDigits (step), whole (cell.getX() + 3.0f, cell.getY() + 3.0f, 20.0f, 10.0f).toFloat(),
                    juce::Justification::topLeft, true);

        // Widened to 64 bits, so negating the most negative int cannot overflow. 0 shows as "00",
        // -5 as "-05" and 12 as "+12".
        const auto value = static_cast<std::int64_t> (bank.tables().ornData[o][at (step)].get());
        const auto text = value == 0 ? juce::String ("00")
                                     : juce::String (value < 0 ? "-" : "+") + twoDigits (value < 0 ? -value : value);
        g.setFont (gridFonts::ornamentValue());
        g.setColour (signColour (value, gridColours::positiveOrnament));
        g.drawText (text, whole (cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight()).toFloat(),
                    juce::Justification::centred, true);

        // The loop range includes both ends and is marked by a 3 px strip along each cell's
        // bottom.
        if (loopStart <= step && step <= loopEnd)
        {
            g.setColour (gridColours::loopMarker);
            g.fillRect (cell.getX(), cell.getBottom() - 3.0f, cell.getWidth(), 3.0f);
        }
    }
}

// The veil covers the whole component first. The box and its buttons come from the geometry, whose
// yesButton and noButton are also what overlayPress tests.
void GridPainter::paintConfirmation()
{
    g.fillAll (gridColours::confirmVeil);

    const auto box = geo.confirmBox();
    g.setColour (gridColours::confirmBox);
    g.fillRect (box);
    g.setColour (gridColours::confirmBoxOutline);
    g.drawRect (box, 1.0f);

    g.setFont (gridFonts::confirmText());
    g.setColour (gridColours::text);
    g.drawText (question (state.confirmAction), whole (box.getX(), box.getY() + 15.0f, box.getWidth(), 20.0f).toFloat(),
                juce::Justification::centred, true);

    const auto drawButton = [&] (juce::Rectangle<float> area, juce::Colour fill, const char* label)
    {
        g.setColour (fill);
        g.fillRect (area);
        g.setColour (gridColours::text);
        g.drawText (label, whole (area.getX(), area.getY(), area.getWidth(), area.getHeight()).toFloat(),
                    juce::Justification::centred, true);
    };
    drawButton (geo.yesButton(), gridColours::yesButton, "YES");
    drawButton (geo.noButton(), gridColours::noButton, "NO");
}
