#include "BrindleAudioProcessorEditor.h"

#include "BinaryData.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Processor/Parameters.h"
#include "Widgets/KeyboardFocus.h"

#include <cmath>

namespace
{
constexpr int timerIntervalMs = 40;
constexpr int resizerSize = 20;
constexpr int disabledEnvelopeShape = 4;
const juce::Colour dimmedText = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x4c));

// Rounds to the nearest integer, halves to even (the default floating-point rounding mode).
int roundEven (float value)
{
    return static_cast<int> (std::nearbyint (value));
}

// A case-insensitive match of one of the texts gives its index; anything else is read as a number.
double indexOrNumber (const juce::StringArray& texts, const juce::String& text)
{
    const auto index = texts.indexOf (text.trim(), true);
    return index >= 0 ? static_cast<double> (index) : text.getDoubleValue();
}

// One row of the lower-panel placement table.
struct Placement
{
    int xOffset;
    int y;
    int width;
    int height;
};

void place (juce::Component& component, float centre, Placement placement)
{
    component.setBounds (static_cast<int> (centre + static_cast<float> (placement.xOffset)), placement.y,
                         placement.width, placement.height);
}
} // namespace

template <typename Attachment, typename Control>
void BrindleAudioProcessorEditor::bind (std::unique_ptr<Attachment>& attachment, Control& control, const char* parameterID)
{
    attachment = std::make_unique<Attachment> (audioProcessor.getValueTreeState(), parameterID, control);
}

