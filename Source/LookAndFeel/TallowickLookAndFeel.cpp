/*
 * Sets the editor's palette and a single 12-point plain font for buttons, menus, combo boxes and
 * labels, and draws each rotary slider as a track arc, a value arc and a short pointer. The
 * constructor also selects the generic sans-serif family, but only where the platform's font list
 * has it.
 */
#include "TallowickLookAndFeel.h"

#include <cmath>

namespace
{
const char* const genericSansSerif = "sans-serif";

// White at `factor` of full opacity, the byte rounded half to even.
juce::Colour whiteAt (float factor)
{
    // A factor of 0.8 gives 204; the disabled knob's factor of 0.3 scales both the track's and the
    // pointer's alpha.
    return juce::Colours::white.withAlpha (static_cast<juce::uint8> (std::nearbyint (factor * 255.0f)));
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path arc (float cx, float cy, float radius, float fromAngle, float toAngle)
{
    juce::Path path;
    path.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
    return path;
}
} // namespace

TallowickLookAndFeel::TallowickLookAndFeel()
{
    // "sans-serif" is a generic family name that not every font list knows (Linux's FreeType
    // list does not): there, naming it would leave every text without glyphs, so the
    // platform's own default sans-serif typeface stays in place.
    if (juce::Font::findAllTypefaceNames().contains (genericSansSerif, true))
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (genericSansSerif);

    // Buttons that are on show background-coloured text on the accent; outlines and text-box
    // backgrounds are transparent.
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (backgroundColour));
    setColour (juce::Label::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (controlSurfaceColour));
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonColourId, juce::Colour (controlSurfaceColour));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (accentColour));
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colour (backgroundColour));
}

juce::Font TallowickLookAndFeel::plainFont()
{
    // All four font overrides share this one size and ignore the button height.
    return juce::Font (12.0f, juce::Font::plain);
}

juce::Font TallowickLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return plainFont(); }
juce::Font TallowickLookAndFeel::getPopupMenuFont()                         { return plainFont(); }
juce::Font TallowickLookAndFeel::getComboBoxFont (juce::ComboBox&)          { return plainFont(); }
juce::Font TallowickLookAndFeel::getLabelFont (juce::Label&)                { return plainFont(); }

void TallowickLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPosProportional, float rotaryStartAngle,
                                             float rotaryEndAngle, juce::Slider& slider)
{
    const auto enabled = slider.isEnabled();
    const auto factor = enabled ? 1.0f : 0.3f;

    const auto cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    // Half the smaller side less 6 px, which leaves room for the strokes: a 60 by 40 area gives
    // radius 14, centred at (x + 30, y + 20).
    const auto radius = static_cast<float> (juce::jmin (width, height)) * 0.5f - 6.0f;
    // Linear between the start and end angles: a position of 0.5 lands halfway along the track.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (whiteAt (0.8f * factor));
    // The full track from start to end; the value arc is drawn over it next, from the start to the
    // current angle.
    g.strokePath (arc (cx, cy, radius, rotaryStartAngle, rotaryEndAngle), roundStroke (2.5f));

    // When disabled, the value arc is faint white (alpha 0x33) instead of the accent.
    g.setColour (enabled ? juce::Colour (accentColour) : juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
    g.strokePath (arc (cx, cy, radius, rotaryStartAngle, angle), roundStroke (3.0f));

    juce::Path pointer;
    // The pointer is built pointing straight up, from 2 px to 6 px inside the arc, and is then
    // rotated about the centre by the value's angle, so it sits at the value arc's end.
    pointer.startNewSubPath (cx, cy - radius + 2.0f);
    pointer.lineTo (cx, cy - radius + 6.0f);
    g.setColour (whiteAt (factor));
    g.strokePath (pointer,
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                  juce::AffineTransform::rotation (angle, cx, cy));
}
