/*
 * Tests that the plugin editor's widgets and the processor's parameters stay bound both ways. Each
 * test opens an editor through OpenEditor, then drives it from the host side with automate or from
 * the widget side with typed text or mouse events. It then checks visibility, captions,
 * enablement, raw parameter values or repaint requests. Some tests set a parameter on a fresh
 * processor before handing it to OpenEditor, so they check the editor's initial state rather than
 * its response to a change.
 */
#include "Editor/BrindleAudioProcessorEditor.h"
#include "Processor/Parameters.h"
#include "Support/EditorTestSupport.h"
#include "Widgets/ValueDragBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using editorTest::OpenEditor;
using editorTest::pumpMessages;

namespace
{
// Types into a knob's text box and commits, as a user does.
void typeIntoKnob (juce::Slider& knob, const juce::String& text)
{
    // Keeps the last Label child of the slider as its text box. ASSERT_NE returns from this void
    // helper when no label is found, so the case's later check then fails on the unchanged value.
    juce::Label* textBox = nullptr;
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;
    ASSERT_NE (textBox, nullptr);

    // showEditor creates the text editor that the next line fetches. hideEditor(false) keeps the
    // typed text instead of discarding it, and that commit is what makes the slider convert the
    // text into a value.
    textBox->showEditor();
    auto* editor = textBox->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    textBox->hideEditor (false);
}

// Counts every change of one parameter, from whichever side it comes.
class ChangeCounter : private juce::AudioProcessorParameter::Listener
{
public:
    // Registers in the constructor and deregisters in the destructor, so a counter must not
    // outlive its parameter.
    explicit ChangeCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ChangeCounter() override { parameter.removeListener (this); }

    // Atomic because value callbacks can run on whichever thread changed the parameter, such as
    // the host thread in the echo test.
    std::atomic<int> changes { 0 };

private:
    // Only value changes are counted; gesture begin and end are ignored.
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
};
} // namespace

TEST (EditorBindings, CommandSelectionShowsItsKnobs)
{
    OpenEditor open;

    struct Case
    {
        int commandIndex;
        std::vector<const char*> shown;
    };
    // Each knob ID has a matching label ID formed by replacing "Knob" with "Label", e.g.
    // "speedKnob" becomes "speedLabel".
    const std::vector<const char*> allKnobs { "speedKnob", "stepsKnob", "soundOnKnob", "soundOffKnob",
                                              "sampleStartKnob", "ornamentStartKnob" };

    // The final case returns to index 0 after knobs were shown, to check they all hide again.
    // Indices 1 and 5 share the same knobs.
    for (const auto& c : { Case { 0, {} }, Case { 1, { "speedKnob", "stepsKnob" } },
                           Case { 5, { "speedKnob", "stepsKnob" } }, Case { 6, { "soundOnKnob", "soundOffKnob" } },
                           Case { 7, { "sampleStartKnob" } }, Case { 8, { "ornamentStartKnob" } }, Case { 0, {} } })
    {
        open.automate (idOf (Param::cmdType), static_cast<float> (c.commandIndex));
        // The combo box IDs run one above the command index, e.g. command 6 selects ID 7.
        EXPECT_EQ (open.get<juce::ComboBox> ("commandBox").getSelectedId(), c.commandIndex + 1);

        for (const auto* knobID : allKnobs)
        {
            // A knob should be visible only when its case lists it, e.g. command 7 shows only
            // sampleStartKnob and hides the other five.
            const auto expected = std::find (c.shown.begin(), c.shown.end(), knobID) != c.shown.end();
            const auto labelID = juce::String (knobID).replace ("Knob", "Label");
            EXPECT_EQ (open.get<juce::Slider> (knobID).isVisible(), expected) << c.commandIndex << " " << knobID;
            EXPECT_EQ (open.get<juce::Label> (labelID).isVisible(), expected) << c.commandIndex << " " << labelID;
        }
    }
}

TEST (EditorBindings, PitchButtonCaptionFollowsTheHost)
{
    OpenEditor open;
    auto& button = open.get<juce::TextButton> ("perfectPitchButton");
    EXPECT_EQ (button.getButtonText(), "Perfect Pitch");

    open.automate (idOf (Param::perfectTune), 0.0f);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "Native Pitch");

    open.automate (idOf (Param::perfectTune), 1.0f);
    EXPECT_EQ (button.getButtonText(), "Perfect Pitch");
}

