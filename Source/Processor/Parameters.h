#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter IDs, as hosts, the editor and saved states know them.
namespace paramId
{
inline constexpr const char* sample = "sample";
inline constexpr const char* ornament = "ornament";
inline constexpr const char* perfectTune = "perfectTune";
inline constexpr const char* envShape = "envShape";
inline constexpr const char* envMode = "envMode";
inline constexpr const char* manualEnvVal = "manualEnvVal";
inline constexpr const char* ratioIdx = "ratioIdx";
inline constexpr const char* cmdType = "cmdType";
inline constexpr const char* cmdSpeed = "cmdSpeed";
inline constexpr const char* cmdSteps = "cmdSteps";
inline constexpr const char* gateOn = "gateOn";
inline constexpr const char* gateOff = "gateOff";
inline constexpr const char* smpStartStep = "smpStartStep";
inline constexpr const char* ornStartStep = "ornStartStep";
inline constexpr const char* patternNoise = "patternNoise";
inline constexpr const char* noteVol = "noteVol";
} // namespace paramId

// Texts shown for the parameters whose values are codes rather than numbers.
namespace paramText
{
const juce::StringArray& envelopeShapes();   // "8", "A", "C", "E", "F"
const juce::StringArray& ratios();           // "1:1" .. "3:2"
const juce::StringArray& commands();         // "No command" .. "Ornament start step"

// The text at `index`, the index clamped into the list first.
juce::String lookup (const juce::StringArray& texts, int index);

// One upper-case hexadecimal digit for 0..15 (clamped).
juce::String volumeDigit (int value);
} // namespace paramText

// How the integer parameters present themselves to hosts. Stepped: a VST3 host gets a step count
// of (maximum - minimum) and lists every value text. Continuous: JUCE's LV2 export writes the
// scale points of a stepped parameter as normalised values while its ports carry plain values,
// so a host would offer "A" at 0.25 for the shape; there the integers stay continuous.
enum class IntegerSteps
{
    stepped,
    continuous
};

// The sixteen parameters in the order hosts list them.
juce::AudioProcessorValueTreeState::ParameterLayout createBrindleParameterLayout (IntegerSteps steps = IntegerSteps::stepped);

// The stepping that suits the plug-in format a processor is created for.
IntegerSteps integerStepsFor (juce::AudioProcessor::WrapperType wrapperType);