BrindleAudioProcessorEditor::BrindleAudioProcessorEditor (BrindleAudioProcessor& processorToControl)
    : AudioProcessorEditor (processorToControl),
      audioProcessor (processorToControl),
      trackerGrid (processorToControl),
      cornerResizer (this, getConstrainer())
{
    setLookAndFeel (&editorLookAndFeel);
    setOpaque (true);
    setBufferedToImage (true);

    // The limits go straight to the constrainer: setResizeLimits would already lay the
    // window out at its minimum size and so overwrite the remembered width.
    setResizable (true, false);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    getConstrainer()->setSizeLimits (designWidth, designHeight, maximumWidth, maximumHeight);

    logo = juce::Drawable::createFromImageData (BinaryData::brindle_device_logo_svg,
                                                static_cast<size_t> (BinaryData::brindle_device_logo_svgSize));

    addAndMakeVisible (aboutButton);
    aboutButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    aboutButton.onClick = [this] {
        aboutOverlay.setVisible (true);
        aboutOkButton.setVisible (true);
        linkButton.setVisible (true);
        repaint();
    };

    addChildComponent (aboutOverlay);

    aboutOkButton.setColour (juce::TextButton::buttonColourId, juce::Colour (TallowickLookAndFeel::controlSurfaceColour));
    aboutOkButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    aboutOkButton.setLookAndFeel (&aboutLookAndFeel);
    aboutOkButton.onClick = [this] {
        aboutOverlay.setVisible (false);
        aboutOkButton.setVisible (false);
        linkButton.setVisible (false);
        repaint();
    };
    aboutOverlay.addChildComponent (aboutOkButton);
    aboutOverlay.addChildComponent (linkButton);

    addAndMakeVisible (contentComponent);
    contentComponent.addAndMakeVisible (upperPanel);
    contentComponent.addAndMakeVisible (lowerPanel);
    upperPanel.addAndMakeVisible (sampleKnob);
    upperPanel.addAndMakeVisible (ornamentKnob);
    upperPanel.addAndMakeVisible (sampleLabel);
    upperPanel.addAndMakeVisible (ornamentLabel);
    upperPanel.addAndMakeVisible (trackerGrid);

    setUpKnob (sampleKnob, sampleLabel, "Sample", Param::sample);
    setUpKnob (ornamentKnob, ornamentLabel, "Ornament", Param::ornament);
    sampleLabel.attachToComponent (&sampleKnob, false);
    ornamentLabel.attachToComponent (&ornamentKnob, false);
    sampleKnob.onValueChange = [this] {
        audioProcessor.getBank().currentSample.exchange (static_cast<int> (sampleKnob.getValue()) - 1);
        trackerGrid.repaint();
    };
    ornamentKnob.onValueChange = [this] {
        audioProcessor.getBank().currentOrnament.exchange (static_cast<int> (ornamentKnob.getValue()));
        trackerGrid.repaint();
    };

    lowerPanel.addAndMakeVisible (engineLabel);
    setUpCaption (engineLabel, "Engine emulation");

    lowerPanel.addAndMakeVisible (perfectPitchButton);
    perfectPitchButton.setClickingTogglesState (true);
    perfectPitchButton.setToggleState (true, juce::dontSendNotification);
    perfectPitchButton.setButtonText ("Perfect Pitch");
    perfectPitchButton.onClick = [this] {
        perfectPitchButton.setButtonText (perfectPitchButton.getToggleState() ? "Perfect Pitch" : "Native Pitch");
    };

    lowerPanel.addAndMakeVisible (envShapeKnob);
    lowerPanel.addAndMakeVisible (envShapeLabel);
    setUpKnob (envShapeKnob, envShapeLabel, "E/T", Param::envShape);
    envShapeKnob.onValueChange = [this] {
        updateEnvelopeControls();
        repaint();
    };

    lowerPanel.addAndMakeVisible (commandLabel);
    setUpCaption (commandLabel, "Modulation command:");
    lowerPanel.addAndMakeVisible (commandBox);
    commandBox.addItemList (paramText::commands(), 1);
    commandBox.setSelectedId (1, juce::dontSendNotification);

    lowerPanel.addAndMakeVisible (bandLimitedButton);
    bandLimitedButton.setClickingTogglesState (true);
    bandLimitedButton.setButtonText ("Band-Limited");
    bandLimitedButton.setToggleState (false, juce::dontSendNotification);

    const auto addCommandKnob = [this] (SensitiveSlider& knob, juce::Label& label, const juce::String& caption,
                                        Param parameter) {
        lowerPanel.addChildComponent (knob);
        lowerPanel.addChildComponent (label);
        setUpKnob (knob, label, caption, parameter);
    };
    addCommandKnob (speedKnob, speedLabel, "Speed", Param::cmdSpeed);
    addCommandKnob (stepsKnob, stepsLabel, "Steps", Param::cmdSteps);
    addCommandKnob (soundOnKnob, soundOnLabel, "Sound On", Param::gateOn);
    addCommandKnob (soundOffKnob, soundOffLabel, "Sound Off", Param::gateOff);
    addCommandKnob (sampleStartKnob, sampleStartLabel, "Start Step", Param::smpStartStep);
    addCommandKnob (ornamentStartKnob, ornamentStartLabel, "Start Step", Param::ornStartStep);
    commandBox.onChange = [this] { updateCommandControls(); };

    lowerPanel.addAndMakeVisible (noiseKnob);
    lowerPanel.addAndMakeVisible (noiseLabel);
    setUpKnob (noiseKnob, noiseLabel, "Noise", Param::patternNoise);
    noiseKnob.onValueChange = [this] { repaint(); };

    lowerPanel.addAndMakeVisible (envelopeValueLabel);
    setUpCaption (envelopeValueLabel, "Envelope value");

    lowerPanel.addAndMakeVisible (manualButton);
    manualButton.setClickingTogglesState (true);
    manualButton.setButtonText ("Manual");
    manualButton.setToggleState (false, juce::dontSendNotification);
    manualButton.onClick = [this] {
        updateEnvelopeControls();
        resized();
        repaint();
    };

    lowerPanel.addAndMakeVisible (ratioKnob);
    lowerPanel.addAndMakeVisible (ratioLabel);
    setUpKnob (ratioKnob, ratioLabel, "Ratio", Param::ratioIdx);

    lowerPanel.addAndMakeVisible (valueLabel);
    setUpCaption (valueLabel, "Value");
    lowerPanel.addAndMakeVisible (valueBox);
    valueBox.setRange (rowOf (Param::manualEnvVal).minimum, rowOf (Param::manualEnvVal).maximum);
    valueBox.setValue (0.0, false);

    lowerPanel.addAndMakeVisible (volumeKnob);
    lowerPanel.addAndMakeVisible (volumeLabel);
    setUpKnob (volumeKnob, volumeLabel, "Volume", Param::noteVol);

    updateEnvelopeControls();

    bind (sampleAttachment, sampleKnob, paramId::sample);
    bind (ornamentAttachment, ornamentKnob, paramId::ornament);
    bind (envShapeAttachment, envShapeKnob, paramId::envShape);
    bind (ratioAttachment, ratioKnob, paramId::ratioIdx);
    bind (speedAttachment, speedKnob, paramId::cmdSpeed);
    bind (stepsAttachment, stepsKnob, paramId::cmdSteps);
    bind (soundOnAttachment, soundOnKnob, paramId::gateOn);
    bind (soundOffAttachment, soundOffKnob, paramId::gateOff);
    bind (sampleStartAttachment, sampleStartKnob, paramId::smpStartStep);
    bind (ornamentStartAttachment, ornamentStartKnob, paramId::ornStartStep);
    bind (noiseAttachment, noiseKnob, paramId::patternNoise);
    bind (volumeAttachment, volumeKnob, paramId::noteVol);
    bind (perfectPitchAttachment, perfectPitchButton, paramId::perfectTune);
    bind (manualAttachment, manualButton, paramId::envMode);
    bind (bandLimitedAttachment, bandLimitedButton, paramId::bandLimited);
    bind (commandAttachment, commandBox, paramId::cmdType);

    installValueTexts();

    safeThis = this;
    bindValueBox();

    aboutButton.toFront (false);
    aboutOverlay.toFront (false);
    addAndMakeVisible (cornerResizer);

    nameComponents();

    // Keys belong to the grid (undo, redo) and its name editor; no button or box takes them.
    keyboardFocus::keepKeysFor (trackerGrid, *this);

    startTimer (timerIntervalMs);

    const auto width = juce::jmax (designWidth, audioProcessor.editorWidth);
    setSize (width, juce::roundToInt (width / aspectRatio));
}

