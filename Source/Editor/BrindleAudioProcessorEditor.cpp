/*
 * Builds the plug-in window: an upper panel with two instrument knobs and the tracker grid, a
 * lower control strip, the keyboard rows, a logo and an about overlay. The constructor first
 * creates the controls and shows their design values silently. It then attaches each control to
 * its parameter through the parameterControls table, which also drives the value texts and
 * component IDs. Everything is laid out in fixed design pixels inside contentComponent, which is
 * scaled by width / designWidth. The window keeps a fixed aspect ratio and stores its width in the
 * processor, and a size-restore counter is polled to follow a restored size. The command box and
 * the Manual switch decide which knobs are visible, and layoutLowerPanel recomputes the strip's
 * columns from what is visible.
 */
#include "BrindleAudioProcessorEditor.h"

#include "BinaryData.h"
#include "ProcessorGridModel.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Processor/Parameters.h"
#include "Widgets/KeyboardFocus.h"

#include <cmath>
#include <utility>

namespace
{
// Interval of the polling timer: 40 ms gives 25 ticks a second.
constexpr int timerIntervalMs = 40;
// Side of the square corner resizer in window pixels, placed at the bottom-right in resized().
constexpr int resizerSize = 20;
// Envelope shape values from this one up disable the ratio knob and the manual value box (see
// updateEnvelopeControls).
constexpr int disabledEnvelopeShape = 4;
// Caption colour for a control that is disabled or inactive.
const juce::Colour dimmedText = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x4c));

// The plug-in state brings a restored size within these limits and opens older states at the
// design size.
using Editor = BrindleAudioProcessorEditor;
static_assert (pluginState::WindowSize {} == pluginState::WindowSize { Editor::designWidth, Editor::designHeight });
static_assert (pluginState::minimumWindowSize == pluginState::WindowSize { Editor::designWidth, Editor::designHeight });
static_assert (pluginState::maximumWindowSize == pluginState::WindowSize { Editor::maximumWidth, Editor::maximumHeight });

// Rounds to the nearest integer, halves to even (the default floating-point rounding mode).
int roundEven (float value)
{
    return static_cast<int> (std::nearbyint (value));
}

// A case-insensitive match of one of the texts gives its index; anything else is read as a number.
double indexOrNumber (const juce::StringArray& texts, const juce::String& text)
{
    // The text is trimmed before matching, so " on " with surrounding spaces still finds a listed
    // "On"; a non-matching text such as "3" falls through to 3.0.
    const auto index = texts.indexOf (text.trim(), true);
    return index >= 0 ? static_cast<double> (index) : text.getDoubleValue();
}

// One row of the lower-panel placement table.
struct Placement
{
    // xOffset is added to a column centre; y, width and height are absolute design pixels inside
    // the lower panel.
    int xOffset;
    int y;
    int width;
    int height;
};

void place (juce::Component& component, float centre, Placement placement)
{
    // The centre plus offset is truncated toward zero, not rounded, so a centre of 112.7 with
    // offset -25 puts the left edge at 87.
    component.setBounds (static_cast<int> (centre + static_cast<float> (placement.xOffset)), placement.y,
                         placement.width, placement.height);
}
} // namespace

BrindleAudioProcessorEditor::BrindleAudioProcessorEditor (BrindleAudioProcessor& processorToControl)
    : AudioProcessorEditor (processorToControl),
      audioProcessor (processorToControl),
      trackerGrid (gridModelOf (processorToControl)),
      cornerResizer (this, getConstrainer())
{
    setUpWindow();
    setUpAboutPanel();
    setUpUpperPanel();
    setUpLowerPanel();

    // Design values first, without notification; the attachments then show the parameters'.
    showDesignValues();
    updateEnvelopeControls();
    bindParameters();
    // After bindParameters: a JUCE slider attachment installs the parameter's own text functions,
    // and these replace them for listed and hexadecimal values.
    installValueTexts();

    // Runs after every other child is added, so the overlay and resizer end up in front of them.
    stackOverlays();
    nameComponents();

    // Keys belong to the grid (undo, redo) and its name editor; no button or box takes them.
    // After every child exists: it reaches only the components in the tree by now.
    keyboardFocus::keepKeysFor (trackerGrid, *this);

    startTimer (timerIntervalMs);
    // Read before sizing, so pollRestoredSize reacts only to restores after this point;
    // openAtRememberedSize already covers the current width.
    seenSizeRestores = audioProcessor.editorSizeRestores.load();
    openAtRememberedSize();
}

