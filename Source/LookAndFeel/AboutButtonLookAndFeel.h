#pragma once

#include "TallowickLookAndFeel.h"

// For the about panel's OK button, which lives in window pixels: its caption grows with the window.
class AboutButtonLookAndFeel : public TallowickLookAndFeel
{
public:
    AboutButtonLookAndFeel() = default;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // Window width / design width; set by the editor's layout.
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutButtonLookAndFeel)
};
