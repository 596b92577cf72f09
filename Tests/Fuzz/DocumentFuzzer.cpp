// Feeds untrusted bytes to the three document readers and to the plug-in state reader.
// The first byte picks the reader and the target slot; the rest is the text or the blob.
// Besides crashes and sanitizer reports, it aborts when a reader that refused its input
// changed the bank (or, for the state, the parameters).

#include "Data/InstrumentDocuments.h"
#include "Data/PluginState.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Support/DataTestHelpers.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
enum Reader { sampleReader, ornamentFileReader, ornamentClipboardReader, bankReader, stateReader, numReaders };

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    BrindleAudioProcessor processor;
    datatest::BankSnapshot baseline = datatest::patterned (7);

    Fixture() { baseline.applyTo (processor.getBank()); }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

[[noreturn]] void fail (const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "BrindleFuzz: %s (%s)\n", what, detail.toRawUTF8());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    auto& f = fixture();
    auto& bank = f.processor.getBank();
    const auto reader = data[0] % numReaders;
    const auto slot = static_cast<int> (data[0] / numReaders) % bank::numOrnaments;

    const std::string bytes (reinterpret_cast<const char*> (data + 1), size - 1);

    const auto before = datatest::BankSnapshot::of (bank);
    bool accepted = false;

    if (reader == stateReader)
    {
        const auto parametersBefore = f.processor.getValueTreeState().copyState().toXmlString();
        accepted = pluginState::restore (f.processor, bytes.data(), static_cast<int> (bytes.size()));

        if (! accepted && f.processor.getValueTreeState().copyState().toXmlString() != parametersBefore)
            fail ("refused state changed the parameters", {});
    }
    else
    {
        // The way file text becomes a String; clipboard text arrives as a String already.
        const auto text = documents::textFromUtf8 (bytes.data(), bytes.size());

        switch (reader)
        {
            case sampleReader:            accepted = documents::readSampleDocument (bank, text, slot % bank::numSamples); break;
            case ornamentFileReader:      accepted = documents::readOrnamentFileDocument (bank, text, slot); break;
            case ornamentClipboardReader: accepted = documents::readOrnamentClipboardDocument (bank, text, slot); break;
            case bankReader:              accepted = documents::readBankDocument (bank, text); break;
            default: break;
        }
    }

    const auto after = datatest::BankSnapshot::of (bank);

    if (! accepted && after != before)
        fail ("refused input changed the bank", before.firstDifference (after));

    // Every input starts from the same bank, so a finding replays alone.
    if (accepted)
        f.baseline.applyTo (bank);

    return 0;
}
