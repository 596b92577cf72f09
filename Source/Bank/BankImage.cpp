/*
 * Maps a flat image index onto the bank's own cells and names, and copies them all into an image.
 * The same lookup serves reading the bank and, through the bank, writing entries back.
 */
#include "BankImage.h"

#include "Engine/SampleFields.h"

static_assert (BankImage::valuesPerSample == static_cast<int> (sampleFields.size()) * bank::numSteps + 2,
               "a sample's image holds every field of the table and its two loop points");

// Indices past the last sample fall into the ornament part. With 64 steps a sample spans 578
// values: within 130 is field 130 / 64 = 2 at step 130 % 64 = 2, and 576 and 577 are its loop
// start and end. An ornament's within 64 and 65 are its loop points.
const SharedValue& BankImage::valueIn (const BankTables& tables, int index) noexcept
{
    constexpr int sampleValues = bank::numSamples * valuesPerSample;
    constexpr int stepValues = static_cast<int> (sampleFields.size()) * bank::numSteps;
    const auto i = bank::clampIndex (index, numValues);

    if (i < sampleValues)
    {
        const auto slot = static_cast<std::size_t> (i / valuesPerSample);
        const auto within = i % valuesPerSample;

        if (within < stepValues)
            return sampleFields[static_cast<std::size_t> (within / bank::numSteps)].at (tables, slot, static_cast<std::size_t> (within % bank::numSteps));

        return within == stepValues ? tables.sampleLoopStart[slot] : tables.sampleLoopEnd[slot];
    }

    const auto slot = static_cast<std::size_t> ((i - sampleValues) / valuesPerOrnament);
    const auto within = (i - sampleValues) % valuesPerOrnament;

    if (within < bank::numSteps)
        return tables.ornData[slot][static_cast<std::size_t> (within)];

    return within == bank::numSteps ? tables.ornamentLoopStart[slot] : tables.ornamentLoopEnd[slot];
}

const juce::String& BankImage::nameIn (const InstrumentBank& source, int index) noexcept
{
    const auto i = bank::clampIndex (index, numNames);
    return i < bank::numSamples ? source.sampleNames()[static_cast<std::size_t> (i)]
                                : source.ornamentNames()[static_cast<std::size_t> (i - bank::numSamples)];
}

// Walks every flat index in order, so value (i) and name (i) later match what valueIn and nameIn
// return for the same i.
void BankImage::capture (const InstrumentBank& source)
{
    for (int i = 0; i < numValues; ++i)
        values[slotOf (i)] = valueIn (source.tables(), i);

    for (int i = 0; i < numNames; ++i)
        names[slotOf (i, numNames)] = nameIn (source, i);
}
