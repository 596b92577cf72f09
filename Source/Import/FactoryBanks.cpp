/*
 * Serves the bank documents compiled in as binary resources. `names` lists every resource whose
 * original file name ends in .brall, `document` returns that text, and `load` feeds it to the bank
 * document reader. The per-slot loads first read a whole bank into a scratch InstrumentBank, then
 * copy one sample or ornament out through its own document, so the target slot is written by the
 * reader a file load uses. `listings` caches every bank's slot names on first use by loading each
 * bank into scratch.
 */
#include "FactoryBanks.h"

#include "Documents/InstrumentDocuments.h"

#include "BinaryData.h"

#include <cstring>
#include <map>

namespace factoryBanks
{
namespace
{
// Matched at the end of resource file names and stripped from them to form bank names.
constexpr const char* extension = ".brall";

// The compiled-in resource whose original file is <name>.brall, or null.
const char* resourceFor (const juce::String& name, int& size)
{
    // A linear scan over the compiled-in list. `size` is written only on a match, so callers must
    // check for null before using it.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* resource = BinaryData::namedResourceList[i];

        if (juce::String (BinaryData::getNamedResourceOriginalFilename (resource)) == name + extension)
            return BinaryData::getNamedResource (resource, size);
    }

    return nullptr;
}

// True for 0 to numSamples - 1.
bool isSampleSlot (int slot) noexcept { return slot >= 0 && slot < bank::numSamples; }
} // namespace

juce::StringArray names()
{
    juce::StringArray result;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]));

        // Example: "drums.brall" adds "drums", and a resource named otherwise is skipped.
        if (file.endsWith (extension))
            result.add (file.dropLastCharacters (static_cast<int> (std::strlen (extension))));
    }

    // Case-sensitive order, since `sort(false)` does not ignore case.
    result.sort (false);
    return result;
}

juce::String document (const juce::String& name)
{
    int size = 0;
    const auto* data = resourceFor (name, size);
    // An unknown name gives an empty string rather than an error.
    return data != nullptr ? documents::textFromUtf8 (data, static_cast<std::size_t> (size)) : juce::String();
}

bool load (InstrumentBank& target, const juce::String& name)
{
    const auto text = document (name);
    // The empty check stops an unknown name before the reader is called.
    return text.isNotEmpty() && documents::readBankDocument (target, text);
}

namespace
{
struct Listing
{
    juce::StringArray samples, ornaments;
};

// Every bank's slot names, read once: the window's menu lists them at every right-click, and
// the compiled-in banks never change.
const std::map<juce::String, Listing>& listings()
{
    // Built once, on the first call, as a function-local static, whose initialisation C++ makes
    // thread-safe. Every later call returns the same map.
    static const auto all = [] {
        std::map<juce::String, Listing> result;

        for (const auto& name : names())
        {
            InstrumentBank scratch;
            // A bank the reader refuses gets no entry, so `sampleNames` and `ornamentNames` return
            // empty for it as well.
            if (! load (scratch, name))
                continue;

            auto& listing = result[name];
            for (const auto& sampleName : scratch.sampleNames())
                listing.samples.add (sampleName);
            // Starts at 1, leaving out ornament slot 0, so element i holds slot i + 1.
            for (int slot = 1; slot < bank::numOrnaments; ++slot)
                listing.ornaments.add (scratch.ornamentNames()[static_cast<std::size_t> (slot)]);
        }

        return result;
    }();

    return all;
}
} // namespace

juce::StringArray sampleNames (const juce::String& name)
{
    const auto found = listings().find (name);
    return found != listings().end() ? found->second.samples : juce::StringArray();
}

juce::StringArray ornamentNames (const juce::String& name)
{
    const auto found = listings().find (name);
    return found != listings().end() ? found->second.ornaments : juce::StringArray();
}

bool loadSample (InstrumentBank& target, const juce::String& name, int factorySlot, int targetSlot)
{
    InstrumentBank scratch;

    // Slots are checked before the scratch load, so a bad slot costs no parse and leaves the
    // target untouched.
    if (! isSampleSlot (factorySlot) || ! isSampleSlot (targetSlot) || ! load (scratch, name))
        return false;

    // Through the sample document, so that the one sample arrives by the sample reader's rules.
    return documents::readSampleDocument (target, documents::sampleDocument (scratch, factorySlot), targetSlot);
}

bool loadOrnament (InstrumentBank& target, const juce::String& name, int factorySlot, int targetSlot)
{
    InstrumentBank scratch;

    // Factory slot 0 is refused, while target slot 0 is allowed.
    if (factorySlot < 1 || factorySlot >= bank::numOrnaments || targetSlot < 0 || targetSlot >= bank::numOrnaments
        || ! load (scratch, name))
        return false;

    // Goes through the ornament file document, so the target slot is written by the ornament file
    // reader's rules.
    return documents::readOrnamentFileDocument (target, documents::ornamentFileDocument (scratch, factorySlot), targetSlot);
}
} // namespace factoryBanks
