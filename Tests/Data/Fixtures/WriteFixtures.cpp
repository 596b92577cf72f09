// Writes the fixtures of the build it is compiled into. Not part of any test target: it is
// copied into Tests/Data of a worktree at the commit whose output is wanted, built into that
// tree's DataTests and run there (see README.md in this folder).
#include "Documents/InstrumentDocuments.h"
#include "Data/Fixtures/FixtureInstruments.h"

#include <gtest/gtest.h>

namespace
{
juce::File fixtureFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("BRINDLE_FIXTURE_DIR", {}));
}

void writeState (BrindleAudioProcessor& processor, const juce::String& name)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    ASSERT_TRUE (fixtureFolder().getChildFile (name).replaceWithData (block.getData(), block.getSize()));
}

// The file commands' own way of writing a document.
void writeDocument (const juce::String& text, const juce::String& name)
{
    ASSERT_TRUE (fixtureFolder().getChildFile (name).replaceWithText (text, false, false, "\r\n"));
}

TEST (FixtureWriter, WritesTheStatesAndDocumentsOfThisBuild)
{
    ASSERT_TRUE (fixtureFolder().isDirectory()) << "set BRINDLE_FIXTURE_DIR to an existing folder";

    const auto prefix = "state-" + juce::String (BrindleAudioProcessor().getParameters().size()) + "-parameters-";

    BrindleAudioProcessor fresh;
    writeState (fresh, prefix + "default-bank.bin");

    BrindleAudioProcessor full;
    fixtures::makeFull (full);
    writeState (full, prefix + "full-bank.bin");

    writeDocument (documents::sampleDocument (full.getBank(), fixtures::sampleSlot), "sample.brsmp");
    writeDocument (documents::ornamentFileDocument (full.getBank(), fixtures::ornamentSlot), "ornament.brorn");
    writeDocument (documents::bankDocument (full.getBank()), "bank.brall");
}
} // namespace