BrindleAudioProcessorEditor::~BrindleAudioProcessorEditor()
{
    // The timer stops first so no poll runs while members are being destroyed.
    stopTimer();
    aboutOkButton.setLookAndFeel (nullptr);
    // Both look-and-feel pointers are cleared so no component still refers to a look-and-feel
    // member when it is destroyed.
    setLookAndFeel (nullptr);
}

// One row per controlled parameter: its ID, the control and the control's component ID. The table
// is rebuilt on each call and walked by showDesignValues, bindParameters, installValueTexts and
// nameComponents.
std::array<BrindleAudioProcessorEditor::ParameterControl, numParameters> BrindleAudioProcessorEditor::parameterControls()
{
    // clang-format off
    return { {
        { Param::sample,       sampleKnob,         "sampleKnob" },
        { Param::ornament,     ornamentKnob,       "ornamentKnob" },
        { Param::perfectTune,  perfectPitchButton, "perfectPitchButton" },
        { Param::envShape,     envShapeKnob,       "envShapeKnob" },
        { Param::envMode,      manualButton,       "manualButton" },
        { Param::manualEnvVal, valueBox,           "valueBox" },
        { Param::ratioIdx,     ratioKnob,          "ratioKnob" },
        { Param::cmdType,      commandBox,         "commandBox" },
        { Param::cmdSpeed,     speedKnob,          "speedKnob" },
        { Param::cmdSteps,     stepsKnob,          "stepsKnob" },
        { Param::gateOn,       soundOnKnob,        "soundOnKnob" },
        { Param::gateOff,      soundOffKnob,       "soundOffKnob" },
        { Param::smpStartStep, sampleStartKnob,    "sampleStartKnob" },
        { Param::ornStartStep, ornamentStartKnob,  "ornamentStartKnob" },
        { Param::patternNoise, noiseKnob,          "noiseKnob" },
        { Param::noteVol,      volumeKnob,         "volumeKnob" },
        { Param::bandLimited,  bandLimitedButton,  "bandLimitedButton" },
        { Param::pitchBendRange, bendRangeBox,     "bendRangeBox" },
        { Param::velocityOn,   velocityButton,     "velocityButton" },
        { Param::chordMode,    chordBox,           "chordBox" },
        { Param::chordSpeed,   chordSpeedBar,      "chordSpeedBar" },
        { Param::tickRate,     hostTempoButton,    "hostTempoButton" },
        { Param::vibratoDepth, vibratoDepthBar,    "vibratoDepthBar" },
        { Param::vibratoSpeed, vibratoSpeedBar,    "vibratoSpeedBar" },
    } };
    // clang-format on
}

void BrindleAudioProcessorEditor::setUpWindow()
{
    setLookAndFeel (&editorLookAndFeel);
    setOpaque (true);
    // The window's drawing is cached as an image and repainted only when something marks it dirty.
    setBufferedToImage (true);

    // The limits go straight to the constrainer: setResizeLimits would already lay the
    // window out at its minimum size and so overwrite the remembered width.
    setResizable (true, false);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    getConstrainer()->setSizeLimits (designWidth, designHeight, maximumWidth, maximumHeight);

    // createFromImageData can return null for data it cannot parse; paint draws the logo only when
    // it exists.
    logo = juce::Drawable::createFromImageData (BinaryData::brindle_device_logo_svg,
                                                static_cast<size_t> (BinaryData::brindle_device_logo_svgSize));
}

void BrindleAudioProcessorEditor::setUpAboutPanel()
{
    addAndMakeVisible (aboutButton);
    // A see-through button over the logo area opens the about panel.
    aboutButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    aboutButton.onClick = [this] {
        aboutOverlay.setVisible (true);
        aboutOkButton.setVisible (true);
        linkButton.setVisible (true);
        repaint();
    };

    // The overlay starts hidden; the about button's click shows it together with its two buttons.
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
    // Both buttons live on the overlay, are hidden with it and are positioned in card coordinates
    // in resized().
    aboutOverlay.addChildComponent (aboutOkButton);
    aboutOverlay.addChildComponent (linkButton);
}