BrindleAudioProcessorEditor::~BrindleAudioProcessorEditor()
{
    audioProcessor.getValueTreeState().removeParameterListener (paramId::manualEnvVal, this);
    stopTimer();
    aboutOkButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void BrindleAudioProcessorEditor::setUpKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption,
                                             Param parameter)
{
    const auto& row = rowOf (parameter);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 45, 14);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setRange (row.minimum, row.maximum, 1.0);
    // No notification: a queued one would reach the parameter through the attachment once the
    // message loop runs, overwriting the value the attachment has just shown.
    knob.setValue (row.defaultValue, juce::dontSendNotification);
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
}

void BrindleAudioProcessorEditor::setUpCaption (juce::Label& label, const juce::String& caption)
{
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
}

void BrindleAudioProcessorEditor::installValueTexts()
{
    // The shape and ratio codes as the chip's documentation writes them; the volume as the
    // lower-case hex digit a tracker shows.
    envShapeKnob.textFromValueFunction = [] (double value) {
        return paramText::lookup (paramText::envelopeShapes(), static_cast<int> (value));
    };
    envShapeKnob.valueFromTextFunction = [] (const juce::String& text) {
        return indexOrNumber (paramText::envelopeShapes(), text);
    };

    ratioKnob.textFromValueFunction = [] (double value) {
        return paramText::lookup (paramText::ratios(), static_cast<int> (value));
    };
    ratioKnob.valueFromTextFunction = [] (const juce::String& text) {
        return indexOrNumber (paramText::ratios(), text);
    };

    volumeKnob.textFromValueFunction = [] (double value) {
        return juce::String::toHexString (juce::jlimit (0, 15, static_cast<int> (value)));
    };
    volumeKnob.valueFromTextFunction = [] (const juce::String& text) {
        // getHexValue32 skips characters that are not hex digits.
        return static_cast<double> (juce::jlimit (0, 15, text.getHexValue32()));
    };

    envShapeKnob.updateText();
    ratioKnob.updateText();
    volumeKnob.updateText();
}

