#pragma once

#include "Grid/TrackerGrid.h"
#include "Processor/ParameterTable.h"
#include "LookAndFeel/AboutButtonLookAndFeel.h"
#include "LookAndFeel/TallowickLookAndFeel.h"
#include "Widgets/AboutOverlay.h"
#include "Widgets/SensitiveSlider.h"
#include "Widgets/StealthLinkButton.h"
#include "Widgets/ValueDragBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

class BrindleAudioProcessor;

// The plug-in window: the tracker grid, the instrument knobs and the strip of envelope,
// command, noise and volume controls bound to the parameters, with the logo and its about
// panel. Everything is laid out once in an 850 x 334 design space scaled to the window width.
class BrindleAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer,
                                    private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int designWidth = 850;
    static constexpr int designHeight = 334;
    static constexpr int maximumWidth = 2550;
    static constexpr int maximumHeight = 1002;
    static constexpr double aspectRatio = static_cast<double> (designWidth) / designHeight;
    static constexpr int upperHeight = 228;
    static constexpr float controlStripWidth = 647.75f;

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

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void timerCallback() override { pollPlayStep(); }
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void updateEnvelopeControls();
    void updateCommandControls();
    void layoutLowerPanel();

    // Range and design value from the parameter's row of the table.
    void setUpKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption, Param parameter);
    void setUpCaption (juce::Label& label, const juce::String& caption);

    // Binds a control to a parameter with the attachment type of `attachment`.
    template <typename Attachment, typename Control>
    void bind (std::unique_ptr<Attachment>& attachment, Control& control, const char* parameterID);

    void installValueTexts();
    void bindValueBox();
    void nameComponents();

    int lastPlayStep = -1;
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
    SensitiveSlider noiseKnob;
    SensitiveSlider volumeKnob;
    juce::Label noiseLabel;
    juce::Label volumeLabel;

    juce::Array<std::pair<juce::Slider*, juce::Label*>> visibleCommandControls;

    // Declared after the controls so that each binding goes before its control does.
    std::unique_ptr<SliderAttachment> sampleAttachment;
    std::unique_ptr<SliderAttachment> ornamentAttachment;
    std::unique_ptr<SliderAttachment> envShapeAttachment;
    std::unique_ptr<SliderAttachment> ratioAttachment;
    std::unique_ptr<SliderAttachment> speedAttachment;
    std::unique_ptr<SliderAttachment> stepsAttachment;
    std::unique_ptr<SliderAttachment> soundOnAttachment;
    std::unique_ptr<SliderAttachment> soundOffAttachment;
    std::unique_ptr<SliderAttachment> sampleStartAttachment;
    std::unique_ptr<SliderAttachment> ornamentStartAttachment;
    std::unique_ptr<SliderAttachment> noiseAttachment;
    std::unique_ptr<SliderAttachment> volumeAttachment;
    std::unique_ptr<ButtonAttachment> perfectPitchAttachment;
    std::unique_ptr<ButtonAttachment> manualAttachment;
    std::unique_ptr<ButtonAttachment> bandLimitedAttachment;
    std::unique_ptr<ComboBoxAttachment> commandAttachment;

    juce::ResizableCornerComponent cornerResizer;
    juce::TextButton aboutButton { "About Brindle" };
    AboutOverlay aboutOverlay;
    juce::TextButton aboutOkButton { "OK" };
    StealthLinkButton linkButton;
    AboutButtonLookAndFeel aboutLookAndFeel;

    // Made on the message thread before the parameter listener is registered, so that the
    // listener only ever copies it.
    SafePointer<BrindleAudioProcessorEditor> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindleAudioProcessorEditor)
};