TEST (EditorBindings, EditorOpenedOnNativePitchShowsItsCaption)
{
    // The parameter changes before any editor exists, so the caption must come from the state read
    // when the editor opens, not from a change callback.
    auto processor = std::make_unique<BrindleAudioProcessor>();
    auto& p = *processor->getValueTreeState().getParameter (idOf (Param::perfectTune));
    p.setValueNotifyingHost (0.0f);

    OpenEditor open (std::move (processor));
    EXPECT_EQ (open.get<juce::TextButton> ("perfectPitchButton").getButtonText(), "Native Pitch");
}

TEST (EditorBindings, EnvelopeShapeFDisablesRatioAndValue)
{
    OpenEditor open;
    auto& ratioKnob = open.get<juce::Slider> ("ratioKnob");
    auto& ratioLabel = open.get<juce::Label> ("ratioLabel");
    auto& valueBox = open.get<ValueDragBox> ("valueBox");
    auto& valueLabel = open.get<juce::Label> ("valueLabel");
    // The expected label alpha is 0x4c when its control is disabled and 0xff when it is enabled.
    const auto labelAlpha = [] (juce::Label& label) { return label.findColour (juce::Label::textColourId).getAlpha(); };

    // The default shape is "F" (index 4).
    EXPECT_FALSE (ratioKnob.isEnabled());
    EXPECT_EQ (labelAlpha (ratioLabel), 0x4c);

    open.automate (idOf (Param::envShape), 2.0f);
    EXPECT_TRUE (ratioKnob.isEnabled());
    EXPECT_EQ (labelAlpha (ratioLabel), 0xff);
    EXPECT_TRUE (ratioKnob.isVisible());
    EXPECT_FALSE (valueBox.isVisible());

    // Mode 1 swaps the ratio knob and its label for the value box and its label.
    open.automate (idOf (Param::envMode), 1.0f);
    EXPECT_FALSE (ratioKnob.isVisible());
    EXPECT_FALSE (ratioLabel.isVisible());
    EXPECT_TRUE (valueBox.isVisible());
    EXPECT_TRUE (valueLabel.isVisible());
    EXPECT_TRUE (valueBox.active);
    EXPECT_EQ (labelAlpha (valueLabel), 0xff);

    // Returning to shape F leaves the box visible but inactive and dims its label.
    open.automate (idOf (Param::envShape), 4.0f);
    EXPECT_FALSE (valueBox.active);
    EXPECT_EQ (labelAlpha (valueLabel), 0x4c);
}

TEST (EditorBindings, HostChangesOfTheManualValueReachTheBoxWithoutAnEcho)
{
    OpenEditor open;
    auto& valueBox = open.get<ValueDragBox> ("valueBox");
    // Attached before the host write, so that write is counted too.
    ChangeCounter counter (open.parameter (idOf (Param::manualEnvVal)));

    // Automation arrives on another thread; the box follows once the message loop has run.
    std::thread host ([&open] { open.automate (idOf (Param::manualEnvVal), 1234.0f); });
    // After join the parameter is already written, yet the box still reads 0. Its update waits for
    // the message loop, which pumpMessages then runs.
    host.join();
    EXPECT_EQ (valueBox.getValue(), 0.0);
    pumpMessages (50);

    EXPECT_EQ (valueBox.getValue(), 1234.0);
    // Exactly one change means the box took the new value without writing it back to the
    // parameter.
    EXPECT_EQ (counter.changes.load(), 1);
    EXPECT_FLOAT_EQ (open.rawValue (idOf (Param::manualEnvVal)), 1234.0f);
}

TEST (EditorBindings, DraggingTheValueBoxWritesTheParameter)
{
    OpenEditor open;
    open.automate (idOf (Param::envShape), 0.0f);
    open.automate (idOf (Param::envMode), 1.0f);
    auto& valueBox = open.get<ValueDragBox> ("valueBox");

    // The drag moves 20 pixels upward, from y 40 to y 20, and the test expects this to set the raw
    // value to 66.
    valueBox.mouseDown (editorTest::mouseEvent (valueBox, { 30.0f, 40.0f }));
    valueBox.mouseDrag (editorTest::mouseEvent (valueBox, { 30.0f, 20.0f }));

    EXPECT_FLOAT_EQ (open.rawValue (idOf (Param::manualEnvVal)), 66.0f);
}

