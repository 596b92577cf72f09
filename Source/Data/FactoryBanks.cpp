/*
 * Lists, reads and loads the bank files compiled in as named binary resources, found by an
 * original filename ending in .brall. Each lookup walks the resource list, and document gives the
 * chosen resource as text for the plug-in's own document readers. Taking a single sample or
 * ornament first reads the whole bank into a scratch InstrumentBank, then passes that one slot
 * through a single-item document, so the target receives it by that reader's rules.
 */
#include "FactoryBanks.h"

#include "InstrumentDocuments.h"

#include "BinaryData.h"

#include <cstring>

namespace factoryBanks
{
namespace
{
constexpr const char* extension = ".brall";

// The compiled-in resource whose original file is <name>.brall, or null.
const char* resourceFor (const juce::String& name, int& size)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* resource = BinaryData::namedResourceList[i];

        if (juce::String (BinaryData::getNamedResourceOriginalFilename (resource)) == name + extension)
            return BinaryData::getNamedResource (resource, size);
    }

    return nullptr;
}

// The bank read into a fresh InstrumentBank by the plug-in's reader; false when there is no
// such bank or the reader refuses it.
bool readInto (InstrumentBank& scratch, const juce::String& name)
{
    const auto text = document (name);
    // Empty text, as for a missing resource, is refused before the reader sees it.
    return text.isNotEmpty() && documents::readBankDocument (scratch, text);
}

bool isSampleSlot (int slot) noexcept { return slot >= 0 && slot < bank::numSamples; }
} // namespace

juce::StringArray names()
{
    juce::StringArray result;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]));

        // Drops the six characters of ".brall", so "Chip.brall" is listed as "Chip".
        if (file.endsWith (extension))
            result.add (file.dropLastCharacters (static_cast<int> (std::strlen (extension))));
    }

    // Sorted case-sensitively.
    result.sort (false);
    return result;
}

juce::String document (const juce::String& name)
{
    int size = 0;
    const auto* data = resourceFor (name, size);
    return data != nullptr ? documents::textFromUtf8 (data, static_cast<std::size_t> (size)) : juce::String();
}

bool load (InstrumentBank& target, const juce::String& name)
{
    const auto text = document (name);
    return text.isNotEmpty() && documents::readBankDocument (target, text);
}

juce::StringArray sampleNames (const juce::String& name)
{
    InstrumentBank scratch;
    juce::StringArray result;

    if (readInto (scratch, name))
        for (const auto& sampleName : scratch.sampleNames)
            result.add (sampleName);

    return result;
}

juce::StringArray ornamentNames (const juce::String& name)
{
    InstrumentBank scratch;
    juce::StringArray result;

    // Slot 0 is left out, so entry i of the result is ornament slot i + 1.
    if (readInto (scratch, name))
        for (int slot = 1; slot < bank::numOrnaments; ++slot)
            result.add (scratch.ornamentNames[static_cast<std::size_t> (slot)]);

    return result;
}

bool loadSample (InstrumentBank& target, const juce::String& name, int factorySlot, int targetSlot)
{
    InstrumentBank scratch;

    if (! isSampleSlot (factorySlot) || ! isSampleSlot (targetSlot) || ! readInto (scratch, name))
        return false;

    // Through the sample document, so that the one sample arrives by the sample reader's rules.
    return documents::readSampleDocument (target, documents::sampleDocument (scratch, factorySlot), targetSlot);
}

bool loadOrnament (InstrumentBank& target, const juce::String& name, int factorySlot, int targetSlot)
{
    InstrumentBank scratch;

    // The factory slot must be 1 or more, because slot 0 holds no ornament, while the target slot
    // may be 0.
    if (factorySlot < 1 || factorySlot >= bank::numOrnaments || targetSlot < 0 || targetSlot >= bank::numOrnaments
        || ! readInto (scratch, name))
        return false;

    return documents::readOrnamentFileDocument (target, documents::ornamentFileDocument (scratch, factorySlot), targetSlot);
}
} // namespace factoryBanks
