/*
 * Checks the editor's layout to the pixel: the exact bounds of components at the design size of
 * 850 by 334, how the lower panel's columns shift when the modulation command changes, and how
 * every control scales with the window. It also covers how the window's size is saved in and
 * restored from the processor's state, the about layer, and the painted frame and logo. Each test
 * opens an editor through OpenEditor and finds components by component ID with get<T>. It changes
 * parameters through automate and pumps the message loop so the editor has reacted before bounds
 * are read. The expected rectangles are literal design numbers, so any layout change in the editor
 * means updating these tables.
 */
#include "Editor/BrindleAudioProcessorEditor.h"
#include "Processor/Parameters.h"
#include "Support/EditorTestSupport.h"
#include "Widgets/AboutOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using editorTest::OpenEditor;
using editorTest::pumpMessages;

namespace
{
// One row of a bounds table: a component ID and the exact rectangle its getBounds must return.
struct ExpectedBounds
{
    const char* id;
    juce::Rectangle<int> bounds; // in the parent's coordinates
};

// Checks every row on its own and puts the ID in the failure message, so one mismatch names its
// component and does not hide the others.
void expectBounds (OpenEditor& open, std::initializer_list<ExpectedBounds> table)
{
    for (const auto& row : table)
        EXPECT_EQ (open.get<juce::Component> (row.id).getBounds(), row.bounds) << row.id;
}

// Lower-panel bounds with no command selected: six columns, gap 28.25.
const std::initializer_list<ExpectedBounds> sixColumnLayout {
    { "engineLabel", { 23, 12, 110, 14 } },  { "perfectPitchButton", { 28, 28, 100, 20 } },
    { "envelopeValueLabel", { 23, 54, 110, 14 } }, { "manualButton", { 28, 70, 100, 20 } },
    { "envShapeLabel", { 161, 12, 40, 14 } }, { "envShapeKnob", { 156, 30, 50, 65 } },
    { "ratioLabel", { 244, 12, 40, 14 } },   { "ratioKnob", { 239, 30, 50, 65 } },
    { "valueLabel", { 239, 12, 50, 14 } },   { "valueBox", { 234, 28, 60, 65 } },
    { "commandLabel", { 318, 12, 150, 14 } }, { "commandBox", { 323, 28, 140, 22 } },
    { "bandLimitedButton", { 343, 70, 100, 20 } },
    { "noiseLabel", { 496, 12, 40, 14 } },   { "noiseKnob", { 491, 30, 50, 65 } },
    { "volumeLabel", { 569, 12, 50, 14 } },  { "volumeKnob", { 569, 30, 50, 65 } },
};

// Selects a modulation command the way host automation does (index 0..8 of the command list).
void selectCommand (OpenEditor& open, int index)
{
    open.automate (idOf (Param::cmdType), static_cast<float> (index));
    // Bounds are read right after this returns, so the pump must let the parameter change reach
    // the editor and its relayout first.
    pumpMessages (20);
}
} // namespace

// The panels split the design height: the lower panel starts at 228 and is 106 high, and 228 plus
// 106 is 334. The 20 by 20 resizer sits flush in the bottom-right corner, at 850 minus 20 and 334
// minus 20.
TEST (EditorLayout, FirstOpeningHasTheDesignSizeAndLaysOutTheWindow)
{
    OpenEditor open;
    EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, 850, 334));

    expectBounds (open, {
        { "contentComponent", { 0, 0, 850, 334 } }, { "upperPanel", { 0, 0, 850, 228 } },
        { "trackerGrid", { 92, 2, 756, 224 } },     { "sampleKnob", { 5, 36, 80, 80 } },
        { "ornamentKnob", { 5, 136, 80, 80 } },     { "lowerPanel", { 0, 228, 850, 106 } },
        { "cornerResizer", { 830, 314, 20, 20 } },  { "aboutButton", { 654, 292, 190, 28 } },
        { "bendRangeLabel", { 660, 8, 36, 20 } },   { "bendRangeBox", { 698, 8, 66, 20 } },
        { "velocityButton", { 770, 8, 68, 20 } },
        { "chordLabel", { 660, 30, 36, 16 } },      { "chordBox", { 698, 30, 66, 16 } },
        { "chordSpeedBar", { 770, 30, 68, 16 } },
        { "vibratoLabel", { 660, 48, 36, 16 } },    { "vibratoDepthBar", { 698, 48, 34, 16 } },
        { "vibratoSpeedBar", { 734, 48, 30, 16 } }, { "hostTempoButton", { 770, 48, 68, 16 } },
    });
    // Straight after opening, no command is selected, so the lower panel must already be in its
    // six-column arrangement.
    expectBounds (open, sixColumnLayout);
}