TEST (EditorBindings, EditorOpensWithTheManualValueOfTheParameter)
{
    auto processor = std::make_unique<BrindleAudioProcessor>();
    auto& p = *processor->getValueTreeState().getParameter (idOf (Param::manualEnvVal));
    // setValueNotifyingHost takes a normalised value, so the raw 4321 is converted first.
    p.setValueNotifyingHost (p.convertTo0to1 (4321.0f));

    OpenEditor open (std::move (processor));
    EXPECT_EQ (open.get<ValueDragBox> ("valueBox").getValue(), 4321.0);
}

TEST (EditorBindings, TypedTextsBecomeParameterValues)
{
    OpenEditor open;

    struct Case
    {
        const char* knob;
        const char* parameter;
        const char* typed;
        float expected;
    };
    // Expected values are raw parameter values, e.g. "c" on the shape knob gives 2, "9" on the
    // ratio knob gives 7, and "ff" on the volume knob gives 15. The cases run in order on one
    // editor.
    for (const auto& c : { Case { "envShapeKnob", idOf (Param::envShape), "c", 2.0f },
                           Case { "envShapeKnob", idOf (Param::envShape), "F", 4.0f },
                           Case { "envShapeKnob", idOf (Param::envShape), "1", 1.0f },
                           Case { "ratioKnob", idOf (Param::ratioIdx), "5:2", 5.0f },
                           Case { "ratioKnob", idOf (Param::ratioIdx), "9", 7.0f },
                           Case { "volumeKnob", idOf (Param::noteVol), "A", 10.0f },
                           Case { "volumeKnob", idOf (Param::noteVol), "ff", 15.0f },
                           Case { "volumeKnob", idOf (Param::noteVol), "x3", 3.0f } })
    {
        typeIntoKnob (open.get<juce::Slider> (c.knob), c.typed);
        EXPECT_FLOAT_EQ (open.rawValue (c.parameter), c.expected) << c.knob << " '" << c.typed << "'";
    }
}

TEST (EditorBindings, KnobsShowTheirOwnValueTexts)
{
    OpenEditor open;
    open.automate (idOf (Param::envShape), 1.0f);
    open.automate (idOf (Param::ratioIdx), 6.0f);
    open.automate (idOf (Param::noteVol), 11.0f);

    // Each knob formats values with its own text conversion, e.g. ratio 6 shows "2:1" and volume
    // 11 shows "b".
    EXPECT_EQ (open.get<juce::Slider> ("envShapeKnob").getTextFromValue (1.0), "A");
    EXPECT_EQ (open.get<juce::Slider> ("ratioKnob").getTextFromValue (6.0), "2:1");
    EXPECT_EQ (open.get<juce::Slider> ("volumeKnob").getTextFromValue (11.0), "b");
}

TEST (EditorBindings, InstrumentKnobsSelectTheEditedInstrument)
{
    OpenEditor open;
    auto& bank = open.processor->getBank();

    // The sample parameter and the bank's selection differ by one here, while the ornament value
    // passes through unchanged.
    open.automate (idOf (Param::sample), 5.0f);
    open.automate (idOf (Param::ornament), 16.0f);
    EXPECT_EQ (bank.selectedSample(), 4);
    EXPECT_EQ (bank.selectedOrnament(), 16);
}

TEST (EditorBindings, GridRepaintsOnlyWhenThePlayPositionMoves)
{
    OpenEditor open;
    auto& grid = open.get<juce::Component> ("trackerGrid");
    // The recorder counts the repaint requests that reach the grid through its cached image.
    auto* recorder = new editorTest::RepaintRecorder();
    grid.setCachedComponentImage (recorder); // the grid owns it from here

    // The timer's ticks, stepped by hand.
    auto& editor = dynamic_cast<BrindleAudioProcessorEditor&> (*open.editor);
    // Cleared because opening the editor may already have requested repaints.
    recorder->requests = 0;
    editor.pollPlayStep();
    editor.pollPlayStep();
    EXPECT_EQ (recorder->requests, 0) << "repainted while no note sounds";

    // Moves the play step that pollPlayStep reads, so the next poll sees a change.
    open.processor->currentSampleStep.store (5);
    editor.pollPlayStep();
    EXPECT_GT (recorder->requests, 0);

    // A second clear isolates the polls after the step has settled at 5.
    recorder->requests = 0;
    editor.pollPlayStep();
    editor.pollPlayStep();
    EXPECT_EQ (recorder->requests, 0) << "repainted while the step stayed the same";
}
