#include "Fuzz/FuzzInput.h"

#include <gtest/gtest.h>

namespace
{
// The fuzzer's seeds start it from documents the readers accept; a format change that makes
// them refused would leave it mutating junk. Each seed is read the way the fuzz target
// reads it.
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

        BrindleAudioProcessor processor;
        const auto* bytes = static_cast<const char*> (data.getData());
        EXPECT_TRUE (fuzzInput::read (processor, static_cast<std::uint8_t> (bytes[0]), bytes + 1, data.getSize() - 1));
    }
}
} // namespace
