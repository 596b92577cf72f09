#pragma once

// Compares rows of the production parameter table with the host contract. Takes any sequence of
// rows, so that a test can show that a changed copy of the table is caught.

#include "Engine/ParameterTable.h"
#include "Support/HostContract.h"

#include <algorithm>

namespace hostContract
{
// The text a row of the table stands for at a plain value, read from its kind of value text.
inline juce::String textOfRow (const ParameterRow& row, int plainValue)
{
    switch (row.text)
    {
        case ValueText::number:   return juce::String (plainValue);
        case ValueText::onOff:    return plainValue != 0 ? "On" : "Off";
        case ValueText::hexDigit: return juce::String::toHexString (plainValue).toUpperCase();
        case ValueText::listed:
        {
            const auto index = plainValue - row.minimum;
            return index >= 0 && index < row.numTexts ? juce::String (row.texts[index]) : juce::String ("<no text>");
        }
    }
    return "<unknown text kind>";
}

// Every way the rows differ from the contract, one line each, naming the parameter; empty when
// they agree.
template <typename Rows>
juce::StringArray differencesFromContract (const Rows& rows)
{
    juce::StringArray differences;
    const auto& contract = parameters();
    const auto numRows = static_cast<std::size_t> (std::distance (std::begin (rows), std::end (rows)));

    for (std::size_t i = 0; i < std::max (numRows, contract.size()); ++i)
    {
        const auto position = "position " + juce::String (i) + ": ";

        if (i >= numRows)
        {
            differences.add (position + contract[i].id + " is missing from the table");
            continue;
        }

        const auto& row = *std::next (std::begin (rows), static_cast<std::ptrdiff_t> (i));
        if (i >= contract.size())
        {
            differences.add (position + row.id + " is not in the contract");
            continue;
        }

        const auto& expected = contract[i];
        const auto differ = [&differences, &position, &expected] (const juce::String& what, const juce::String& table,
                                                                  const juce::String& wanted) {
            if (table != wanted)
                differences.add (position + expected.id + ": " + what + " is '" + table + "', the contract says '"
                                 + wanted + "'");
        };

        differ ("the ID", row.id, expected.id);
        differ ("the name", row.name, expected.name);
        differ ("the kind", row.isSwitch ? "toggle" : "integer", expected.kind == Kind::toggle ? "toggle" : "integer");
        differ ("the minimum", juce::String (row.minimum), juce::String (expected.minimum));
        differ ("the maximum", juce::String (row.maximum), juce::String (expected.maximum));
        differ ("the default", juce::String (row.defaultValue), juce::String (expected.defaultValue));

        if (row.minimum == expected.minimum && row.maximum == expected.maximum)
            for (int value = row.minimum; value <= row.maximum; ++value)
                differ ("the text of " + juce::String (value), textOfRow (row, value),
                        textOf (expected, value));
    }
    return differences;
}
} // namespace hostContract
