/*
 * Draws the host name of the configured website as a small centred caption and opens it on a
 * click. The target is rebuilt from that host name alone, so any path or scheme in the configured
 * address is dropped and HTTPS is used.
 */
#include "StealthLinkButton.h"

StealthLinkButton::StealthLinkButton()
    : juce::Button ("StealthLink")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::String StealthLinkButton::caption()
{
    return juce::URL (BRINDLE_WEBSITE).getDomain();
}

juce::URL StealthLinkButton::target()
{
    return juce::URL ("https://" + caption());
}

void StealthLinkButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    g.setFont (juce::Font (11.0f * scale, shouldDrawButtonAsHighlighted ? juce::Font::underlined : juce::Font::plain));
    g.setColour (juce::Colour (0xffa0a5af));
    g.drawText (caption(), getLocalBounds(), juce::Justification::centred, false);
}

void StealthLinkButton::clicked()
{
    // Without a browser there is nothing useful to do: the click simply has no effect.
    target().launchInDefaultBrowser();
}
