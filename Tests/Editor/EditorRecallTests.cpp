// Opening, laying out, resizing and closing the window must never change what the project
// plays: the controls take their values from the parameters, and only a user's gesture writes
// a parameter or a bank value. These tests open the window on recalled values and run the
// message loop, which delivers every asynchronous notification the window may have queued.

#include "Processor/Parameters.h"
#include "Support/EditorTestSupport.h"
#include "Support/HostContract.h"
#include "Widgets/ValueDragBox.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using editorTest::OpenEditor;
using editorTest::pumpMessages;

namespace
{
// The kind selects which widget type `mismatch` looks up and what it compares.
enum class Control
{
    knob,
    toggle,
    combo,
    valueBox
};

// One parameter, the control that shows it, and the texts the control must show for three
// values of the host contract: its recall value (away from the default) and both ends of its range.
struct Row
{
    // The parameter id as the host contract names it.
    const char* parameter;
    // The component name that `open.get` looks up in the window.
    const char* control;
    Control kind;
    // These texts are empty for the value box, because `mismatch` compares only its number.
    const char* nonDefaultText;
    const char* minimumText;
    const char* maximumText;

    // Pairs a plain value from the contract with the text expected for it. `valueIn` builds these.
    struct Value
    {
        float plain;
        const char* text;
    };
};

// clang-format off
const std::vector<Row> rows {
    { idOf (Param::sample),       "sampleKnob",         Control::knob,     "7",            "1",            "16" },
    { idOf (Param::ornament),     "ornamentKnob",       Control::knob,     "3",            "0",            "16" },
    { idOf (Param::perfectTune),  "perfectPitchButton", Control::toggle,   "Native Pitch", "Native Pitch", "Perfect Pitch" },
    { idOf (Param::envShape),     "envShapeKnob",       Control::knob,     "C",            "8",            "F" },
    { idOf (Param::envMode),      "manualButton",       Control::toggle,   "Manual",       "Manual",       "Manual" },
    { idOf (Param::manualEnvVal), "valueBox",           Control::valueBox, "",             "",             "" },
    { idOf (Param::ratioIdx),     "ratioKnob",          Control::knob,     "5:2",          "1:1",          "3:2" },
    { idOf (Param::cmdType),      "commandBox",         Control::combo,    "Gate",         "No command",   "Ornament start step" },
    { idOf (Param::cmdSpeed),     "speedKnob",          Control::knob,     "9",            "0",            "15" },
    { idOf (Param::cmdSteps),     "stepsKnob",          Control::knob,     "77",           "0",            "255" },
    { idOf (Param::gateOn),       "soundOnKnob",        Control::knob,     "3",            "0",            "15" },
    { idOf (Param::gateOff),      "soundOffKnob",       Control::knob,     "4",            "0",            "15" },
    { idOf (Param::smpStartStep), "sampleStartKnob",    Control::knob,     "10",           "0",            "63" },
    { idOf (Param::ornStartStep), "ornamentStartKnob",  Control::knob,     "20",           "0",            "63" },
    { idOf (Param::patternNoise), "noiseKnob",          Control::knob,     "13",           "0",            "31" },
    { idOf (Param::noteVol),      "volumeKnob",         Control::knob,     "6",            "0",            "f" },
    { idOf (Param::bandLimited),  "bandLimitedButton",  Control::toggle,   "Band-Limited", "Band-Limited", "Band-Limited" },
    { idOf (Param::pitchBendRange), "bendRangeBox",     Control::combo,    "7 st",         "0 st",         "24 st" },
    { idOf (Param::velocityOn),   "velocityButton",     Control::toggle,   "Velocity",     "Velocity",     "Velocity" },
    { idOf (Param::chordMode),    "chordBox",           Control::combo,    "Up-Down",      "Off",          "As Played" },
    { idOf (Param::chordSpeed),   "chordSpeedBar",      Control::knob,     "3 t",          "1 t",          "16 t" },
    { idOf (Param::tickRate),     "hostTempoButton",    Control::toggle,   "Host Tempo",   "Host Tempo",   "Host Tempo" },
    { idOf (Param::vibratoDepth), "vibratoDepthBar",    Control::knob,     "40 ct",        "0 ct",         "100 ct" },
    { idOf (Param::vibratoSpeed), "vibratoSpeedBar",    Control::knob,     "12 t",         "2 t",          "64 t" },
};
// clang-format on

enum class Column
{
    // Uses the contract's recall value rather than the default.
    nonDefault,
    minimum,
    maximum
};

// Throws instead of returning null, so a row whose id is not in the contract stops the test with
// its id named.
const hostContract::Parameter& contractOf (const Row& row)
{
    if (const auto* parameter = hostContract::find (row.parameter))
        return *parameter;
    throw std::runtime_error (juce::String ("no parameter " + juce::String (row.parameter) + " in the host contract").toStdString());
}

Row::Value valueIn (const Row& row, Column column)
{
    const auto& parameter = contractOf (row);
    switch (column)
    {
        case Column::nonDefault: return { static_cast<float> (parameter.recallValue), row.nonDefaultText };
        case Column::minimum:    return { static_cast<float> (parameter.minimum), row.minimumText };
        case Column::maximum:    return { static_cast<float> (parameter.maximum), row.maximumText };
    }
    // Reached only for a `Column` outside its three enumerators.
    return { static_cast<float> (parameter.recallValue), row.nonDefaultText };
}

const char* columnName (Column column)
{
    switch (column)
    {
        case Column::nonDefault: return "non-default";
        case Column::minimum:    return "minimum";
        case Column::maximum:    return "maximum";
    }
    // Like the fallback in `valueIn`, this is reached only for a value outside the three
    // enumerators.
    return "";
}

// Converts the plain value into the 0..1 range through the parameter's own range, then notifies
// the host, as host automation does.
void setPlain (BrindleAudioProcessor& processor, const char* id, float plain)
{
    auto& parameter = *processor.getValueTreeState().getParameter (id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

// The raw value is the plain value, not the normalised one, so it compares directly with the
// contract's numbers.
float plainValue (BrindleAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

// Keyed by parameter id, so comparing two whole maps reports which parameter differs.
std::map<juce::String, float> allPlainValues (BrindleAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (const auto& row : rows)
        values[row.parameter] = plainValue (processor, row.parameter);
    return values;
}

juce::MemoryBlock savedState (BrindleAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// A processor whose parameters hold one column of the table, recalled as a host does
// it (through the state) or set one by one before the window opens.
std::unique_ptr<BrindleAudioProcessor> processorWith (Column column, bool throughState)
{
    // Parameters are always set on this processor first. The state path then copies them into a
    // fresh processor only through `getStateInformation` and `setStateInformation`.
    auto configured = std::make_unique<BrindleAudioProcessor>();
    for (const auto& row : rows)
        setPlain (*configured, row.parameter, valueIn (row, column).plain);

    if (! throughState)
        return configured;

    auto recalled = std::make_unique<BrindleAudioProcessor>();
    const auto state = savedState (*configured);
    recalled->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return recalled;
}

// Records every value change and gesture that any parameter reports while it lives: a window
// that writes back an unchanged value still tells the host (and may record automation).
class ParameterActivity : private juce::AudioProcessorParameter::Listener
{
public:
    // Listens to every parameter of the processor, not only the table's rows, so a write to any of
    // them is recorded.
    explicit ParameterActivity (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    // Must run before the processor dies. In the test, `activity` is declared after `open`, so it
    // is destroyed first.
    ~ParameterActivity() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // Stays empty only if no parameter reported anything while the listener lived.
    juce::StringArray events;

private:
    // Every notification is recorded, even one that carries an unchanged value.
    void parameterValueChanged (int index, float) override { events.add ("value of #" + juce::String (index)); }
    void parameterGestureChanged (int index, bool) override { events.add ("gesture on #" + juce::String (index)); }

    juce::AudioProcessor& processor;
};

// Takes the slider's first Label child as its text box. The fallback text never matches an
// expected text, so a missing box fails the check.
juce::String knobText (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return "<no text box>";
}

// Checks that the control of `row` shows `value`; returns a description of what it shows
// instead, or an empty string.
juce::String mismatch (OpenEditor& open, const Row& row, const Row::Value& value)
{
    const juce::String expectedText (value.text);

    switch (row.kind)
    {
        case Control::knob:
        {
            auto& knob = open.get<juce::Slider> (row.control);
            // Both checks are exact: the knob's value must equal the plain value, and its box must
            // show the table's text.
            if (knob.getValue() != static_cast<double> (value.plain) || knobText (knob) != expectedText)
                return "knob shows " + juce::String (knob.getValue()) + " '" + knobText (knob) + "'";
            return {};
        }
        case Control::toggle:
        {
            auto& button = open.get<juce::TextButton> (row.control);
            // The button counts as on only when the plain value is exactly 1. For example, the
            // minimum 0 expects off.
            if (button.getToggleState() != (value.plain == 1.0f) || button.getButtonText() != expectedText)
                return "button shows " + juce::String (button.getToggleState() ? "on" : "off") + " '"
                       + button.getButtonText() + "'";
            return {};
        }
        case Control::combo:
        {
            auto& box = open.get<juce::ComboBox> (row.control);
            // Combo item ids start at 1. For example, plain 0 for `cmdType` expects item 1, "No
            // command".
            if (box.getSelectedId() != static_cast<int> (value.plain) + 1 || box.getText() != expectedText)
                return "box shows item " + juce::String (box.getSelectedId()) + " '" + box.getText() + "'";
            return {};
        }
        case Control::valueBox:
        {
            auto& box = open.get<ValueDragBox> (row.control);
            if (box.getValue() != static_cast<double> (value.plain))
                return "value box shows " + juce::String (box.getValue());
            return {};
        }
    }
    // Not reached for the four kinds in the enum.
    return "unknown control";
}
} // namespace

// Each parameter hosts list has its control in the window, and only one.
TEST (EditorRecall, EveryParameterOfTheContractHasOneControl)
{
    // Every contract parameter must match exactly one row. Equal sizes then leave no row that
    // lacks a contract parameter.
    for (const auto& parameter : hostContract::parameters())
    {
        const auto controls = std::count_if (rows.begin(), rows.end(), [&parameter] (const Row& row) {
            return juce::String (row.parameter) == parameter.id;
        });
        EXPECT_EQ (controls, 1) << parameter.id;
    }
    EXPECT_EQ (rows.size(), hostContract::parameters().size());
}

TEST (EditorRecall, OpeningResizingAndClosingTheWindowChangesNothing)
{
    // Three columns times two recall paths gives six fresh processors and windows.
    for (const auto column : { Column::nonDefault, Column::minimum, Column::maximum })
    {
        for (const auto throughState : { true, false })
        {
            const auto context = juce::String (columnName (column)) + (throughState ? ", recalled state" : ", set parameters");
            OpenEditor open (processorWith (column, throughState));
            // Closing before attaching the listener lets the reopen that follows, and everything
            // after it, be recorded.
            open.close();
            auto& processor = *open.processor;
            ParameterActivity activity (processor);
            open.reopen();
            // Taken right after reopening, before the message loop delivers anything the window
            // queued.
            const auto stateBefore = savedState (processor);

            // Stops at the first parameter that was not recalled, since the checks on the window
            // would mean nothing after that.
            for (const auto& row : rows)
                ASSERT_EQ (plainValue (processor, row.parameter), valueIn (row, column).plain)
                    << context << ": " << row.parameter << " did not arrive before the window opened";

            // Delivers the asynchronous notifications that opening the window queued.
            pumpMessages (100);
            for (const auto& row : rows)
                EXPECT_EQ (mismatch (open, row, valueIn (row, column)), "") << context << ": " << row.parameter;

            // Resizes to 1.5 times the base size (850 × 1.5 = 1275, 334 × 1.5 = 501) and then
            // back, with layout messages delivered after each step.
            open.editor->setSize (1275, 501);
            pumpMessages (100);
            open.editor->setSize (850, 334);
            pumpMessages (100);
            open.reopen();
            pumpMessages (100);
            for (const auto& row : rows)
                EXPECT_EQ (mismatch (open, row, valueIn (row, column)), "") << context << " (reopened): " << row.parameter;
            open.close();
            pumpMessages (100);

            // The parameters, the saved state and the recorded activity must all be exactly as
            // they were before the window opened.
            for (const auto& row : rows)
                EXPECT_EQ (plainValue (processor, row.parameter), valueIn (row, column).plain)
                    << context << ": the window changed " << row.parameter;
            EXPECT_TRUE (savedState (processor) == stateBefore) << context << ": the saved state changed";
            EXPECT_EQ (activity.events.joinIntoString (", "), "") << context << ": the window wrote parameters";
        }
    }
}

// Moves each row in turn to its maximum and then its minimum. After each move, the row's control
// must show the value and no other parameter may have changed.
TEST (EditorRecall, HostAutomationMovesOnlyItsControl)
{
    // Starts from the recalled non-default values, with the window's initial notifications already
    // delivered.
    OpenEditor open (processorWith (Column::nonDefault, true));
    pumpMessages (100);

    for (const auto column : { Column::maximum, Column::minimum })
    {
        for (const auto& row : rows)
        {
            // The snapshot is taken before every move, so it includes the values that earlier rows
            // were moved to.
            auto expected = allPlainValues (*open.processor);
            const auto value = valueIn (row, column);
            expected[row.parameter] = value.plain;

            setPlain (*open.processor, row.parameter, value.plain);
            // Delivers the asynchronous update that the automation posted to the window.
            pumpMessages (60);

            EXPECT_EQ (mismatch (open, row, value), "") << columnName (column) << ": " << row.parameter;
            EXPECT_EQ (allPlainValues (*open.processor), expected)
                << columnName (column) << ": automating " << row.parameter << " changed another parameter";
        }
    }
}
