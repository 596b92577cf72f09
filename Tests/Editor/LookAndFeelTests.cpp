#include "LookAndFeel/AboutButtonLookAndFeel.h"
#include "LookAndFeel/TallowickLookAndFeel.h"
#include "Support/EditorTestSupport.h"
#include "Widgets/SensitiveSlider.h"

#include <gtest/gtest.h>

namespace
{
constexpr float startAngle = -2.5f;
constexpr float endAngle = 2.5f;

// Draws only the knob (no text box) into a transparent 50 x 51 image: radius 19 around (25, 25.5).
juce::Image drawKnob (juce::Slider& slider, float proportion)
{
    TallowickLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 50, 51, true);
    juce::Graphics g (image);
    lookAndFeel.drawRotarySlider (g, 0, 0, 50, 51, proportion, startAngle, endAngle, slider);
    return image;
}

int maximumAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int alpha = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            alpha = juce::jmax (alpha, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
    return alpha;
}

// Pixels fully inside each stroke at twelve o'clock: the track (radius 19, 2.5 wide) covers
// rows 5.25..7.75; the pointer at angle 0 runs from y 8.5 to 12.5, 2 wide about x 25.
const juce::Rectangle<int> trackAtTop (24, 6, 2, 1);
const juce::Rectangle<int> pointerAtTop (24, 9, 2, 3);
} // namespace

TEST (KnobDrawing, EnabledAndDisabledAlphas)
{
    SensitiveSlider slider;

    struct Case
    {
        bool enabled;
        int trackAlpha;
        int pointerAlpha;
    };
    for (const auto& c : { Case { true, 0xcc, 0xff }, Case { false, 0x3d, 0x4c } })
    {
        slider.setEnabled (c.enabled);

        // Proportion 0: the pointer and the value arc are far from the top; only the track is there.
        auto image = drawKnob (slider, 0.0f);
        EXPECT_EQ (maximumAlpha (image, trackAtTop), c.trackAlpha) << c.enabled;
        EXPECT_EQ (maximumAlpha (image, pointerAtTop), 0) << c.enabled;

        // Halfway: the pointer stands at twelve o'clock.
        image = drawKnob (slider, 0.5f);
        EXPECT_EQ (maximumAlpha (image, pointerAtTop), c.pointerAlpha) << c.enabled;
    }
}

TEST (KnobDrawing, ValueArcCoversTheTrackUpToThePointer)
{
    SensitiveSlider slider;

    // At the maximum the accent arc lies over the whole track.
    const auto full = drawKnob (slider, 1.0f).getPixelAt (24, 6);
    EXPECT_EQ (full, juce::Colour (TallowickLookAndFeel::accentColour));

    // Disabled: white 0x33 over the 0x3d track, no accent.
    slider.setEnabled (false);
    const auto dim = drawKnob (slider, 1.0f).getPixelAt (24, 6);
    EXPECT_NEAR (dim.getAlpha(), 100, 2);
    EXPECT_EQ (dim.getRed(), dim.getBlue());

    // At the minimum there is no value arc at the top.
    slider.setEnabled (true);
    EXPECT_NE (drawKnob (slider, 0.0f).getPixelAt (24, 6), juce::Colour (TallowickLookAndFeel::accentColour));
}

TEST (SensitiveSliderTest, ShiftSwitchesToFineDragging)
{
    SensitiveSlider slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 300.0, 1.0);
    slider.setBounds (0, 0, 50, 65);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 80);

    const auto dragUp30 = [&slider] {
        slider.setValue (0.0, juce::dontSendNotification);
        slider.mouseDown (editorTest::mouseEvent (slider, { 25.0f, 40.0f }));
        slider.mouseDrag (editorTest::mouseEvent (slider, { 25.0f, 10.0f }));
        slider.mouseUp (editorTest::mouseEvent (slider, { 25.0f, 10.0f }));
        return slider.getValue();
    };

    // 30 pixels of 80 sweep 3/8 of the range.
    EXPECT_NEAR (dragUp30(), 112.5, 1.0);

    slider.setValue (17.0, juce::dontSendNotification);
    slider.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (slider.getMouseDragSensitivity(), 300);
    EXPECT_EQ (slider.getValue(), 17.0);
    EXPECT_NEAR (dragUp30(), 30.0, 1.0);

    slider.modifierKeysChanged (juce::ModifierKeys());
    EXPECT_EQ (slider.getMouseDragSensitivity(), 80);
    EXPECT_NEAR (dragUp30(), 112.5, 1.0);
}

TEST (LookAndFeelFonts, TwelvePointEverywhereAndScaledForTheAboutButton)
{
    TallowickLookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 12.0f);

    AboutButtonLookAndFeel about;
    about.scale = 2.0f;
    EXPECT_FLOAT_EQ (about.getTextButtonFont (button, 40).getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (about.getLabelFont (label).getHeight(), 12.0f);
}