// The label and knob IDs are built by appending "Label" and "Knob" to each instrument name.
TEST (EditorLayout, InstrumentLabelsSitDirectlyAboveTheirKnobs)
{
    OpenEditor open;
    for (const auto* name : { "sample", "ornament" })
    {
        const auto knob = open.get<juce::Slider> (juce::String (name) + "Knob").getBounds();
        const auto label = open.get<juce::Label> (juce::String (name) + "Label").getBounds();
        EXPECT_EQ (label.getBottom(), knob.getY()) << name;
        EXPECT_EQ (label.getX(), knob.getX()) << name;
        EXPECT_EQ (label.getWidth(), knob.getWidth()) << name;
    }
}

// logoArea is static and takes the window's width and height. Here 659.75 plus 178.25 puts the
// logo's right edge at 838, which is 12 in from the window's edge.
TEST (EditorLayout, LogoAreaAtTheDesignSize)
{
    EXPECT_EQ (BrindleAudioProcessorEditor::logoArea (850, 334), juce::Rectangle<float> (659.75f, 298.0f, 178.25f, 16.0f));
}

TEST (EditorLayout, SampleStartStepAddsASeventhColumn)
{
    OpenEditor open;
    selectCommand (open, 7);

    // The 70-wide label is centred over the 50-wide knob, so 432 plus 10 gives 442.
    expectBounds (open, { { "sampleStartLabel", { 432, 12, 70, 14 } }, { "sampleStartKnob", { 442, 30, 50, 65 } } });
    EXPECT_TRUE (open.get<juce::Slider> ("sampleStartKnob").isVisible());
    EXPECT_FALSE (open.get<juce::Slider> ("speedKnob").isVisible());
}

// Command 6 brings in two extra knobs. The first column moves from x 23 to x 5 and the columns
// after it close up.
TEST (EditorLayout, GateSpreadsEightColumnsAndNoCommandRestoresSix)
{
    OpenEditor open;
    selectCommand (open, 6);

    // gap = (647.75 - 550) / 9
    expectBounds (open, {
        { "engineLabel", { 5, 12, 110, 14 } },
        { "soundOnLabel", { 394, 12, 70, 14 } },  { "soundOnKnob", { 404, 30, 50, 65 } },
        { "soundOffLabel", { 455, 12, 70, 14 } }, { "soundOffKnob", { 465, 30, 50, 65 } },
        { "noiseKnob", { 526, 30, 50, 65 } },     { "volumeKnob", { 586, 30, 50, 65 } },
    });

    // Going back to command 0 must restore the six-column table exactly and hide the four gate
    // controls, so no trace of the eight-column layout may stay behind.
    selectCommand (open, 0);
    expectBounds (open, sixColumnLayout);
    for (const auto* id : { "soundOnKnob", "soundOnLabel", "soundOffKnob", "soundOffLabel" })
        EXPECT_FALSE (open.get<juce::Component> (id).isVisible()) << id;
}

