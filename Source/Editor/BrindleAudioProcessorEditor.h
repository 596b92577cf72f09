#pragma once

#include "Grid/TrackerGrid.h"
#include "Engine/ParameterTable.h"
#include "LookAndFeel/AboutButtonLookAndFeel.h"
#include "LookAndFeel/TallowickLookAndFeel.h"
#include "Widgets/AboutOverlay.h"
#include "Widgets/SensitiveSlider.h"
#include "Widgets/StealthLinkButton.h"
#include "Widgets/ValueDragBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class BrindleAudioProcessor;

// The plug-in window: the tracker grid, the instrument knobs and the strip of envelope,
// command, noise and volume controls bound to the parameters, with the logo and its about
// panel. Everything is laid out once in an 850 x 334 design space scaled to the window width.
class BrindleAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer
{
public:
    static constexpr int designWidth = 850;
    static constexpr int designHeight = 334;
    static constexpr int maximumWidth = 2550;
    static constexpr int maximumHeight = 1002;
    static constexpr double aspectRatio = static_cast<double> (designWidth) / designHeight;
    static constexpr int upperHeight = 228;
    static constexpr float controlStripWidth = 647.75f;
    // The row of the keyboard controls, in the lower panel's coordinates.
    static constexpr int keyboardRowTop = 8;
    static constexpr int keyboardRowHeight = 20;
    // The chord's row and the vibrato's below it, lower to leave the logo room.
    static constexpr int lowerRowHeight = 16;
    static constexpr int keyboardRowsBottom = keyboardRowTop + keyboardRowHeight + 2 * (2 + lowerRowHeight);

    explicit BrindleAudioProcessorEditor (BrindleAudioProcessor& processorToControl);
    ~BrindleAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Undo and redo keys reach the window from whichever of its controls has the focus.
    bool keyPressed (const juce::KeyPress& key) override;

    // Where the logo is drawn, in window pixels, for a window of the given size.
    static juce::Rectangle<float> logoArea (int width, int height);

    // What the 40 ms timer does: repaints the grid when the play step moved since the last poll.
    void pollPlayStep();

    // What the timer also does: when a state was restored since the last poll, takes the
    // window's size it brought (a window opened later opens at it anyway).
    void pollRestoredSize();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void timerCallback() override
    {
        pollPlayStep();
        pollRestoredSize();
    }

    // The steps of construction, in the order the constructor takes them.
    void setUpWindow();
    void setUpAboutPanel();
    void setUpUpperPanel();
    void setUpLowerPanel();
    void setUpEngineColumn();
    void setUpEnvelopeColumns();
    void setUpCommandColumns();
    void setUpGlobalColumns();
    void setUpKeyboardRow();
    void showDesignValues();
    void bindParameters();
    void installValueTexts();
    void bindValueBox();
    void stackOverlays();
    void nameComponents();
    void openAtRememberedSize();

    void updateEnvelopeControls();
    void updateCommandControls();
    void updatePitchCaption();
    void layoutLowerPanel();
    void layoutKeyboardRow();

    void setUpKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption);
    void setUpCaption (juce::Label& label, const juce::String& caption);

    // The control that shows a parameter of the table, and its component ID.
    struct ParameterControl
    {
        Param parameter;
        juce::Component& control;
        const char* componentID;
    };

    // One entry per row of the parameter table, in its order: the parameters' design values,
    // bindings, value texts and component IDs all follow it.
    std::array<ParameterControl, numParameters> parameterControls();

    int lastPlayStep = -1;
    std::uint32_t seenSizeRestores = 0;   // the processor's count of restored states when last polled
    BrindleAudioProcessor& audioProcessor;

    TallowickLookAndFeel editorLookAndFeel;
    std::unique_ptr<juce::Drawable> logo;

    juce::Component contentComponent;
    juce::Component upperPanel;
    juce::Component lowerPanel;

    TrackerGrid trackerGrid;

    juce::Slider sampleKnob;
    juce::Slider ornamentKnob;
    juce::Label sampleLabel;
    juce::Label ornamentLabel;
    juce::Label engineLabel;
    juce::Label envelopeValueLabel;

    juce::TextButton perfectPitchButton;
    juce::TextButton manualButton;

    SensitiveSlider envShapeKnob;
    SensitiveSlider ratioKnob;
    juce::Label envShapeLabel;
    juce::Label ratioLabel;
    juce::Label valueLabel;
    ValueDragBox valueBox;

    juce::Label commandLabel;
    juce::ComboBox commandBox;

    // Band-Limited Output: under the command box, whose column is free below it in every
    // layout, on the row of the Manual button.
    juce::TextButton bandLimitedButton;

    SensitiveSlider speedKnob;
    SensitiveSlider stepsKnob;
    SensitiveSlider soundOnKnob;
    SensitiveSlider soundOffKnob;
    juce::Label speedLabel;
    juce::Label stepsLabel;
    juce::Label soundOnLabel;
    juce::Label soundOffLabel;
    SensitiveSlider sampleStartKnob;
    SensitiveSlider ornamentStartKnob;
    juce::Label sampleStartLabel;
    juce::Label ornamentStartLabel;
    // Keyboard playing: the bend wheel's range and the velocity switch, on a row of their own
    // above the logo, outside the control strip, so that no designed column moves.
    juce::Label bendRangeLabel;
    juce::ComboBox bendRangeBox;
    juce::TextButton velocityButton;
    // Chords and vibrato, and the tick's pace, on two rows below them.
    juce::Label chordLabel;
    juce::ComboBox chordBox;
    juce::Slider chordSpeedBar;
    juce::Label vibratoLabel;
    juce::Slider vibratoDepthBar;
    juce::Slider vibratoSpeedBar;
    juce::TextButton hostTempoButton;

    SensitiveSlider noiseKnob;
    SensitiveSlider volumeKnob;
    juce::Label noiseLabel;
    juce::Label volumeLabel;

    juce::Array<std::pair<juce::Slider*, juce::Label*>> visibleCommandControls;

    // Declared after the controls so that each binding goes before its control does.
    std::vector<std::unique_ptr<SliderAttachment>> knobAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> switchAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> listAttachments;

    juce::ResizableCornerComponent cornerResizer;
    juce::TextButton aboutButton { "About Brindle" };
    AboutOverlay aboutOverlay;
    juce::TextButton aboutOkButton { "OK" };
    StealthLinkButton linkButton;
    AboutButtonLookAndFeel aboutLookAndFeel;

    // The value box's binding: like the other controls' attachments it listens to the parameter
    // itself, so every change reaches the box, whoever made it.
    std::unique_ptr<juce::ParameterAttachment> valueBoxAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindleAudioProcessorEditor)
};