void BrindleAudioProcessorEditor::bindValueBox()
{
    auto& state = audioProcessor.getValueTreeState();
    state.addParameterListener (paramId::manualEnvVal, this);

    if (const auto* raw = state.getRawParameterValue (paramId::manualEnvVal))
        valueBox.setValue (static_cast<double> (raw->load()), false);

    valueBox.onValueChange = [this] (double newValue) {
        if (auto* parameter = audioProcessor.getValueTreeState().getParameter (paramId::manualEnvVal))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (newValue)));
    };
}

void BrindleAudioProcessorEditor::nameComponents()
{
    // Component IDs name each control after its member, for finding it from outside (tests,
    // accessibility inspectors).
    const std::pair<juce::Component*, const char*> names[] {
        { &contentComponent, "contentComponent" }, { &upperPanel, "upperPanel" }, { &lowerPanel, "lowerPanel" },
        { &trackerGrid, "trackerGrid" }, { &sampleKnob, "sampleKnob" }, { &ornamentKnob, "ornamentKnob" },
        { &sampleLabel, "sampleLabel" }, { &ornamentLabel, "ornamentLabel" }, { &engineLabel, "engineLabel" },
        { &envelopeValueLabel, "envelopeValueLabel" }, { &perfectPitchButton, "perfectPitchButton" },
        { &manualButton, "manualButton" }, { &envShapeKnob, "envShapeKnob" }, { &ratioKnob, "ratioKnob" },
        { &envShapeLabel, "envShapeLabel" }, { &ratioLabel, "ratioLabel" }, { &valueLabel, "valueLabel" },
        { &valueBox, "valueBox" }, { &commandLabel, "commandLabel" }, { &commandBox, "commandBox" },
        { &bandLimitedButton, "bandLimitedButton" },
        { &speedKnob, "speedKnob" }, { &stepsKnob, "stepsKnob" }, { &soundOnKnob, "soundOnKnob" },
        { &soundOffKnob, "soundOffKnob" }, { &speedLabel, "speedLabel" }, { &stepsLabel, "stepsLabel" },
        { &soundOnLabel, "soundOnLabel" }, { &soundOffLabel, "soundOffLabel" },
        { &sampleStartKnob, "sampleStartKnob" }, { &ornamentStartKnob, "ornamentStartKnob" },
        { &sampleStartLabel, "sampleStartLabel" }, { &ornamentStartLabel, "ornamentStartLabel" },
        { &noiseKnob, "noiseKnob" }, { &volumeKnob, "volumeKnob" }, { &noiseLabel, "noiseLabel" },
        { &volumeLabel, "volumeLabel" }, { &cornerResizer, "cornerResizer" }, { &aboutButton, "aboutButton" },
        { &aboutOverlay, "aboutOverlay" }, { &aboutOkButton, "aboutOkButton" }, { &linkButton, "linkButton" },
    };

    for (const auto& [component, name] : names)
        component->setComponentID (name);
}

void BrindleAudioProcessorEditor::updateEnvelopeControls()
{
    const auto shape = envShapeKnob.getValue();
    const auto manual = manualButton.getToggleState();
    const auto shapeAllowsEnvelope = shape < disabledEnvelopeShape;

    ratioKnob.setVisible (! manual);
    ratioLabel.setVisible (! manual);
    ratioKnob.setEnabled (shapeAllowsEnvelope);
    ratioLabel.setColour (juce::Label::textColourId, ratioKnob.isEnabled() ? juce::Colours::white : dimmedText);

    valueBox.setVisible (manual);
    valueLabel.setVisible (manual);
    valueBox.active = shapeAllowsEnvelope;
    valueBox.repaint();
    valueLabel.setColour (juce::Label::textColourId, valueBox.active ? juce::Colours::white : dimmedText);
}