void BrindleAudioProcessorEditor::setUpUpperPanel()
{
    addAndMakeVisible (contentComponent);
    contentComponent.addAndMakeVisible (upperPanel);
    contentComponent.addAndMakeVisible (lowerPanel);
    upperPanel.addAndMakeVisible (sampleKnob);
    upperPanel.addAndMakeVisible (ornamentKnob);
    upperPanel.addAndMakeVisible (sampleLabel);
    upperPanel.addAndMakeVisible (ornamentLabel);
    upperPanel.addAndMakeVisible (trackerGrid);

    // The grid's menu opens inside the window, scaled with it (see TrackerGrid::setMenuParent).
    trackerGrid.setMenuParent (&contentComponent);

    setUpKnob (sampleKnob, sampleLabel, "Sample");
    setUpKnob (ornamentKnob, ornamentLabel, "Ornament");
    // With false the label sits above the knob and follows it when the knob moves.
    sampleLabel.attachToComponent (&sampleKnob, false);
    ornamentLabel.attachToComponent (&ornamentKnob, false);

    // The instrument knobs also choose what the grid shows and edits: the bank's selection
    // follows their parameters (SelectionFollower); the grid only has to show it.
    sampleKnob.onValueChange = [this] { trackerGrid.repaint(); };
    ornamentKnob.onValueChange = [this] { trackerGrid.repaint(); };
}

void BrindleAudioProcessorEditor::setUpLowerPanel()
{
    setUpEngineColumn();
    setUpEnvelopeColumns();
    setUpCommandColumns();
    setUpGlobalColumns();
    setUpKeyboardRow();
}

void BrindleAudioProcessorEditor::setUpEngineColumn()
{
    lowerPanel.addAndMakeVisible (engineLabel);
    setUpCaption (engineLabel, "Engine emulation");

    lowerPanel.addAndMakeVisible (perfectPitchButton);
    perfectPitchButton.setClickingTogglesState (true);
    // The button's caption names the current pitch mode, so it is refreshed on each toggle.
    perfectPitchButton.onClick = [this] { updatePitchCaption(); };

    lowerPanel.addAndMakeVisible (envelopeValueLabel);
    setUpCaption (envelopeValueLabel, "Envelope value");

    lowerPanel.addAndMakeVisible (manualButton);
    manualButton.setClickingTogglesState (true);
    manualButton.setButtonText ("Manual");
    // The Manual switch swaps the ratio knob and the value box in one column, so the strip is laid
    // out again.
    manualButton.onClick = [this] {
        updateEnvelopeControls();
        resized();
        repaint();
    };
}

void BrindleAudioProcessorEditor::setUpEnvelopeColumns()
{
    lowerPanel.addAndMakeVisible (envShapeKnob);
    lowerPanel.addAndMakeVisible (envShapeLabel);
    setUpKnob (envShapeKnob, envShapeLabel, "E/T");
    envShapeKnob.onValueChange = [this] {
        updateEnvelopeControls();
        repaint();
    };

    // The ratio knob and the manual value box share a column; the Manual switch picks one.
    lowerPanel.addAndMakeVisible (ratioKnob);
    lowerPanel.addAndMakeVisible (ratioLabel);
    setUpKnob (ratioKnob, ratioLabel, "Ratio");

    lowerPanel.addAndMakeVisible (valueLabel);
    setUpCaption (valueLabel, "Value");
    lowerPanel.addAndMakeVisible (valueBox);
}

void BrindleAudioProcessorEditor::setUpCommandColumns()
{
    lowerPanel.addAndMakeVisible (commandLabel);
    setUpCaption (commandLabel, "Modulation command:");
    lowerPanel.addAndMakeVisible (commandBox);
    // Item IDs start at 1, so an item's ID is its index plus one; showDesignValues selects by
    // index.
    commandBox.addItemList (paramText::textsOf (Param::cmdType), 1);
    // A new command changes which command knobs are visible and so the column count.
    commandBox.onChange = [this] { updateCommandControls(); };

    lowerPanel.addAndMakeVisible (bandLimitedButton);
    bandLimitedButton.setClickingTogglesState (true);
    bandLimitedButton.setButtonText ("Band-Limited");

    // A command's own knobs take columns of their own while it is selected.
    const auto addCommandKnob = [this] (SensitiveSlider& knob, juce::Label& label, const juce::String& caption) {
        // Added hidden; updateCommandControls shows only the ones the selected command uses.
        lowerPanel.addChildComponent (knob);
        lowerPanel.addChildComponent (label);
        setUpKnob (knob, label, caption);
    };
    addCommandKnob (speedKnob, speedLabel, "Speed");
    addCommandKnob (stepsKnob, stepsLabel, "Steps");
    addCommandKnob (soundOnKnob, soundOnLabel, "Sound On");
    addCommandKnob (soundOffKnob, soundOffLabel, "Sound Off");
    addCommandKnob (sampleStartKnob, sampleStartLabel, "Start Step");
    addCommandKnob (ornamentStartKnob, ornamentStartLabel, "Start Step");
}

