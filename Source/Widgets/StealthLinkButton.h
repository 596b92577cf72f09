#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's web address drawn as plain text, underlined under the mouse; a click opens it
// in the default browser.
class StealthLinkButton : public juce::Button
{
public:
    StealthLinkButton();

    // The bare host name shown as the caption, and the HTTPS address that a click opens.
    static juce::String caption();
    static juce::URL target();

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void clicked() override;

    // Window width / design width; set by the editor's layout.
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StealthLinkButton)
};