void BrindleAudioProcessorEditor::updateCommandControls()
{
    const auto id = commandBox.getSelectedId();

    for (auto* component : std::initializer_list<juce::Component*> {
             &speedKnob, &speedLabel, &stepsKnob, &stepsLabel, &soundOnKnob, &soundOnLabel, &soundOffKnob,
             &soundOffLabel, &sampleStartKnob, &sampleStartLabel, &ornamentStartKnob, &ornamentStartLabel })
        component->setVisible (false);

    const auto show = [] (std::initializer_list<juce::Component*> components) {
        for (auto* component : components)
            component->setVisible (true);
    };

    if (id >= 2 && id <= 6)
        show ({ &speedKnob, &speedLabel, &stepsKnob, &stepsLabel });
    else if (id == 7)
        show ({ &soundOnKnob, &soundOnLabel, &soundOffKnob, &soundOffLabel });
    else if (id == 8)
        show ({ &sampleStartKnob, &sampleStartLabel });
    else if (id == 9)
        show ({ &ornamentStartKnob, &ornamentStartLabel });

    resized();
    repaint();
}

bool BrindleAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // A key no control used bubbles up here; the grid knows the undo and redo keys.
    return trackerGrid.keyPressed (key);
}

void BrindleAudioProcessorEditor::pollPlayStep()
{
    const auto step = audioProcessor.currentSampleStep.load();
    if (step != lastPlayStep)
    {
        lastPlayStep = step;
        trackerGrid.repaint();
    }
}

void BrindleAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != paramId::manualEnvVal)
        return;

    // Any thread may get here; the box is only touched on the message thread, and only if
    // the editor still exists by then.
    juce::MessageManager::callAsync ([editor = safeThis, newValue] {
        if (editor != nullptr)
        {
            editor->valueBox.setValue (static_cast<double> (newValue), false);
            editor->valueBox.repaint();
        }
    });
}

juce::Rectangle<float> BrindleAudioProcessorEditor::logoArea (int width, int height)
{
    const auto s = static_cast<float> (width) / static_cast<float> (designWidth);
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const juce::Rectangle<float> lowerRight (controlStripWidth * s - 8.0f, static_cast<float> (upperHeight) * s - 2.0f,
                                             w - controlStripWidth * s + 16.0f, h - static_cast<float> (upperHeight) * s + 2.0f);
    return { lowerRight.getX() + 20.0f, lowerRight.getY() + 20.0f, juce::jmax (0.0f, lowerRight.getWidth() - 40.0f),
             juce::jmax (0.0f, lowerRight.getHeight() - 40.0f) };
}

void BrindleAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto s = static_cast<float> (width) / static_cast<float> (designWidth);

    if (width >= designWidth)
    {
        audioProcessor.editorWidth = width;
        audioProcessor.editorHeight = height;
    }

    contentComponent.setTransform ({});
    contentComponent.setBounds (0, 0, designWidth, designHeight);
    contentComponent.setTransform (juce::AffineTransform::scale (s));

    upperPanel.setBounds (0, 0, designWidth, juce::jmin (upperHeight, contentComponent.getHeight()));
    trackerGrid.setBounds (upperPanel.getLocalBounds().withTrimmedLeft (90).reduced (2));

    const auto knobCentre = [] (double fraction) {
        return static_cast<int> ((upperHeight - 29) * fraction + 27.0);
    };
    sampleKnob.setBounds (juce::Rectangle<int> (80, 80).withCentre ({ 45, knobCentre (0.25) }));
    ornamentKnob.setBounds (juce::Rectangle<int> (80, 80).withCentre ({ 45, knobCentre (0.75) }));

    lowerPanel.setBounds (0, upperHeight, designWidth, designHeight - upperHeight);
    layoutLowerPanel();

    cornerResizer.setBounds (width - resizerSize, height - resizerSize, resizerSize, resizerSize);

    const auto about = logoArea (width, height).expanded (6.0f * s);
    aboutButton.setBounds (roundEven (about.getX()), roundEven (about.getY()),
                           roundEven (juce::jmax (0.0f, about.getWidth())), roundEven (juce::jmax (0.0f, about.getHeight())));

    aboutOverlay.setBounds (0, 0, width, height);
    aboutOverlay.scale = s;
    aboutOverlay.repaint();
    aboutLookAndFeel.scale = s;
    linkButton.scale = s;

    const auto card = AboutOverlay::cardBounds (aboutOverlay.getLocalBounds(), s);
    const auto placeOnCard = [&card, s] (juce::Component& component, float x, float y, float w, float h) {
        component.setBounds (roundEven (card.getX() + x * s), roundEven (card.getY() + y * s), roundEven (w * s),
                             roundEven (h * s));
    };
    placeOnCard (linkButton, 30.0f, 55.0f, 120.0f, 20.0f);
    placeOnCard (aboutOkButton, 65.0f, 78.0f, 50.0f, 20.0f);

    repaint();
}

