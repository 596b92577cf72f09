#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dims the whole window and shows a card with the product's name, maker and version. It lies
// above every control while open and swallows clicks outside its own buttons.
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay() = default;

    void paint (juce::Graphics& g) override;

    // Card geometry in overlay pixels for window scale `scale`.
    static juce::Rectangle<float> cardBounds (juce::Rectangle<int> overlayBounds, float scale);
    // Text line 0 (title), 1 (maker) or 2 (version), truncated to whole pixels.
    static juce::Rectangle<int> lineBounds (juce::Rectangle<float> card, float scale, int line);

    // Window width / design width; set by the editor's layout.
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
