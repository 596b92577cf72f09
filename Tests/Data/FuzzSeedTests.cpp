#include "Data/InstrumentDocuments.h"
#include "Data/PluginState.h"
#include "Processor/BrindleAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The fuzzer's seeds start it from documents the readers accept; a format change that makes
// them refused would leave it mutating junk. The first byte picks the reader, as in the
// fuzz target.
TEST (FuzzSeeds, EverySeedIsAcceptedByItsReader)
{
    const auto corpus = juce::File (__FILE__).getParentDirectory().getSiblingFile ("Fuzz").getChildFile ("corpus");
    const auto seeds = corpus.findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (seeds.size(), 5);

    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.getFileName().toStdString());
        juce::MemoryBlock data;
        ASSERT_TRUE (seed.loadFileAsData (data));
        ASSERT_GT (data.getSize(), 1u);

        const auto selector = static_cast<const juce::uint8*> (data.getData())[0];
        const auto slot = (selector / 5) % bank::numOrnaments;
        const auto* body = static_cast<const char*> (data.getData()) + 1;
        const auto size = data.getSize() - 1;
        const auto text = juce::String::fromUTF8 (body, static_cast<int> (size));

        BrindleAudioProcessor processor;
        auto& instruments = processor.getBank();

        switch (selector % 5)
        {
            case 0: EXPECT_TRUE (documents::readSampleDocument (instruments, text, slot % bank::numSamples)); break;
            case 1: EXPECT_TRUE (documents::readOrnamentFileDocument (instruments, text, slot)); break;
            case 2: EXPECT_TRUE (documents::readOrnamentClipboardDocument (instruments, text, slot)); break;
            case 3: EXPECT_TRUE (documents::readBankDocument (instruments, text)); break;
            default: EXPECT_TRUE (pluginState::restore (processor, body, static_cast<int> (size))); break;
        }
    }
}
} // namespace
