#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's palette, its one font size and the knob drawing: a bare arc with a short pointer.
class TallowickLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Palette shared by the editor's own components.
    static constexpr juce::uint32 backgroundColour = 0xff1e2128;
    static constexpr juce::uint32 controlSurfaceColour = 0xff2d323c;
    static constexpr juce::uint32 fieldSurfaceColour = 0xff282c35;
    static constexpr juce::uint32 accentColour = 0xff00ccff;

    TallowickLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    static juce::Font plainFont();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TallowickLookAndFeel)
};