// The Band-Limited switch takes the free space under the command box in every layout: it moves
// with the box and covers no other control.
TEST (EditorLayout, BandLimitedSwitchSitsUnderTheCommandBoxInEveryLayout)
{
    OpenEditor open;
    auto& lowerPanel = open.get<juce::Component> ("lowerPanel");
    const auto& button = open.get<juce::Component> ("bandLimitedButton");

    // All nine command indices are tried, so every column arrangement is covered.
    for (int command = 0; command <= 8; ++command)
    {
        selectCommand (open, command);
        const auto box = open.get<juce::Component> ("commandBox").getBounds();
        const auto bounds = button.getBounds();
        EXPECT_TRUE (button.isVisible()) << "command " << command;
        EXPECT_EQ (bounds.getCentreX(), box.getCentreX()) << "command " << command;
        // Strictly greater: the switch may not even share its top row with the box's bottom edge.
        EXPECT_GT (bounds.getY(), box.getBottom()) << "command " << command;
        EXPECT_LE (bounds.getBottom(), lowerPanel.getHeight()) << "command " << command;

        // Only visible siblings count, because hidden command knobs may still keep stale bounds.
        for (auto* child : lowerPanel.getChildren())
        {
            if (child != &button && child->isVisible())
            {
                EXPECT_FALSE (child->getBounds().intersects (bounds)) << child->getComponentID() << ", command " << command;
            }
        }
    }
}

// The keyboard controls sit on rows of their own right of the control strip, above the logo:
// in every layout of the strip they cover no control, and the logo's button stays below them.
TEST (EditorLayout, KeyboardRowCoversNothingInEveryLayoutAndScale)
{
    OpenEditor open;
    auto& lowerPanel = open.get<juce::Component> ("lowerPanel");
    std::vector<const juce::Component*> row;
    for (const auto* id : { "bendRangeLabel", "bendRangeBox", "velocityButton", "chordLabel", "chordBox", "chordSpeedBar",
                            "vibratoLabel", "vibratoDepthBar", "vibratoSpeedBar", "hostTempoButton" })
        row.push_back (&open.get<juce::Component> (id));

    // The heights come from width times 334 divided by 850. For 1275 that is 425850 divided by
    // 850, which is exactly 501, and for 1700 it is 668, so the aspect ratio stays exact at each
    // scale.
    for (const auto width : { 850, 1275, 1700 })
    {
        open.editor->setSize (width, width * 334 / 850);
        pumpMessages (5);
        for (int command = 0; command <= 8; ++command)
        {
            selectCommand (open, command);
            for (const auto* control : row)
            {
                const auto bounds = control->getBounds();
                EXPECT_TRUE (control->isVisible()) << control->getComponentID();
                // No control in the row may reach left into the strip of columns, whatever the
                // command or the scale.
                EXPECT_GE (bounds.getX(), static_cast<int> (BrindleAudioProcessorEditor::controlStripWidth));
                EXPECT_LE (bounds.getRight(), lowerPanel.getWidth());

                for (auto* child : lowerPanel.getChildren())
                {
                    if (std::find (row.begin(), row.end(), child) == row.end() && child->isVisible())
                    {
                        EXPECT_FALSE (child->getBounds().intersects (bounds))
                            << child->getComponentID() << " under " << control->getComponentID() << ", command " << command;
                    }
                }

                // In the window's coordinates, above the logo and the button over it.
                const auto inWindow = open.editor->getLocalArea (control, control->getLocalBounds());
                // getY of aboutButton is in its parent's coordinates, so it matches the window's
                // coordinates only while that parent sits at the window's origin.
                EXPECT_LE (inWindow.getBottom(), open.get<juce::Component> ("aboutButton").getY())
                    << control->getComponentID() << " at width " << width;
            }
        }
    }
}

TEST (EditorLayout, ManualSwitchMovesNoColumn)
{
    OpenEditor open;
    auto& lowerPanel = open.get<juce::Component> ("lowerPanel");

    // The bounds are gathered in child order, so the comparison fails if any child of the lower
    // panel moves or changes size at all.
    const auto boundsOfAll = [&lowerPanel] {
        juce::Array<juce::Rectangle<int>> bounds;
        for (auto* child : lowerPanel.getChildren())
            bounds.add (child->getBounds());
        return bounds;
    };

    const auto before = boundsOfAll();
    open.automate (idOf (Param::envMode), 1.0f);
    EXPECT_EQ (boundsOfAll(), before);
    open.automate (idOf (Param::envMode), 0.0f);
    EXPECT_EQ (boundsOfAll(), before);
}