void BrindleAudioProcessorEditor::setUpGlobalColumns()
{
    lowerPanel.addAndMakeVisible (noiseKnob);
    lowerPanel.addAndMakeVisible (noiseLabel);
    setUpKnob (noiseKnob, noiseLabel, "Noise");
    noiseKnob.onValueChange = [this] { repaint(); };

    lowerPanel.addAndMakeVisible (volumeKnob);
    lowerPanel.addAndMakeVisible (volumeLabel);
    setUpKnob (volumeKnob, volumeLabel, "Volume");
}

void BrindleAudioProcessorEditor::setUpKeyboardRow()
{
    lowerPanel.addAndMakeVisible (bendRangeLabel);
    setUpCaption (bendRangeLabel, "Bend");
    bendRangeLabel.setJustificationType (juce::Justification::centredRight);

    lowerPanel.addAndMakeVisible (bendRangeBox);
    bendRangeBox.addItemList (paramText::textsOf (Param::pitchBendRange), 1);

    lowerPanel.addAndMakeVisible (velocityButton);
    velocityButton.setClickingTogglesState (true);
    velocityButton.setButtonText ("Velocity");

    lowerPanel.addAndMakeVisible (chordLabel);
    setUpCaption (chordLabel, "Chord");
    chordLabel.setJustificationType (juce::Justification::centredRight);

    lowerPanel.addAndMakeVisible (chordBox);
    chordBox.addItemList (paramText::textsOf (Param::chordMode), 1);

    lowerPanel.addAndMakeVisible (vibratoLabel);
    setUpCaption (vibratoLabel, "Vibrato");
    vibratoLabel.setJustificationType (juce::Justification::centredRight);

    // Bars that show their value inside: a unit says which of a row's numbers is which.
    for (auto [bar, unit] : { std::pair<juce::Slider*, const char*> { &chordSpeedBar, " t" },
                              { &vibratoDepthBar, " ct" }, { &vibratoSpeedBar, " t" } })
    {
        lowerPanel.addAndMakeVisible (*bar);
        bar->setSliderStyle (juce::Slider::LinearBar);
        // With a zero-sized text box, the linear bar shows its value inside itself, followed by
        // the suffix.
        bar->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
        bar->setTextValueSuffix (unit);
    }

    lowerPanel.addAndMakeVisible (hostTempoButton);
    hostTempoButton.setClickingTogglesState (true);
    // The switch's caption is the second tick-rate text, the one its on state stands for.
    hostTempoButton.setButtonText (paramTexts::tickRates[1]);
}

