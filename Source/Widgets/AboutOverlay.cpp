/*
 * Paints the about card: a translucent dark wash over the whole overlay, then a rounded card
 * centred in it holding three centred text lines. Every size is a design-pixel constant multiplied
 * by scale, and paint uses the public static geometry helpers for its own layout.
 */
#include "AboutOverlay.h"

#include "LookAndFeel/TallowickLookAndFeel.h"

namespace
{
constexpr float cardWidth = 180.0f;
constexpr float cardHeight = 110.0f;
constexpr float lineHeight = 15.0f;
constexpr float firstLineTop = 10.0f;
constexpr float cornerSize = 10.0f;
constexpr float titleFontHeight = 14.0f;
constexpr float textFontHeight = 12.0f;
} // namespace

juce::Rectangle<float> AboutOverlay::cardBounds (juce::Rectangle<int> overlayBounds, float scale)
{
    const auto width = cardWidth * scale;
    const auto height = cardHeight * scale;
    // Centres the card: with an 800x600 overlay at scale 1 the card is 180x110 at (310, 245). An
    // overlay smaller than the card gives a negative origin.
    return { (static_cast<float> (overlayBounds.getWidth()) - width) / 2.0f,
             (static_cast<float> (overlayBounds.getHeight()) - height) / 2.0f, width, height };
}

juce::Rectangle<int> AboutOverlay::lineBounds (juce::Rectangle<float> card, float scale, int line)
{
    const auto top = card.getY() + (firstLineTop + lineHeight * static_cast<float> (line)) * scale;
    return { static_cast<int> (card.getX()), static_cast<int> (top),
             static_cast<int> (cardWidth * scale), static_cast<int> (lineHeight * scale) };
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromFloatRGBA (0.05f, 0.05f, 0.05f, 0.85f));

    const auto card = cardBounds (getLocalBounds(), scale);
    g.setColour (juce::Colour (TallowickLookAndFeel::fieldSurfaceColour));
    g.fillRoundedRectangle (card, cornerSize * scale);
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
    g.drawRoundedRectangle (card, cornerSize * scale, 2.0f * scale);

    const juce::String lines[] { JucePlugin_Name, "by " JucePlugin_Manufacturer, "Version " JucePlugin_VersionString };

    g.setColour (juce::Colours::white);
    for (int line = 0; line < 3; ++line)
    {
        g.setFont (line == 0 ? juce::Font (titleFontHeight * scale, juce::Font::bold)
                             : juce::Font (textFontHeight * scale, juce::Font::plain));
        g.drawText (lines[line], lineBounds (card, scale, line), juce::Justification::centred, true);
    }
}