TEST (EditorLayout, DoubleSizeScalesEveryControlAndKeepsTheResizerSmall)
{
    OpenEditor open;
    // Gate's extra knobs are shown so that controls only visible with a command are scaled as
    // well.
    selectCommand (open, 6); // show some command knobs too
    const auto& editor = *open.editor;

    // The bounds are taken in the editor's coordinates, so any change in a panel's own offset also
    // shows up after the resize.
    juce::Array<std::pair<juce::Component*, juce::Rectangle<int>>> designBounds;
    for (auto* panelID : { "upperPanel", "lowerPanel" })
        for (auto* child : open.get<juce::Component> (panelID).getChildren())
            designBounds.add ({ child, editor.getLocalArea (child, child->getLocalBounds()) });

    open.editor->setSize (1700, 668);

    // Exact doubling of every integer rectangle: one rounding step in a nested layout would make
    // this fail by a pixel.
    for (const auto& [child, before] : designBounds)
        EXPECT_EQ (editor.getLocalArea (child, child->getLocalBounds()), before * 2) << child->getComponentID();

    // The resizer keeps its 20 by 20 size and stays in the corner at 1700 minus 20 and 668 minus
    // 20.
    expectBounds (open, { { "cornerResizer", { 1680, 648, 20, 20 } },
                          // logo area expanded by 12: x 1295.5 and width 404.5 round half to even
                          { "aboutButton", { 1296, 584, 404, 76 } } });
}

TEST (EditorLayout, ReopeningKeepsTheWidenedSize)
{
    OpenEditor open;
    // This is 1.5 times the design size, and reopen must bring it back rather than fall back to
    // 850 by 334.
    open.editor->setSize (1275, 501);
    open.reopen();
    EXPECT_EQ (open.editor->getWidth(), 1275);
    EXPECT_EQ (open.editor->getHeight(), 501);
}