void BrindleAudioProcessorEditor::showDesignValues()
{
    // Every control shows its parameter's range and default. No notification: a queued one
    // would reach the parameter through the attachment once the message loop runs, overwriting
    // the value the attachment has just shown.
    for (const auto& entry : parameterControls())
    {
        auto& control = entry.control;
        const auto& row = rowOf (entry.parameter);

        // The kind of control picks how to show the default; a control of another kind stops here
        // in debug builds.
        if (auto* knob = dynamic_cast<juce::Slider*> (&control))
        {
            // A step of 1.0 keeps every knob on whole values.
            knob->setRange (row.minimum, row.maximum, 1.0);
            knob->setValue (row.defaultValue, juce::dontSendNotification);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (&control))
        {
            button->setToggleState (row.defaultValue != 0, juce::dontSendNotification);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        {
            // The box selects by index from the minimum: a row with minimum 0 and default 2
            // selects the third item, ID 3.
            box->setSelectedItemIndex (row.defaultValue - row.minimum, juce::dontSendNotification);
        }
        else if (auto* drag = dynamic_cast<ValueDragBox*> (&control))
        {
            drag->setRange (row.minimum, row.maximum);
            drag->setValue (row.defaultValue, false);
        }
        else
        {
            jassertfalse; // a kind of control nothing here knows how to bind
        }
    }

    updatePitchCaption();
}

void BrindleAudioProcessorEditor::bindParameters()
{
    auto& state = audioProcessor.getValueTreeState();

    for (const auto& entry : parameterControls())
    {
        auto& control = entry.control;
        const auto* id = rowOf (entry.parameter).id;

        // Each attachment lives in its vector for the editor's lifetime and keeps its control and
        // parameter in step in both directions.
        if (auto* knob = dynamic_cast<juce::Slider*> (&control))
            knobAttachments.push_back (std::make_unique<SliderAttachment> (state, id, *knob));
        else if (auto* button = dynamic_cast<juce::Button*> (&control))
            switchAttachments.push_back (std::make_unique<ButtonAttachment> (state, id, *button));
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
            listAttachments.push_back (std::make_unique<ComboBoxAttachment> (state, id, *box));
        else if (&control == &valueBox)
            bindValueBox();
        else
            jassertfalse;
    }
}

void BrindleAudioProcessorEditor::installValueTexts()
{
    // The knobs of coded values show the table's texts (the shape and ratio codes as the chip's
    // documentation writes them); a hexadecimal value shows as the lower-case digit a tracker shows.
    for (const auto& entry : parameterControls())
    {
        // Only knobs get texts; boxes and switches show their own captions.
        auto* knob = dynamic_cast<juce::Slider*> (&entry.control);
        if (knob == nullptr)
            continue;

        const auto& row = rowOf (entry.parameter);
        if (row.text == ValueText::listed)
        {
            const auto texts = paramText::textsOf (entry.parameter);
            knob->textFromValueFunction = [texts] (double value) {
                // The value is truncated to an index into the table's texts.
                return paramText::lookup (texts, static_cast<int> (value));
            };
            knob->valueFromTextFunction = [texts] (const juce::String& text) { return indexOrNumber (texts, text); };
        }
        else if (row.text == ValueText::hexDigit)
        {
            const auto minimum = row.minimum, maximum = row.maximum;
            knob->textFromValueFunction = [minimum, maximum] (double value) {
                // Clamped first, so with range 0 to 15 a value 10 shows "a" and 20 shows "f".
                return juce::String::toHexString (juce::jlimit (minimum, maximum, static_cast<int> (value)));
            };
            knob->valueFromTextFunction = [minimum, maximum] (const juce::String& text) {
                // getHexValue32 skips characters that are not hex digits.
                return static_cast<double> (juce::jlimit (minimum, maximum, text.getHexValue32()));
            };
        }
        else
        {
            continue;
        }

        // Redraws the knob's current value with the new text function.
        knob->updateText();
    }
}

void BrindleAudioProcessorEditor::bindValueBox()
{
    auto* parameter = audioProcessor.getValueTreeState().getParameter (idOf (Param::manualEnvVal));
    // Without the parameter the box stays unbound and keeps its design value.
    if (parameter == nullptr)
        return;

    // Called on the message thread, whichever thread changed the parameter.
    valueBoxAttachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float newValue) {
        // false means no notification, so a parameter change does not bounce back as a new edit.
        valueBox.setValue (static_cast<double> (newValue), false);
        valueBox.repaint();
    });
    // Pushes the parameter's current value into the box once, straight away.
    valueBoxAttachment->sendInitialUpdate();

    valueBox.onValueChange = [this] (double newValue) {
        // Each change from the box reaches the parameter inside the host gesture the box opened.
        valueBoxAttachment->setValueAsPartOfGesture (static_cast<float> (newValue));
    };
    // A drag or a typed value is one gesture for the host, as a knob's is.
    valueBox.onGestureStart = [this] { valueBoxAttachment->beginGesture(); };
    valueBox.onGestureEnd = [this] { valueBoxAttachment->endGesture(); };
}

void BrindleAudioProcessorEditor::stackOverlays()
{
    // The about panel covers every control; only the resizer lies above it.
    aboutButton.toFront (false);
    aboutOverlay.toFront (false);
    addAndMakeVisible (cornerResizer);
}

void BrindleAudioProcessorEditor::nameComponents()
{
    // Component IDs name each control after its member, for finding it from outside (tests,
    // accessibility inspectors); the parameters' controls are named in parameterControls().
    for (const auto& entry : parameterControls())
        entry.control.setComponentID (entry.componentID);

    // Every component not in parameterControls that gets a component ID, each paired with its
    // member name.
    const std::pair<juce::Component*, const char*> names[] {
        { &contentComponent, "contentComponent" }, { &upperPanel, "upperPanel" }, { &lowerPanel, "lowerPanel" },
        { &trackerGrid, "trackerGrid" }, { &sampleLabel, "sampleLabel" }, { &ornamentLabel, "ornamentLabel" },
        { &engineLabel, "engineLabel" }, { &envelopeValueLabel, "envelopeValueLabel" },
        { &envShapeLabel, "envShapeLabel" }, { &ratioLabel, "ratioLabel" }, { &valueLabel, "valueLabel" },
        { &commandLabel, "commandLabel" }, { &speedLabel, "speedLabel" }, { &stepsLabel, "stepsLabel" },
        { &soundOnLabel, "soundOnLabel" }, { &soundOffLabel, "soundOffLabel" },
        { &sampleStartLabel, "sampleStartLabel" }, { &ornamentStartLabel, "ornamentStartLabel" },
        { &noiseLabel, "noiseLabel" }, { &volumeLabel, "volumeLabel" }, { &bendRangeLabel, "bendRangeLabel" },
        { &chordLabel, "chordLabel" }, { &vibratoLabel, "vibratoLabel" }, { &cornerResizer, "cornerResizer" },
        { &aboutButton, "aboutButton" }, { &aboutOverlay, "aboutOverlay" }, { &aboutOkButton, "aboutOkButton" },
        { &linkButton, "linkButton" },
    };

    for (const auto& [component, name] : names)
        component->setComponentID (name);
}

