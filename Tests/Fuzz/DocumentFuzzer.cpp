// Feeds untrusted bytes to the three document readers, the plug-in state reader and the
// tracker file readers (single samples and ornaments, text and PT3 modules).
// The first byte picks the reader and the target slot; the rest is the text or the blob.
// Besides crashes and sanitizer reports, it aborts when a reader that refused its input
// changed the bank (or, for the state, the parameters).

#include "Fuzz/FuzzInput.h"
#include "Support/DataTestHelpers.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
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
    const auto* body = reinterpret_cast<const char*> (data + 1);
    const auto before = datatest::BankSnapshot::of (bank);
    // Only the state reader touches the parameters; their text is taken for it alone.
    const auto readsState = fuzzInput::readerOf (data[0]) == fuzzInput::stateReader;
    const auto parametersBefore = readsState ? f.processor.getValueTreeState().copyState().toXmlString() : juce::String();

    const auto accepted = fuzzInput::read (f.processor, data[0], body, size - 1);

    if (readsState && ! accepted && f.processor.getValueTreeState().copyState().toXmlString() != parametersBefore)
        fail ("refused state changed the parameters", {});

    const auto after = datatest::BankSnapshot::of (bank);

    if (! accepted && after != before)
        fail ("refused input changed the bank", before.firstDifference (after));

    // Every input starts from the same bank, so a finding replays alone.
    if (accepted)
        f.baseline.applyTo (bank);

    return 0;
}
