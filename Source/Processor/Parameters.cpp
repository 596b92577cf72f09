#include "Parameters.h"

namespace paramText
{
const juce::StringArray& envelopeShapes()
{
    static const juce::StringArray texts { "8", "A", "C", "E", "F" };
    return texts;
}

const juce::StringArray& ratios()
{
    static const juce::StringArray texts { "1:1", "3:4", "1:2", "1:4", "3:1", "5:2", "2:1", "3:2" };
    return texts;
}

const juce::StringArray& commands()
{
    static const juce::StringArray texts { "No command", "Tone down", "Tone up", "Tone portamento",
                                           "Envelope down", "Envelope up", "Gate",
                                           "Sample start step", "Ornament start step" };
    return texts;
}

juce::String lookup (const juce::StringArray& texts, int index)
{
    return texts[juce::jlimit (0, texts.size() - 1, index)];
}

juce::String volumeDigit (int value)
{
    return juce::String::toHexString (juce::jlimit (0, 15, value)).toUpperCase();
}
} // namespace paramText

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// A host that offers typing may send one of the texts back: accept it in any letter case,
// or a plain number.
int indexFromText (const juce::StringArray& texts, const juce::String& text)
{
    const auto index = texts.indexOf (text.trim(), true);
    return index >= 0 ? index : text.getIntValue();
}

// JUCE's integer parameter calls itself continuous, so the VST3 wrapper gives hosts no step
// count; this one says what it is.
class SteppedIntParameter final : public juce::AudioParameterInt
{
public:
    SteppedIntParameter (const juce::ParameterID& id, const juce::String& parameterName, int minimum, int maximum,
                         int defaultPlainValue, const juce::AudioParameterIntAttributes& attributes, bool stepped)
        : AudioParameterInt (id, parameterName, minimum, maximum, defaultPlainValue, attributes),
          discrete (stepped)
    {
    }

    bool isDiscrete() const override { return discrete; }

private:
    const bool discrete;
};

class LayoutBuilder
{
public:
    explicit LayoutBuilder (IntegerSteps integerSteps) : stepped (integerSteps == IntegerSteps::stepped) {}

    void addInt (const char* id, const char* name, int minimum, int maximum, int defaultValue, int versionHint,
                 std::function<juce::String (int, int)> toText = nullptr,
                 std::function<int (const juce::String&)> fromText = nullptr)
    {
        layout.add (std::make_unique<SteppedIntParameter> (juce::ParameterID { id, versionHint }, name, minimum,
                                                           maximum, defaultValue,
                                                           juce::AudioParameterIntAttributes()
                                                               .withStringFromValueFunction (std::move (toText))
                                                               .withValueFromStringFunction (std::move (fromText)),
                                                           stepped));
    }

    void addCodedInt (const char* id, const char* name, const juce::StringArray& texts, int defaultValue,
                      int versionHint)
    {
        addInt (id, name, 0, texts.size() - 1, defaultValue, versionHint,
                [&texts] (int value, int) { return paramText::lookup (texts, value); },
                [&texts] (const juce::String& text) { return indexFromText (texts, text); });
    }

    template <typename Parameter>
    void add (std::unique_ptr<Parameter> parameter)
    {
        layout.add (std::move (parameter));
    }

    Layout layout;

private:
    const bool stepped;
};
} // namespace

IntegerSteps integerStepsFor (juce::AudioProcessor::WrapperType wrapperType)
{
    return wrapperType == juce::AudioProcessor::wrapperType_LV2 ? IntegerSteps::continuous : IntegerSteps::stepped;
}

juce::AudioProcessorValueTreeState::ParameterLayout createBrindleParameterLayout (IntegerSteps steps)
{
    LayoutBuilder layout (steps);

    layout.addInt (paramId::sample, "Active Sample", 1, 16, 1, 0);
    layout.addInt (paramId::ornament, "Active Ornament", 0, 16, 0, 0);
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { paramId::perfectTune, 0 }, "Native/Perfect Pitch", true,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction ([] (bool on, int) { return juce::String (on ? "Perfect Pitch" : "Native Pitch"); })
            .withValueFromStringFunction ([] (const juce::String& text) {
                const auto trimmed = text.trim();
                if (trimmed.equalsIgnoreCase ("Perfect Pitch")) return true;
                if (trimmed.equalsIgnoreCase ("Native Pitch"))  return false;
                return trimmed.getIntValue() != 0;
            })));
    layout.addCodedInt (paramId::envShape, "Envelope/Tone", paramText::envelopeShapes(), 4, 1);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { paramId::envMode, 0 },
                                                            "Manual Envelope Toggle", false));
    layout.addInt (paramId::manualEnvVal, "Manual Envelope Value", 0, 65535, 0, 0);
    layout.addCodedInt (paramId::ratioIdx, "Ratio", paramText::ratios(), 0, 1);
    layout.addCodedInt (paramId::cmdType, "Command", paramText::commands(), 0, 1);
    layout.addInt (paramId::cmdSpeed, "Command Speed", 0, 15, 0, 0);
    layout.addInt (paramId::cmdSteps, "Command Steps", 0, 255, 0, 0);
    layout.addInt (paramId::gateOn, "Gate Sound On", 0, 15, 0, 0);
    layout.addInt (paramId::gateOff, "Gate Sound Off", 0, 15, 0, 0);
    layout.addInt (paramId::smpStartStep, "Sample Start Step", 0, 63, 0, 0);
    layout.addInt (paramId::ornStartStep, "Ornament Start Step", 0, 63, 0, 0);
    layout.addInt (paramId::patternNoise, "Global Noise", 0, 31, 0, 0);
    layout.addInt (paramId::noteVol, "Global Volume", 0, 15, 15, 1,
                   [] (int value, int) { return paramText::volumeDigit (value); },
                   [] (const juce::String& text) { return juce::jlimit (0, 15, text.trim().getHexValue32()); });

    return std::move (layout.layout);
}