void BrindleAudioProcessorEditor::layoutLowerPanel()
{
    juce::Array<float> widths { 100.0f, 50.0f, 60.0f, 140.0f };

    visibleCommandControls.clearQuick();
    const std::pair<juce::Slider*, juce::Label*> commandControls[] {
        { &speedKnob, &speedLabel },           { &stepsKnob, &stepsLabel },
        { &soundOnKnob, &soundOnLabel },       { &soundOffKnob, &soundOffLabel },
        { &sampleStartKnob, &sampleStartLabel }, { &ornamentStartKnob, &ornamentStartLabel },
    };
    for (const auto& pair : commandControls)
    {
        if (pair.first->isVisible())
        {
            widths.add (50.0f);
            visibleCommandControls.add (pair);
        }
    }
    widths.add (50.0f);
    widths.add (50.0f);

    float totalWidth = 0.0f;
    for (const auto w : widths)
        totalWidth += w;

    const auto columns = widths.size();
    const auto gap = (controlStripWidth - totalWidth) / static_cast<float> (columns + 1);

    juce::Array<float> centres;
    float before = 0.0f;
    for (int i = 0; i < columns; ++i)
    {
        centres.add (gap * static_cast<float> (i + 1) + before + widths[i] / 2.0f);
        before += widths[i];
    }

    place (engineLabel, centres[0], { -55, 12, 110, 14 });
    place (perfectPitchButton, centres[0], { -50, 28, 100, 20 });
    place (envelopeValueLabel, centres[0], { -55, 54, 110, 14 });
    place (manualButton, centres[0], { -50, 70, 100, 20 });

    place (envShapeLabel, centres[1], { -20, 12, 40, 14 });
    place (envShapeKnob, centres[1], { -25, 30, 50, 65 });

    place (ratioLabel, centres[2], { -20, 12, 40, 14 });
    place (ratioKnob, centres[2], { -25, 30, 50, 65 });
    place (valueLabel, centres[2], { -25, 12, 50, 14 });
    place (valueBox, centres[2], { -30, 28, 60, 65 });

    place (commandLabel, centres[3], { -75, 12, 150, 14 });
    place (commandBox, centres[3], { -70, 28, 140, 22 });
    place (bandLimitedButton, centres[3], { -50, 70, 100, 20 });

    for (int i = 0; i < visibleCommandControls.size(); ++i)
    {
        const auto centre = centres[4 + i];
        place (*visibleCommandControls[i].second, centre, { -35, 12, 70, 14 });
        place (*visibleCommandControls[i].first, centre, { -25, 30, 50, 65 });
    }

    place (noiseLabel, centres[columns - 2], { -20, 12, 40, 14 });
    place (noiseKnob, centres[columns - 2], { -25, 30, 50, 65 });
    place (volumeLabel, centres[columns - 1], { -25, 12, 50, 14 });
    place (volumeKnob, centres[columns - 1], { -25, 30, 50, 65 });
}

void BrindleAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto s = width / static_cast<float> (designWidth);

    g.fillAll (juce::Colour (TallowickLookAndFeel::backgroundColour));

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
    g.drawRoundedRectangle (2.0f, static_cast<float> (upperHeight) * s, controlStripWidth * s - 4.0f,
                            height - static_cast<float> (upperHeight) * s - 2.0f, 6.0f, 1.0f);

    if (logo != nullptr)
        logo->drawWithin (g, logoArea (getWidth(), getHeight()), juce::RectanglePlacement::centred, 1.0f);
}