void BrindleAudioProcessorEditor::openAtRememberedSize()
{
    // A stored width outside the limits is clamped, so a zero width opens at designWidth; the
    // height follows from the aspect ratio.
    const auto width = juce::jlimit (designWidth, maximumWidth, audioProcessor.editorWidth.load());
    setSize (width, juce::roundToInt (width / aspectRatio));
}

void BrindleAudioProcessorEditor::pollRestoredSize()
{
    // The processor bumps this counter on each restored size, so a difference means the stored
    // width has changed since the last look.
    if (const auto restores = audioProcessor.editorSizeRestores.load(); restores != seenSizeRestores)
    {
        seenSizeRestores = restores;
        openAtRememberedSize();
    }
}

void BrindleAudioProcessorEditor::setUpKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Text box of 45 by 14 design pixels below the knob, with its outline made invisible.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 45, 14);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setUpCaption (label, caption);
}

void BrindleAudioProcessorEditor::setUpCaption (juce::Label& label, const juce::String& caption)
{
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
}

void BrindleAudioProcessorEditor::updatePitchCaption()
{
    // The switch names the pitch it plays, in the table's words.
    perfectPitchButton.setButtonText (paramText::lookup (paramText::textsOf (Param::perfectTune),
                                                         perfectPitchButton.getToggleState() ? 1 : 0));
}

void BrindleAudioProcessorEditor::updateEnvelopeControls()
{
    const auto shape = envShapeKnob.getValue();
    const auto manual = manualButton.getToggleState();
    // Shapes below disabledEnvelopeShape leave the ratio knob and the value box usable.
    const auto shapeAllowsEnvelope = shape < disabledEnvelopeShape;

    ratioKnob.setVisible (! manual);
    ratioLabel.setVisible (! manual);
    ratioKnob.setEnabled (shapeAllowsEnvelope);
    // The caption reads the knob's enabled state, so it dims exactly when the knob does.
    ratioLabel.setColour (juce::Label::textColourId, ratioKnob.isEnabled() ? juce::Colours::white : dimmedText);

    valueBox.setVisible (manual);
    valueLabel.setVisible (manual);
    // The box stays enabled and visible but shows itself as inactive through this flag.
    valueBox.active = shapeAllowsEnvelope;
    valueBox.repaint();
    valueLabel.setColour (juce::Label::textColourId, valueBox.active ? juce::Colours::white : dimmedText);
}

void BrindleAudioProcessorEditor::updateCommandControls()
{
    // All command controls are hidden first, so switching from one command to another never leaves
    // the old knobs showing.
    for (auto* component : std::initializer_list<juce::Component*> {
             &speedKnob, &speedLabel, &stepsKnob, &stepsLabel, &soundOnKnob, &soundOnLabel, &soundOffKnob,
             &soundOffLabel, &sampleStartKnob, &sampleStartLabel, &ornamentStartKnob, &ornamentStartLabel })
        component->setVisible (false);

    const auto show = [] (std::initializer_list<juce::Component*> components) {
        for (auto* component : components)
            component->setVisible (true);
    };

    // The five slide commands share speed and steps, the gate has its own two knobs, each
    // start-step command has one, and none shows nothing.
    switch (commandFrom (commandBox.getSelectedItemIndex()))
    {
        case Command::toneDown:
        case Command::toneUp:
        case Command::tonePortamento:
        case Command::envelopeDown:
        case Command::envelopeUp:
            show ({ &speedKnob, &speedLabel, &stepsKnob, &stepsLabel });
            break;
        case Command::gate:
            show ({ &soundOnKnob, &soundOnLabel, &soundOffKnob, &soundOffLabel });
            break;
        case Command::sampleStartStep:
            show ({ &sampleStartKnob, &sampleStartLabel });
            break;
        case Command::ornamentStartStep:
            show ({ &ornamentStartKnob, &ornamentStartLabel });
            break;
        case Command::none:
            break;
    }

    // The column count depends on what is now visible, so the strip is laid out again.
    resized();
    repaint();
}

