#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The plug-in's parameters by ID with their plain ranges, so that a value given on the command line
// ("cmdType=3") can be checked and turned into the normalised value a host sends.
namespace plainParameters
{
struct Range
{
    const char* id;
    int minimum;
    int maximum;
};

// nullopt for an ID the plug-in does not have.
std::optional<Range> find (const juce::String& id);

float toNormalised (const Range& range, double plainValue) noexcept;

// The parameter of a hosted or directly linked processor with this ID. Through VST3 the host sees
// the number the plug-in's wrapper derives from the ID, so both forms are recognised.
juce::AudioProcessorParameter* findOn (juce::AudioProcessor& processor, const juce::String& id);

// Parses "ID=VALUE". Returns an error message naming the ID or the value, or an empty string.
juce::String parseAssignment (const juce::String& text, Range& range, double& plainValue);

// A decimal number, read whole: false for an empty text, trailing characters ("3-1",
// "44100.0.5"), a sign or point alone, or anything not finite.
bool parseNumber (const juce::String& text, double& value);
} // namespace plainParameters
