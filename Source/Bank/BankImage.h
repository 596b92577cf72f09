#pragma once

#include "InstrumentBank.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

// A plain copy of everything an edit can change in a bank: every step value, loop point and
// name, in one flat order (each sample's nine fields step by step, then its loop start and
// end; then each ornament's 64 offsets, loop start and end; names: the samples', then the
// ornaments'). The history compares two images index by index and writes single entries back.
class BankImage
{
public:
    static constexpr int valuesPerSample = static_cast<int> (9 * bank::numSteps + 2);
    static constexpr int valuesPerOrnament = bank::numSteps + 2;
    static constexpr int numValues = bank::numSamples * valuesPerSample + bank::numOrnaments * valuesPerOrnament;
    static constexpr int numNames = bank::numSamples + bank::numOrnaments;

    // Reads the whole bank; message thread (the names belong to it).
    void capture (const InstrumentBank& source);

    int value (int index) const noexcept                  { return values[slotOf (index)]; }
    const juce::String& name (int index) const noexcept   { return names[slotOf (index, numNames)]; }

    // The bank's entry at a flat index (bounded to the tables). The bank writes one back with
    // setImageValue and setImageName.
    static const SharedValue& valueIn (const BankTables& tables, int index) noexcept;
    static const juce::String& nameIn (const InstrumentBank& source, int index) noexcept;

private:
    static std::size_t slotOf (int index, int size = numValues) noexcept
    {
        return static_cast<std::size_t> (bank::clampIndex (index, size));
    }

    std::array<int, numValues> values {};
    std::array<juce::String, numNames> names;
};