// The window's size travels with the project. A state carries the size its window had; an
// editor opened after the state is restored opens at that size, and one already open takes it.
// A state from before the size was saved (here a fixture of format 2) opens at the default size,
// and a size beyond the window's limits opens at the largest.
TEST (EditorLayout, ARestoredStateBringsTheWindowsSize)
{
    // This scope destroys the saving editor before the cases run, so only the bytes of its state
    // are carried forward.
    juce::MemoryBlock widened;
    {
        OpenEditor saved;
        saved.editor->setSize (1275, 501);
        saved.processor->getStateInformation (widened);
    }

    juce::MemoryBlock older;
    // The fixture is found next to the test source through __FILE__, so the source tree must be
    // present when the tests run.
    ASSERT_TRUE (juce::File (__FILE__).getParentDirectory().getSiblingFile ("Data").getChildFile (
                     "Fixtures/format-2/state-19-parameters-full-bank.bin").loadFileAsData (older));

    // Changes only the width attribute of the window element and keeps the saved height of 501.
    // Even so, the third case expects 2550 by 1002, the largest size at the design's ratio.
    const auto withWindowWidth = [&widened] (const char* width) {
        auto xml = juce::AudioProcessor::getXmlFromBinary (widened.getData(), static_cast<int> (widened.getSize()));
        xml->getChildByName (pluginState::windowTag)->setAttribute ("width", width);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    };

    const struct
    {
        const char* description;
        juce::MemoryBlock state;
        juce::Rectangle<int> bounds;
    } cases[] {
        { "a widened window's state", widened, { 0, 0, 1275, 501 } },
        { "a state from before the size was saved", older, { 0, 0, 850, 334 } },
        { "a state with a width beyond the limits", withWindowWidth ("99999"), { 0, 0, 2550, 1002 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto processor = std::make_unique<BrindleAudioProcessor>();
        // A width already different from the default proves the restored state decides the size.
        // For the older state, the expected 850 by 334 shows the size is reset rather than kept at
        // 1700.
        processor->editorWidth = 1700;
        processor->setStateInformation (c.state.getData(), static_cast<int> (c.state.getSize()));
        OpenEditor openedAfter (std::move (processor));
        EXPECT_EQ (openedAfter.editor->getBounds(), c.bounds);

        OpenEditor openBefore;
        openBefore.editor->setSize (1700, 668);
        openBefore.processor->setStateInformation (c.state.getData(), static_cast<int> (c.state.getSize()));
        // The size change on an editor that is already open is polled for with pumpUntil instead
        // of being checked once.
        EXPECT_TRUE (editorTest::pumpUntil ([&] { return openBefore.editor->getBounds() == c.bounds; }))
            << openBefore.editor->getBounds().toString();
    }
}

TEST (EditorLayout, AWindowBelowTheMinimumIsNotRemembered)
{
    OpenEditor open;
    open.editor->setSize (1000, 393);
    // Half the design size is below the minimum, so the stored 1000 by 393 from the previous call
    // must stay as it is.
    open.editor->setSize (425, 167);
    EXPECT_EQ (open.processor->editorWidth, 1000);
    EXPECT_EQ (open.processor->editorHeight, 393);
}

TEST (EditorLayout, ConstrainerKeepsTheAspectRatioWithinLimits)
{
    OpenEditor open;
    auto* constrainer = open.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    struct Case { juce::Rectangle<int> requested; juce::Rectangle<int> expected; };
    // Too small snaps up to the minimum of 850 by 334. Too large is capped at 2550 by 1002, three
    // times the design size, and the aspect ratio holds in both cases.
    for (const auto& c : { Case { { 0, 0, 100, 40 }, { 0, 0, 850, 334 } },
                           Case { { 0, 0, 5000, 2000 }, { 0, 0, 2550, 1002 } } })
    {
        auto bounds = c.requested;
        // The limits are far larger than any size requested, so only the constrainer's own rules
        // apply. The four flags say the top and left edges stay fixed while the bottom and right
        // are stretched, as a drag of the corner resizer does.
        constrainer->checkBounds (bounds, open.editor->getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_EQ (bounds, c.expected);
    }
}

TEST (AboutLayer, OpensOverEverythingAndClosesOnlyWithOk)
{
    OpenEditor open;
    auto& overlay = open.get<AboutOverlay> ("aboutOverlay");
    auto& ok = open.get<juce::Button> ("aboutOkButton");
    auto& link = open.get<juce::Button> ("linkButton");
    EXPECT_FALSE (overlay.isVisible());

    open.get<juce::Button> ("aboutButton").triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (ok.isVisible());
    EXPECT_TRUE (link.isVisible());

    // The dimmed layer covers the window above every control and takes their clicks; only the
    // resizer lies above it.
    const auto& children = open.editor->getChildren();
    EXPECT_EQ (overlay.getBounds(), open.editor->getLocalBounds());
    bool interceptsClicks = false, childrenIntercept = false;
    overlay.getInterceptsMouseClicks (interceptsClicks, childrenIntercept);
    EXPECT_TRUE (interceptsClicks);
    // The overlay must be second to last and the resizer last, so resizing still works while the
    // layer is open.
    EXPECT_EQ (children.indexOf (&overlay), children.size() - 2);
    EXPECT_EQ (children.getLast(), &open.get<juce::Component> ("cornerResizer"));
    // A point at the window's corner, far from the card, still hits the layer, so clicks there
    // never reach the controls below.
    EXPECT_TRUE (overlay.hitTest (10, 10));

    ok.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (ok.isVisible());
    EXPECT_FALSE (link.isVisible());
}

TEST (AboutLayer, CardAndButtonsFollowTheWindowScale)
{
    OpenEditor open;
    struct Case
    {
        int width, height;
        juce::Rectangle<float> card;
        juce::Rectangle<int> title, link, ok;
    };

    // The card is centred in the window. At the design size (850 minus 180) over 2 gives 335 and
    // (334 minus 110) over 2 gives 112. At double size the results are 670 and 224.
    for (const auto& c : { Case { 850, 334, { 335, 112, 180, 110 }, { 335, 122, 180, 15 }, { 365, 167, 120, 20 }, { 400, 190, 50, 20 } },
                           Case { 1700, 668, { 670, 224, 360, 220 }, { 670, 244, 360, 30 }, { 730, 334, 240, 40 }, { 800, 380, 100, 40 } } })
    {
        open.editor->setSize (c.width, c.height);
        auto& overlay = open.get<AboutOverlay> ("aboutOverlay");
        // The scale comes from the width alone, which relies on the 850 by 334 ratio of both
        // cases.
        const auto scale = static_cast<float> (c.width) / 850.0f;

        EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_FLOAT_EQ (overlay.scale, scale);
        const auto card = AboutOverlay::cardBounds (overlay.getLocalBounds(), overlay.scale);
        EXPECT_EQ (card, c.card) << c.width;
        EXPECT_EQ (AboutOverlay::lineBounds (card, overlay.scale, 0), c.title) << c.width;
        EXPECT_EQ (open.get<juce::Component> ("linkButton").getBounds(), c.link) << c.width;

        auto& ok = open.get<juce::TextButton> ("aboutOkButton");
        EXPECT_EQ (ok.getBounds(), c.ok) << c.width;
        // A reference dynamic_cast throws std::bad_cast if the button's look and feel is not a
        // LookAndFeel_V4.
        auto& lookAndFeel = dynamic_cast<juce::LookAndFeel_V4&> (ok.getLookAndFeel());
        // The button text grows with the window: 12 at the design size and 24 at double.
        EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (ok, ok.getHeight()).getHeight(), 12.0f * scale);
    }
}

TEST (EditorPainting, FrameAndLogoFollowTheScale)
{
    OpenEditor open;
    open.editor->setSize (1700, 668);
    // The snapshot is taken at a scale of 1, so its pixels match the window's coordinates one to
    // one.
    const auto image = open.editor->createComponentSnapshot (open.editor->getLocalBounds(), true, 1.0f);
    const juce::Colour background (0xff1e2128);
    const auto brighter = [&image, background] (int x, int y) {
        return image.getPixelAt (x, y).getBrightness() > background.getBrightness() + 0.03f;
    };

    // The frame around the control strip: (2, 456) to (1293.5, 666) at twice the design size.
    EXPECT_TRUE (brighter (2, 560));
    // Each pair puts one pixel on the frame's line and one a few pixels beside it, so a frame that
    // is too thick, shifted or unscaled fails.
    EXPECT_FALSE (brighter (8, 560));
    EXPECT_TRUE (brighter (700, 456));
    EXPECT_FALSE (brighter (700, 452));
    EXPECT_TRUE (brighter (1293, 560));
    EXPECT_FALSE (brighter (1300, 560));

    // The logo is drawn light inside its area and nothing is drawn in the margin around it.
    const auto logo = BrindleAudioProcessorEditor::logoArea (1700, 668).toNearestInt();
    int lightInside = 0, looked = 0;
    // Every second pixel in each direction is sampled, and looked counts the samples, so the
    // threshold scales with the logo's area.
    for (int y = logo.getY(); y < logo.getBottom(); y += 2)
        for (int x = logo.getX(); x < logo.getRight(); x += 2, ++looked)
            lightInside += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    // The logo's letters cover a good part of the area it is fitted into, whatever its size.
    EXPECT_GT (lightInside, looked / 10) << lightInside << " of " << looked;
    // Both points lie outside the logo's area at double size, to its right and above it, where
    // nothing brighter than the background may be drawn.
    EXPECT_FALSE (brighter (1690, 500));
    EXPECT_FALSE (brighter (1500, 470));
}
