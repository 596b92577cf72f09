#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A knob that slows down while Shift is held, for fine adjustment of wide ranges.
class SensitiveSlider : public juce::Slider
{
public:
    // Pixels of mouse movement that sweep the whole range.
    static constexpr int normalSensitivity = 80;
    static constexpr int fineSensitivity = 300;

    SensitiveSlider();

    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SensitiveSlider)
};