// Returns whether the grid used the key, so an unused key keeps travelling up.
bool BrindleAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // A key no control used bubbles up here; the grid knows the undo and redo keys.
    return trackerGrid.keyPressed (key);
}

void BrindleAudioProcessorEditor::pollPlayStep()
{
    const auto step = audioProcessor.currentSampleStep.load();
    // The grid is repainted only when the playing step has changed since the last poll.
    if (step != lastPlayStep)
    {
        lastPlayStep = step;
        trackerGrid.repaint();
    }
}

juce::Rectangle<float> BrindleAudioProcessorEditor::logoArea (int width, int height)
{
    const auto s = static_cast<float> (width) / static_cast<float> (designWidth);
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    // Below the keyboard rows, which take the top of the corner, with room for the about
    // button's margin (6 design pixels) in between at every scale.
    const auto top = static_cast<float> (upperHeight + keyboardRowsBottom + 6) * s - 20.0f;
    const juce::Rectangle<float> lowerRight (controlStripWidth * s - 8.0f, top, w - controlStripWidth * s + 16.0f, h - top);
    // Inset 20 window pixels on each side; a window too small for the inset gives zero width or
    // height rather than a negative one.
    return { lowerRight.getX() + 20.0f, lowerRight.getY() + 20.0f, juce::jmax (0.0f, lowerRight.getWidth() - 40.0f),
             juce::jmax (0.0f, lowerRight.getHeight() - 40.0f) };
}

void BrindleAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto s = static_cast<float> (width) / static_cast<float> (designWidth);

    // A size below the design width is laid out but not stored in the processor.
    if (width >= designWidth)
    {
        audioProcessor.editorWidth = width;
        audioProcessor.editorHeight = height;
    }

    // The transform is cleared before setBounds, so the bounds are in unscaled design pixels; the
    // scale then maps the whole design area onto the window.
    contentComponent.setTransform ({});
    contentComponent.setBounds (0, 0, designWidth, designHeight);
    contentComponent.setTransform (juce::AffineTransform::scale (s));

    upperPanel.setBounds (0, 0, designWidth, juce::jmin (upperHeight, contentComponent.getHeight()));
    // The grid fills the upper panel right of the 90-pixel knob column, inset by 2 pixels.
    trackerGrid.setBounds (upperPanel.getLocalBounds().withTrimmedLeft (90).reduced (2));

    const auto knobCentre = [] (double fraction) {
        // Fraction 0 gives y 27 and fraction 1 gives upperHeight - 2, so the two knobs sit at a
        // quarter and three quarters of that span.
        return static_cast<int> ((upperHeight - 29) * fraction + 27.0);
    };
    sampleKnob.setBounds (juce::Rectangle<int> (80, 80).withCentre ({ 45, knobCentre (0.25) }));
    ornamentKnob.setBounds (juce::Rectangle<int> (80, 80).withCentre ({ 45, knobCentre (0.75) }));

    lowerPanel.setBounds (0, upperHeight, designWidth, designHeight - upperHeight);
    layoutLowerPanel();
    layoutKeyboardRow();

    cornerResizer.setBounds (width - resizerSize, height - resizerSize, resizerSize, resizerSize);

    // The about button covers the logo area plus a margin of 6 design pixels, in window pixels.
    const auto about = logoArea (width, height).expanded (6.0f * s);
    aboutButton.setBounds (roundEven (about.getX()), roundEven (about.getY()),
                           roundEven (juce::jmax (0.0f, about.getWidth())), roundEven (juce::jmax (0.0f, about.getHeight())));

    aboutOverlay.setBounds (0, 0, width, height);
    // The overlay and its buttons draw at the window's scale, since they are children of the
    // editor and not of the scaled content.
    aboutOverlay.scale = s;
    aboutOverlay.repaint();
    aboutLookAndFeel.scale = s;
    linkButton.scale = s;

    const auto card = AboutOverlay::cardBounds (aboutOverlay.getLocalBounds(), s);
    // x, y, w and h are card-relative design pixels, scaled and rounded into window pixels.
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
    // Four fixed columns: engine, envelope shape, the shared ratio and value column, and the
    // command box.
    juce::Array<float> widths { 100.0f, 50.0f, 60.0f, 140.0f };

    visibleCommandControls.clearQuick();
    const std::pair<juce::Slider*, juce::Label*> commandControls[] {
        { &speedKnob, &speedLabel },           { &stepsKnob, &stepsLabel },
        { &soundOnKnob, &soundOnLabel },       { &soundOffKnob, &soundOffLabel },
        { &sampleStartKnob, &sampleStartLabel }, { &ornamentStartKnob, &ornamentStartLabel },
    };
    for (const auto& pair : commandControls)
    {
        // A visible command knob adds a 50-pixel column in table order and is remembered for
        // placing below.
        if (pair.first->isVisible())
        {
            widths.add (50.0f);
            visibleCommandControls.add (pair);
        }
    }
    // The last two columns, always present, hold noise and volume.
    widths.add (50.0f);
    widths.add (50.0f);

    float totalWidth = 0.0f;
    for (const auto w : widths)
        totalWidth += w;

    const auto columns = widths.size();
    // Space left over is shared evenly between the columns and the two outer edges: with six
    // columns totalling 400, each of the 7 gaps is (controlStripWidth - 400) / 7.
    const auto gap = (controlStripWidth - totalWidth) / static_cast<float> (columns + 1);

    juce::Array<float> centres;
    float before = 0.0f;
    for (int i = 0; i < columns; ++i)
    {
        // Column i's centre is i + 1 gaps plus all earlier widths plus half its own: column 1 is 2
        // * gap + 100 + 25.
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
        // Command columns start after the four fixed ones; hidden command knobs keep their old
        // bounds and are not placed.
        const auto centre = centres[4 + i];
        place (*visibleCommandControls[i].second, centre, { -35, 12, 70, 14 });
        place (*visibleCommandControls[i].first, centre, { -25, 30, 50, 65 });
    }

    // Counting from the end keeps noise and volume last whatever number of command columns is
    // showing.
    place (noiseLabel, centres[columns - 2], { -20, 12, 40, 14 });
    place (noiseKnob, centres[columns - 2], { -25, 30, 50, 65 });
    place (volumeLabel, centres[columns - 1], { -25, 12, 50, 14 });
    place (volumeKnob, centres[columns - 1], { -25, 30, 50, 65 });
}

