#include "Documents/InstrumentDocuments.h"
#include "Documents/PluginState.h"
#include "Engine/SampleFields.h"
#include "Data/Fixtures/FixtureInstruments.h"
#include "Processor/Parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

using datatest::BankSnapshot;

// What earlier builds wrote, loaded by this one. The fixtures under Fixtures/ were written by
// WriteFixtures.cpp compiled into those builds, from the instruments of FixtureInstruments.h;
// each must keep loading as the instrument that wrote it.
namespace
{
juce::File fixtureFile (const char* name, const char* folder = "1.0.3")
{
    return juce::File (__FILE__).getParentDirectory().getChildFile ("Fixtures").getChildFile (folder).getChildFile (name);
}

juce::MemoryBlock fixtureBytes (const char* name, const char* folder = "1.0.3")
{
    juce::MemoryBlock block;
    EXPECT_TRUE (fixtureFile (name, folder).loadFileAsData (block)) << folder << "/" << name;
    return block;
}

std::unique_ptr<juce::XmlElement> stateXmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock framed (const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

// As the processor restores a state, with the sample field table given.
bool restoreInto (BrindleAudioProcessor& processor, const juce::MemoryBlock& block, SampleFieldRows rows = allSampleFields)
{
    pluginState::WindowSize window;
    if (! pluginState::restore (processor.getValueTreeState(), processor.getBank(), window, block.getData(),
                                static_cast<int> (block.getSize()), rows))
        return false;

    processor.editorWidth = window.width;
    processor.editorHeight = window.height;
    return true;
}

std::vector<juce::RangedAudioParameter*> parametersOf (BrindleAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.push_back (ranged);

    return result;
}

// A target that differs from every fixture everywhere, so that a load which leaves anything
// out shows.
void makeUnlikeAnyFixture (BrindleAudioProcessor& processor)
{
    datatest::patterned (77).applyTo (processor.getBank());

    for (auto* parameter : parametersOf (processor))
        parameter->setValueNotifyingHost (0.5f);

    processor.editorWidth = 1700;
    processor.editorHeight = 668;
}

struct StateFixture
{
    const char* folder;
    const char* file;
    int parametersWritten;
    bool full;
    int versionWritten;   // 0: no version attribute, as 1.0.3 wrote
};

const StateFixture stateFixtures[] = {
    { "1.0.3",    "state-16-parameters-default-bank.bin", 16, false, 0 },
    { "1.0.3",    "state-16-parameters-full-bank.bin",    16, true,  0 },
    { "1.0.3",    "state-17-parameters-default-bank.bin", 17, false, 0 },
    { "1.0.3",    "state-17-parameters-full-bank.bin",    17, true,  0 },
    { "format-1", "state-17-parameters-default-bank.bin", 17, false, 1 },
    { "format-1", "state-17-parameters-full-bank.bin",    17, true,  1 },
    { "format-2", "state-19-parameters-default-bank.bin", 19, false, 2 },
    { "format-2", "state-19-parameters-full-bank.bin",    19, true,  2 },
    { "format-3", "state-19-parameters-default-bank.bin", 19, false, 3 },
    { "format-3", "state-19-parameters-full-bank.bin",    19, true,  3 },
    { "format-4", "state-24-parameters-default-bank.bin", 24, false, 4 },
    { "format-4", "state-24-parameters-full-bank.bin",    24, true,  4 },
};

// The window's size a fixture loads with: what a full fixture's build wrote, from format 3 on;
// the default for everything else, an earlier state included whatever the window was.
pluginState::WindowSize windowOf (const StateFixture& fixture)
{
    if (fixture.full && fixture.versionWritten >= 3)
        return { fixtures::fullWindowWidth, fixtures::fullWindowHeight };
    return {};
}

BankSnapshot bankOf (const StateFixture& fixture)
{
    return fixture.full ? fixtures::fullBank() : BankSnapshot::of (InstrumentBank());
}

// The instrument a fixture holds, checked against what this build loaded from it: the bank,
// and every parameter the fixture wrote at the value it was written with, every other one
// (a parameter added since) at its default.
void expectLoadedAsWritten (BrindleAudioProcessor& loaded, const StateFixture& fixture, const juce::XmlElement& state)
{
    const auto expectedBank = bankOf (fixture);
    const auto actualBank = BankSnapshot::of (loaded.getBank());
    EXPECT_EQ (actualBank, expectedBank) << "first difference: " << expectedBank.firstDifference (actualBank);

    const auto* written = state.getChildByName (pluginState::parametersTag);
    ASSERT_NE (written, nullptr);

    for (auto* parameter : parametersOf (loaded))
    {
        const auto wasWritten = written->getChildByAttribute ("id", parameter->paramID) != nullptr;
        const auto expected = fixture.full && wasWritten ? fixtures::valueAwayFromDefault (*parameter) : parameter->getDefaultValue();

        EXPECT_EQ (loaded.getValueTreeState().getRawParameterValue (parameter->paramID)->load(), parameter->convertFrom0to1 (expected))
            << parameter->paramID;
    }

    EXPECT_EQ (loaded.editorWidth.load(), windowOf (fixture).width);
    EXPECT_EQ (loaded.editorHeight.load(), windowOf (fixture).height);
}

// A load that left a field at its default would pass unnoticed on a value that is the default.
TEST (StateFixtures, TheFullBankHasEveryValueAwayFromItsDefault)
{
    const auto full = fixtures::fullBank();
    const auto defaults = BankSnapshot::of (InstrumentBank());

    for (std::size_t slot = 0; slot < full.samples.size(); ++slot)
    {
        EXPECT_GT (full.samples[slot].name.getNumBytesAsUTF8(), static_cast<std::size_t> (full.samples[slot].name.length()))
            << "sample " << slot << ": no character beyond ASCII";
        EXPECT_NE (full.samples[slot].loopStart, defaults.samples[slot].loopStart) << slot;
        EXPECT_NE (full.samples[slot].loopEnd, defaults.samples[slot].loopEnd) << slot;

        for (std::size_t field = 0; field < sampleFields.size(); ++field)
            for (std::size_t step = 0; step < bank::numSteps; ++step)
                EXPECT_NE (full.samples[slot].fields[field][step], defaults.samples[slot].fields[field][step])
                    << "sample " << slot << ", " << sampleFields[field].key << ", step " << step;
    }

    for (std::size_t slot = 0; slot < full.ornaments.size(); ++slot)
    {
        EXPECT_GT (full.ornaments[slot].name.getNumBytesAsUTF8(), static_cast<std::size_t> (full.ornaments[slot].name.length()))
            << "ornament " << slot << ": no character beyond ASCII";
        EXPECT_NE (full.ornaments[slot].loopStart, defaults.ornaments[slot].loopStart) << slot;
        EXPECT_NE (full.ornaments[slot].loopEnd, defaults.ornaments[slot].loopEnd) << slot;

        for (std::size_t step = 0; step < bank::numSteps; ++step)
            EXPECT_NE (full.ornaments[slot].offsets[step], defaults.ornaments[slot].offsets[step]) << slot << ", " << step;
    }
}

TEST (StateFixtures, EveryStateAnEarlierBuildWroteLoadsAsTheInstrumentThatWroteIt)
{
    for (const auto& fixture : stateFixtures)
    {
        SCOPED_TRACE (juce::String (fixture.folder) + "/" + fixture.file);
        const auto block = fixtureBytes (fixture.file, fixture.folder);
        const auto state = stateXmlOf (block);
        ASSERT_NE (state, nullptr);

        // What the fixture is: a state of 1.0.3 carried no version; later ones carry theirs.
        if (fixture.versionWritten == 0)
            EXPECT_FALSE (state->hasAttribute (pluginState::versionAttribute));
        else
            EXPECT_EQ (state->getStringAttribute (pluginState::versionAttribute), juce::String (fixture.versionWritten));
        EXPECT_EQ (state->getChildByName (pluginState::parametersTag)->getNumChildElements(), fixture.parametersWritten);

        BrindleAudioProcessor target;
        makeUnlikeAnyFixture (target);
        ASSERT_TRUE (restoreInto (target, block));
        expectLoadedAsWritten (target, fixture, *state);

        // Written again, it is a state of this build's version that loads as the same instrument.
        juce::MemoryBlock again;
        target.getStateInformation (again);
        const auto againXml = stateXmlOf (again);
        ASSERT_NE (againXml, nullptr);
        EXPECT_EQ (againXml->getIntAttribute (pluginState::versionAttribute), pluginState::formatVersion);

        BrindleAudioProcessor reloaded;
        makeUnlikeAnyFixture (reloaded);
        ASSERT_TRUE (restoreInto (reloaded, again));
        expectLoadedAsWritten (reloaded, fixture, *state);
    }
}

// A parameter the state predates loads at its default, and the state written next holds that
// default as a value like every other parameter's, also when the instance already held it.
TEST (StateFixtures, AParameterTheStatePredatesIsWrittenAgainWithItsDefault)
{
    for (const auto& fixture : stateFixtures)
    {
        SCOPED_TRACE (juce::String (fixture.folder) + "/" + fixture.file);
        BrindleAudioProcessor fresh;
        ASSERT_TRUE (restoreInto (fresh, fixtureBytes (fixture.file, fixture.folder)));

        juce::MemoryBlock again;
        fresh.getStateInformation (again);
        const auto written = stateXmlOf (again);
        ASSERT_NE (written, nullptr);
        const auto* tree = written->getChildByName (pluginState::parametersTag);
        ASSERT_NE (tree, nullptr);

        for (auto* parameter : parametersOf (fresh))
        {
            const auto* entry = tree->getChildByAttribute ("id", parameter->paramID);
            ASSERT_NE (entry, nullptr) << parameter->paramID;
            ASSERT_TRUE (entry->hasAttribute ("value")) << parameter->paramID << ": " << entry->toString();
            EXPECT_EQ (static_cast<float> (entry->getDoubleAttribute ("value")),
                       fresh.getValueTreeState().getRawParameterValue (parameter->paramID)->load())
                << parameter->paramID;
        }
    }
}

TEST (StateFixtures, EveryDocumentAnEarlierBuildWroteLoadsAsTheInstrumentThatWroteIt)
{
    const auto full = fixtures::fullBank();
    const auto before = datatest::patterned (77);

    InstrumentBank target;
    before.applyTo (target);

    ASSERT_TRUE (documents::readSampleDocument (target, fixtureFile ("sample.brsmp").loadFileAsString(), 9));
    ASSERT_TRUE (documents::readOrnamentFileDocument (target, fixtureFile ("ornament.brorn").loadFileAsString(), 2));

    auto expected = before;
    expected.samples[9] = full.samples[fixtures::sampleSlot];
    expected.ornaments[2] = full.ornaments[fixtures::ornamentSlot];
    auto actual = BankSnapshot::of (target);
    EXPECT_EQ (actual, expected) << "first difference: " << expected.firstDifference (actual);

    // A bank document holds every sample and ornaments 1 to 16; ornament 0 stays.
    ASSERT_TRUE (documents::readBankDocument (target, fixtureFile ("bank.brall").loadFileAsString()));
    expected = full;
    expected.ornaments[0] = before.ornaments[0];
    actual = BankSnapshot::of (target);
    EXPECT_EQ (actual, expected) << "first difference: " << expected.firstDifference (actual);
}

// The table of the bank's fields with one more, as a later version would add it.
constexpr int newFieldDefault = 7;

std::vector<SampleField> tableWithNewField (int addedInVersion)
{
    std::vector<SampleField> rows (sampleFields.begin(), sampleFields.end());
    rows.push_back ({ "tiltData", nullptr, bank::opsVol, newFieldDefault, newFieldDefault, addedInVersion });
    return rows;
}

SampleFieldRows rowsOf (const std::vector<SampleField>& rows)
{
    return { rows.data(), rows.size() };
}

TEST (StateFixtures, StatesWrittenBeforeAFieldExistedLoadWithItsDefault)
{
    const auto laterTable = tableWithNewField (pluginState::formatVersion + 1);

    for (const auto& fixture : stateFixtures)
    {
        SCOPED_TRACE (juce::String (fixture.folder) + "/" + fixture.file);
        const auto block = fixtureBytes (fixture.file, fixture.folder);
        const auto state = stateXmlOf (block);
        ASSERT_NE (state, nullptr);

        BrindleAudioProcessor target;
        makeUnlikeAnyFixture (target);
        ASSERT_TRUE (restoreInto (target, block, rowsOf (laterTable)));
        expectLoadedAsWritten (target, fixture, *state);

        // Brought forward, every sample holds the new field at its default and the others as written.
        const auto bankText = state->getChildByName (pluginState::bankTag)->getAllSubText();
        const auto plain = pluginState::readBank (bankText, 1);
        const auto forward = pluginState::readBank (bankText, 1, rowsOf (laterTable));
        ASSERT_TRUE (forward.isObject());
        juce::Array<juce::var> defaults;
        defaults.insertMultiple (0, newFieldDefault, bank::numSteps);

        for (int slot = 0; slot < bank::numSamples; ++slot)
        {
            const auto sample = forward["samples"][slot];
            ASSERT_NE (sample["tiltData"].getArray(), nullptr) << slot;
            EXPECT_EQ (*sample["tiltData"].getArray(), defaults) << slot;

            for (const auto& field : sampleFields)
                EXPECT_EQ (*sample[field.key].getArray(), *plain["samples"][slot][field.key].getArray()) << field.key;
        }
    }
}

// A field the state's version should have is refused missing, as every field of the first
// version always was: for a fixture of version 1, a field of version 1 it lacks; for the same
// fixture stamped with the later version, the later version's field.
TEST (StateFixtures, AStateLackingAFieldItsVersionHasIsRefused)
{
    const auto block = fixtureBytes ("state-17-parameters-full-bank.bin");
    const auto laterVersion = pluginState::formatVersion + 1;

    auto stamped = stateXmlOf (block);
    ASSERT_NE (stamped, nullptr);
    stamped->setAttribute (pluginState::versionAttribute, laterVersion);

    const struct
    {
        const char* description;
        std::vector<SampleField> table;
        juce::MemoryBlock blob;
    } cases[] = {
        { "field of the first version missing from a state of 1.0.3", tableWithNewField (1), block },
        { "field of the later version missing from a state of that version", tableWithNewField (laterVersion), framed (*stamped) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        BrindleAudioProcessor target;
        makeUnlikeAnyFixture (target);
        const auto bankBefore = BankSnapshot::of (target.getBank());
        const auto parametersBefore = target.getValueTreeState().copyState().toXmlString();

        EXPECT_FALSE (restoreInto (target, c.blob, rowsOf (c.table)));
        EXPECT_EQ (BankSnapshot::of (target.getBank()), bankBefore);
        EXPECT_EQ (target.getValueTreeState().copyState().toXmlString(), parametersBefore);
    }

    // With this build's table the same stamped state is one from the future: it loads.
    BrindleAudioProcessor target;
    EXPECT_TRUE (restoreInto (target, framed (*stamped)));
}

// A state of a newer build: fields and elements this build does not know are left out, the
// rest loads; a field this build knows is still required.
TEST (StateFixtures, AStateOfALaterVersionLoadsWhatThisBuildKnows)
{
    const auto block = fixtureBytes ("state-17-parameters-full-bank.bin");
    ASSERT_NE (stateXmlOf (block), nullptr);
    const auto stateWith = [&block] (const std::function<void (juce::DynamicObject& sample)>& edit) {
        auto state = stateXmlOf (block);
        state->setAttribute (pluginState::versionAttribute, pluginState::formatVersion + 5);
        auto* bankElement = state->getChildByName (pluginState::bankTag);
        auto document = juce::JSON::parse (bankElement->getAllSubText());

        for (auto& sample : *document["samples"].getArray())
            edit (*sample.getDynamicObject());

        document.getDynamicObject()->setProperty ("patterns", juce::Array<juce::var> { 1, 2, 3 });
        bankElement->deleteAllTextElements();
        bankElement->addTextElement (juce::JSON::toString (document, true));
        state->createNewChildElement ("Arrangement")->setAttribute ("bars", 8);
        return framed (*state);
    };

    const auto newer = stateWith ([] (juce::DynamicObject& sample) {
        sample.setProperty ("tiltData", juce::Array<juce::var> { 1, 2 });
        sample.setProperty ("comment", "from a newer build");
    });
    const auto newerWithoutMaskE = stateWith ([] (juce::DynamicObject& sample) { sample.removeProperty ("maskEData"); });

    BrindleAudioProcessor target;
    makeUnlikeAnyFixture (target);
    ASSERT_TRUE (restoreInto (target, newer));
    expectLoadedAsWritten (target, stateFixtures[3], *stateXmlOf (block));

    juce::MemoryBlock again;
    target.getStateInformation (again);
    const auto againXml = stateXmlOf (again);
    ASSERT_NE (againXml, nullptr);
    EXPECT_EQ (againXml->getIntAttribute (pluginState::versionAttribute), pluginState::formatVersion);
    EXPECT_FALSE (againXml->toString().contains ("tiltData"));

    BrindleAudioProcessor refusing;
    makeUnlikeAnyFixture (refusing);
    const auto bankBefore = BankSnapshot::of (refusing.getBank());
    EXPECT_FALSE (restoreInto (refusing, newerWithoutMaskE));
    EXPECT_EQ (BankSnapshot::of (refusing.getBank()), bankBefore);
}

// Documents carry no version, so a field a document lacks could be one its writer did not
// know yet: every reader stores the table's default for it, the same default a state that
// predates the field gets.
TEST (StateFixtures, ASampleDocumentLackingAFieldLoadsWithTheTablesDefault)
{
    const auto text = fixtureFile ("sample.brsmp").loadFileAsString();
    const auto full = fixtures::fullBank();

    // envData leads: without it no step changes, which the acceptance rules cover.
    for (auto field = std::next (sampleFields.begin()); field != sampleFields.end(); ++field)
    {
        SCOPED_TRACE (field->key);
        auto document = juce::JSON::parse (text);
        auto* sample = document["sample"].getDynamicObject();
        ASSERT_TRUE (sample->hasProperty (field->key));
        sample->removeProperty (field->key);

        InstrumentBank target;
        datatest::patterned (77).applyTo (target);
        ASSERT_TRUE (documents::readSampleDocument (target, juce::JSON::toString (document), 9));

        auto expected = full.samples[fixtures::sampleSlot];
        auto& fieldValues = expected.fields[static_cast<std::size_t> (std::distance (sampleFields.begin(), field))];
        fieldValues.fill (field->defaultValue);
        EXPECT_EQ (BankSnapshot::of (target).samples[9], expected);
    }
}
} // namespace
