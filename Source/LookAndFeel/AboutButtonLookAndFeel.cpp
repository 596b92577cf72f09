/*
 * Scales the plain 12-point button caption by the window-to-design ratio.
 */
#include "AboutButtonLookAndFeel.h"

juce::Font AboutButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (12.0f * scale, juce::Font::plain);
}
