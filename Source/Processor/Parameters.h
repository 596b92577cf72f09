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

// The parameters of the table, in its order.
juce::AudioProcessorValueTreeState::ParameterLayout createBrindleParameterLayout();