void BrindleAudioProcessorEditor::layoutKeyboardRow()
{
    // Right of the control strip, across the top of the logo's corner.
    const auto left = static_cast<int> (std::ceil (controlStripWidth)) + 12;
    bendRangeLabel.setBounds (left, keyboardRowTop, 36, keyboardRowHeight);
    bendRangeBox.setBounds (left + 38, keyboardRowTop, 66, keyboardRowHeight);
    velocityButton.setBounds (left + 110, keyboardRowTop, 68, keyboardRowHeight);

    // Two lower rows, the chord's and the vibrato's with the tick's switch, in the same columns.
    const auto chordTop = keyboardRowTop + keyboardRowHeight + 2;
    chordLabel.setBounds (left, chordTop, 36, lowerRowHeight);
    chordBox.setBounds (left + 38, chordTop, 66, lowerRowHeight);
    chordSpeedBar.setBounds (left + 110, chordTop, 68, lowerRowHeight);

    const auto vibratoTop = chordTop + lowerRowHeight + 2;
    vibratoLabel.setBounds (left, vibratoTop, 36, lowerRowHeight);
    // The vibrato row splits the box column in two: 34 pixels, a 2-pixel gap, then 30 pixels end
    // at left + 104, where the boxes above end.
    vibratoDepthBar.setBounds (left + 38, vibratoTop, 34, lowerRowHeight);
    vibratoSpeedBar.setBounds (left + 74, vibratoTop, 30, lowerRowHeight);
    hostTempoButton.setBounds (left + 110, vibratoTop, 68, lowerRowHeight);
}

void BrindleAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto s = width / static_cast<float> (designWidth);

    // paint works in window pixels, so every design measure is multiplied by s here.
    g.fillAll (juce::Colour (TallowickLookAndFeel::backgroundColour));

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
    // Outlines the control strip from the bottom of the upper panel down to 2 pixels above the
    // window's bottom edge.
    g.drawRoundedRectangle (2.0f, static_cast<float> (upperHeight) * s, controlStripWidth * s - 4.0f,
                            height - static_cast<float> (upperHeight) * s - 2.0f, 6.0f, 1.0f);

    if (logo != nullptr)
        logo->drawWithin (g, logoArea (getWidth(), getHeight()), juce::RectanglePlacement::centred, 1.0f);
}
