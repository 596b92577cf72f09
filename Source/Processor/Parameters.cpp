/*
 * Builds the processor's parameter layout from parameterTable, one parameter per row. Each row
 * becomes either a bool switch or a stepped integer. Rows marked listed or hexDigit get text
 * functions, so hosts can show and parse named values or single hex digits. The paramText helpers
 * hold the text lookups that these functions and other code share.
 */
#include "Parameters.h"

namespace paramText
{
juce::StringArray textsOf (Param parameter)
{
    const auto& row = rowOf (parameter);
    return { row.texts, row.numTexts };
}

juce::String lookup (const juce::StringArray& texts, int index)
{
    // An out-of-range value shows its nearest text: on a list of four, -3 gives the first and 9
    // the last.
    return texts[juce::jlimit (0, texts.size() - 1, index)];
}

juce::String volumeDigit (int value)
{
    // Clamped to one hex digit: 10 shows as A, 15 as F, and 20 also as F.
    return juce::String::toHexString (juce::jlimit (0, 15, value)).toUpperCase();
}
} // namespace paramText

namespace
{
// A host that offers typing may send one of the texts back: accept it in any letter case,
// or a plain number.
int indexFromText (const juce::StringArray& texts, const juce::String& text)
{
    // Passing true makes indexOf ignore case, so typed text matching a listed one in any case
    // gives its position.
    const auto index = texts.indexOf (text.trim(), true);
    // Text that matches no listed text is read as a number, and text with no number gives 0.
    return index >= 0 ? index : text.getIntValue();
}

// JUCE's integer parameter calls itself continuous, so the VST3 wrapper gives hosts no step
// count; this one says what it is.
class SteppedIntParameter final : public juce::AudioParameterInt
{
public:
    SteppedIntParameter (const ParameterRow& row, const juce::AudioParameterIntAttributes& attributes)
        : AudioParameterInt (juce::ParameterID { row.id, row.versionHint }, row.name, row.minimum, row.maximum,
                             row.defaultValue, attributes)
    {
    }

    // Returning true here is what makes the wrapper report a step count to hosts.
    bool isDiscrete() const override { return true; }
};

std::unique_ptr<juce::RangedAudioParameter> makeSwitch (const ParameterRow& row)
{
    auto attributes = juce::AudioParameterBoolAttributes();

    if (row.text == ValueText::listed)
    {
        const auto texts = paramText::textsOf (row.index);
        // A switch's two texts are indexed by its state: off shows texts[0] and on shows texts[1].
        attributes = attributes.withStringFromValueFunction ([texts] (bool on, int) { return texts[on ? 1 : 0]; })
                         .withValueFromStringFunction ([texts] (const juce::String& text) {
                             // Any listed text but the first, or any nonzero number, turns the
                             // switch on. Unknown text with no number reads as 0, which is off.
                             return indexFromText (texts, text.trim()) != 0;
                         });
    }

    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { row.id, row.versionHint }, row.name,
                                                       row.defaultValue != 0, attributes);
}

std::unique_ptr<juce::RangedAudioParameter> makeInteger (const ParameterRow& row)
{
    auto attributes = juce::AudioParameterIntAttributes();

    if (row.text == ValueText::listed)
    {
        // Listed integers count from 0, so a value is its text's index.
        const auto texts = paramText::textsOf (row.index);
        attributes = attributes
                         .withStringFromValueFunction ([texts] (int value, int) { return paramText::lookup (texts, value); })
                         .withValueFromStringFunction ([texts] (const juce::String& text) { return indexFromText (texts, text); });
    }
    else if (row.text == ValueText::hexDigit)
    {
        // The bounds are copied so that the lambda below does not keep a reference to the row.
        const auto minimum = row.minimum, maximum = row.maximum;
        attributes = attributes
                         .withStringFromValueFunction ([] (int value, int) { return paramText::volumeDigit (value); })
                         .withValueFromStringFunction ([minimum, maximum] (const juce::String& text) {
                             // Typed text is read as hex and clamped to the row's range, so F
                             // gives 15 and FF gives the maximum.
                             return juce::jlimit (minimum, maximum, text.trim().getHexValue32());
                         });
    }

    return std::make_unique<SteppedIntParameter> (row, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createBrindleParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : parameterTable)
        layout.add (row.isSwitch ? makeSwitch (row) : makeInteger (row));

    return layout;
}
