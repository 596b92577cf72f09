#include "PlainParameters.h"

#include "Engine/ParameterTable.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace plainParameters
{
namespace
{
// JUCE's VST3 wrapper turns a string ID into the 31-bit hash of the string.
juce::String vst3ParameterNumber (const juce::String& id)
{
    const auto hash = static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}
} // namespace

std::optional<Range> find (const juce::String& id)
{
    // The plug-in's own table: the renderer accepts exactly the parameters the plug-in has.
    for (const auto& row : parameterTable)
        if (id == row.id)
            return Range { row.id, row.minimum, row.maximum };

    return std::nullopt;
}

float toNormalised (const Range& range, double plainValue) noexcept
{
    return static_cast<float> ((plainValue - range.minimum) / (range.maximum - range.minimum));
}

juce::AudioProcessorParameter* findOn (juce::AudioProcessor& processor, const juce::String& id)
{
    const auto number = vst3ParameterNumber (id);

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == id || withId->getParameterID() == number)
                return parameter;

    return nullptr;
}

bool parseNumber (const juce::String& text, double& value)
{
    // Digits, sign, point and exponent only, so that neither "inf", "nan" nor hexadecimal
    // reach the conversion; the conversion must then use up the whole text.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;

    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const auto parsed = std::strtod (start, &end);

    if (end != start + trimmed.getNumBytesAsUTF8() || ! std::isfinite (parsed))
        return false;

    value = parsed;
    return true;
}

juce::String parseAssignment (const juce::String& text, Range& range, double& plainValue)
{
    if (! text.containsChar ('='))
        return "--set needs ID=VALUE, got \"" + text + "\"";

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto found = find (id);

    if (! found)
        return "unknown parameter ID \"" + id + "\"";

    double value = 0.0;
    if (! parseNumber (valueText, value))
        return "value \"" + valueText + "\" for " + id + " is not a number";

    // Every parameter of the plug-in counts in whole steps; a fraction would be rounded silently.
    if (value != std::floor (value))
        return "value " + valueText + " for " + id + " is not a whole number";

    if (value < found->minimum || value > found->maximum)
        return "value " + valueText + " for " + id + " is out of range " + juce::String (found->minimum) + ".."
             + juce::String (found->maximum);

    range = *found;
    plainValue = value;
    return {};
}
} // namespace plainParameters
