#pragma once

#include "Engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Texts shown for the parameters whose values are codes rather than numbers.
namespace paramText
{
// The listed texts of a parameter of the table ("8", "A", ... for the envelope shape).
juce::StringArray textsOf (Param parameter);

// The text at `index`, the index clamped into the list first.
juce::String lookup (const juce::StringArray& texts, int index);

// One upper-case hexadecimal digit for 0..15 (clamped).
juce::String volumeDigit (int value);
} // namespace paramText

// How the integer parameters present themselves to hosts. Stepped: a VST3 host gets a step count
// of (maximum - minimum) and lists every value text. Continuous: chosen under LV2, where the
// framework's export wrote the scale points of a stepped parameter as normalised values beside
// plain port values; the LV2 wrapper describes its ports from the parameter table instead, so
// the choice no longer reaches an LV2 host.
enum class IntegerSteps
{
    stepped,
    continuous
};

// The parameters of the table, in its order.
juce::AudioProcessorValueTreeState::ParameterLayout createBrindleParameterLayout (IntegerSteps steps = IntegerSteps::stepped);

// The stepping that suits the plug-in format a processor is created for.
IntegerSteps integerStepsFor (juce::AudioProcessor::WrapperType wrapperType);
