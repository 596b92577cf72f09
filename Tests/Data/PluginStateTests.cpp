#include "Documents/InputChecks.h"
#include "Documents/InstrumentDocuments.h"
#include "Documents/PluginState.h"
#include "Processor/BrindleAudioProcessor.h"
#include "Processor/Parameters.h"
#include "Support/ProcessorTestHelpers.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using datatest::BankSnapshot;

namespace
{
juce::MemoryBlock stateOf (BrindleAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

bool restoreInto (BrindleAudioProcessor& processor, const void* data, int sizeInBytes)
{
    pluginState::WindowSize window;
    return pluginState::restore (processor.getValueTreeState(), processor.getBank(), window, data, sizeInBytes);
}

juce::String parametersOf (BrindleAudioProcessor& processor)
{
    return processor.getValueTreeState().copyState().toXmlString();
}

void setParameter (BrindleAudioProcessor& processor, const char* id, float denormalisedValue)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (denormalisedValue));
}

float parameterValue (BrindleAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

// The same framing the framework writes, around any XML text.
juce::MemoryBlock framed (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.getNumBytesAsUTF8()));
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::String stateXml (BrindleAudioProcessor& processor)
{
    const auto block = stateOf (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()))->toString();
}

TEST (PluginState, RoundTripRestoresParametersAndEveryBankFieldIncludingOrnamentZero)
{
    BrindleAudioProcessor source, target;
    datatest::patterned (11).applyTo (source.getBank());
    setParameter (source, idOf (Param::sample), 7.0f);
    setParameter (source, idOf (Param::noteVol), 3.0f);
    source.markTrackerDataChanged();

    const auto block = stateOf (source);
    ASSERT_TRUE (restoreInto (target, block.getData(), static_cast<int> (block.getSize())));

    const auto expected = BankSnapshot::of (source.getBank());
    const auto actual = BankSnapshot::of (target.getBank());
    EXPECT_EQ (expected, actual) << expected.firstDifference (actual);
    EXPECT_EQ (parametersOf (target), parametersOf (source));
    EXPECT_EQ (parameterValue (target, idOf (Param::sample)), 7.0f);
    EXPECT_EQ (parameterValue (target, idOf (Param::noteVol)), 3.0f);
    EXPECT_TRUE (target.getValueTreeState().state.hasProperty ("trackerDataVersion"));
}

TEST (PluginState, FreshInstanceStateGivesAnotherInstanceTheDefaults)
{
    BrindleAudioProcessor fresh, reference, target;
    datatest::patterned (12).applyTo (target.getBank());
    setParameter (target, idOf (Param::noteVol), 2.0f);

    const auto block = stateOf (fresh);
    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (BankSnapshot::of (target.getBank()), BankSnapshot::of (reference.getBank()));
    EXPECT_EQ (parametersOf (target), parametersOf (reference));
}

// A project saved before Band-Limited Output existed has no value for it: the state is taken
// whole, and the switch comes back off whatever it was.
TEST (PluginState, StateWithoutTheBandLimitedSwitchLoadsWithItOff)
{
    BrindleAudioProcessor source;
    datatest::patterned (13).applyTo (source.getBank());
    setParameter (source, idOf (Param::noteVol), 5.0f);
    setParameter (source, idOf (Param::cmdType), 3.0f);

    // Written as a build without the parameter writes it: the same state minus its element.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (source).getData(), static_cast<int> (stateOf (source).getSize()));
    ASSERT_NE (xml, nullptr);
    auto* parameters = xml->getChildByName ("Parameters");
    ASSERT_NE (parameters, nullptr);
    auto* element = parameters->getChildByAttribute ("id", idOf (Param::bandLimited));
    ASSERT_NE (element, nullptr);
    parameters->removeChildElement (element, true);
    juce::MemoryBlock oldState;
    juce::AudioProcessor::copyXmlToBinary (*xml, oldState);
    ASSERT_FALSE (oldState.toString().contains (idOf (Param::bandLimited)));

    BrindleAudioProcessor target;
    setParameter (target, idOf (Param::bandLimited), 1.0f);
    ASSERT_TRUE (restoreInto (target, oldState.getData(), static_cast<int> (oldState.getSize())));

    EXPECT_EQ (parameterValue (target, idOf (Param::bandLimited)), 0.0f);
    EXPECT_EQ (target.getValueTreeState().getParameter (idOf (Param::bandLimited))->getValue(), 0.0f);
    EXPECT_EQ (parameterValue (target, idOf (Param::noteVol)), 5.0f);
    EXPECT_EQ (parameterValue (target, idOf (Param::cmdType)), 3.0f);
    EXPECT_EQ (BankSnapshot::of (target.getBank()), BankSnapshot::of (source.getBank()));

    // Saved again, the state carries the switch.
    EXPECT_TRUE (stateXml (target).contains (idOf (Param::bandLimited)));
}

// A resized window reopens at its size after the project is saved and opened again: the size
// goes into the state (within the window's limits) and comes back with it.
TEST (PluginState, TheWindowsSizeTravelsWithTheState)
{
    BrindleAudioProcessor source, target;
    source.editorWidth = 1275;
    source.editorHeight = 501;
    const auto block = stateOf (source);
    EXPECT_TRUE (stateXml (source).contains ("<Window width=\"1275\" height=\"501\"/>")) << stateXml (source);

    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (target.editorWidth.load(), 1275);
    EXPECT_EQ (target.editorHeight.load(), 501);
    EXPECT_EQ (target.editorSizeRestores.load(), 1u) << "an open window is told to take the size";

    // A size beyond the window's limits is never written.
    source.editorWidth = 9999;
    source.editorHeight = 100;
    EXPECT_TRUE (stateXml (source).contains ("<Window width=\"2550\" height=\"334\"/>")) << stateXml (source);
}

// The size is read as the other fields are: a state without it (every state before version 3)
// or without one of its dimensions gives the default, as a parameter a state lacks; a dimension
// that is not a plain number refuses the state, as a parameter's value would; a number out of
// the window's limits is brought within them.
TEST (PluginState, AWindowSizeIsReadLikeTheOtherFieldsAndKeptWithinTheWindowsLimits)
{
    BrindleAudioProcessor source;
    datatest::patterned (16).applyTo (source.getBank());
    source.editorWidth = 1275;
    source.editorHeight = 501;
    const auto xml = stateXml (source);
    const juce::String written ("<Window width=\"1275\" height=\"501\"/>");
    ASSERT_TRUE (xml.contains (written)) << xml;

    const struct
    {
        const char* description;
        const char* window;   // in place of the written element
        bool accepted;
        pluginState::WindowSize expected;
    } cases[] {
        { "as written", "<Window width=\"1275\" height=\"501\"/>", true, { 1275, 501 } },
        { "no window element", "", true, { 850, 334 } },
        { "an empty window element", "<Window/>", true, { 850, 334 } },
        { "no width", "<Window height=\"501\"/>", true, { 850, 501 } },
        { "no height", "<Window width=\"1275\"/>", true, { 1275, 334 } },
        { "below the limits", "<Window width=\"100\" height=\"-5\"/>", true, { 850, 334 } },
        { "beyond the limits", "<Window width=\"100000\" height=\"1e300\"/>", true, { 2550, 1002 } },
        { "fractions, rounded", "<Window width=\"1000.6\" height=\"393.2\"/>", true, { 1001, 393 } },
        { "width not a number", "<Window width=\"wide\" height=\"501\"/>", false, {} },
        { "width with a unit", "<Window width=\"1275px\" height=\"501\"/>", false, {} },
        { "height empty", "<Window width=\"1275\" height=\"\"/>", false, {} },
        { "height not a number", "<Window width=\"1275\" height=\"nan\"/>", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto blob = framed (xml.replace (written, c.window));
        BrindleAudioProcessor target;
        datatest::patterned (17).applyTo (target.getBank());
        target.editorWidth = 1700;
        target.editorHeight = 668;
        const auto bankBefore = BankSnapshot::of (target.getBank());

        target.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

        const auto expected = c.accepted ? c.expected : pluginState::WindowSize { 1700, 668 };
        EXPECT_EQ (target.editorWidth.load(), expected.width);
        EXPECT_EQ (target.editorHeight.load(), expected.height);
        EXPECT_EQ (BankSnapshot::of (target.getBank()), c.accepted ? BankSnapshot::of (source.getBank()) : bankBefore);
    }
}

TEST (PluginState, SavedOrnamentValueSurvivesAnEditAfterTheSave)
{
    BrindleAudioProcessor processor;
    processor.getBank().setOrnamentStep (5, 3, 12);
    const auto block = stateOf (processor);

    processor.getBank().setOrnamentStep (5, 3, -40);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (processor.getBank().tables().ornData[5][3].get(), 12);
}

TEST (PluginState, RestoreDoesNotTellTheHostTheStateChanged)
{
    BrindleAudioProcessor source, target;
    const auto block = stateOf (source);
    test_support::HostNotifications notifications (target);

    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (notifications.count, 0);
}

// The window repaints when the bank's change count moves; a restore moves it without telling
// the host, which handed the state over. A refused blob moves nothing.
TEST (PluginState, RestoreCountsOneBankChangeAndARefusedBlobNone)
{
    BrindleAudioProcessor source, target;
    datatest::patterned (15).applyTo (source.getBank());
    const auto block = stateOf (source);
    test_support::HostNotifications notifications (target);
    const auto before = target.getBank().changeCount();

    ASSERT_FALSE (restoreInto (target, block.getData(), static_cast<int> (block.getSize()) - 1));
    EXPECT_EQ (target.getBank().changeCount(), before);

    ASSERT_TRUE (restoreInto (target, block.getData(), static_cast<int> (block.getSize())));
    EXPECT_EQ (target.getBank().changeCount(), before + 1);
    EXPECT_EQ (notifications.count, 0);
}

// Every kind of broken blob leaves parameters and bank as they were.
TEST (PluginState, InvalidBlobsChangeNothing)
{
    BrindleAudioProcessor source;
    datatest::patterned (13).applyTo (source.getBank());
    setParameter (source, idOf (Param::noteVol), 1.0f);
    const auto good = stateOf (source);
    const auto xml = stateXml (source);

    const auto bytes = [&good] (std::size_t count) { return juce::MemoryBlock (good.getData(), count); };
    const auto patched = [&good] (std::size_t offset, juce::uint8 value) {
        auto block = good;
        static_cast<juce::uint8*> (block.getData())[offset] = value;
        return block;
    };

    juce::Random random (99);
    juce::MemoryBlock garbage (4096);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    const auto bankJson = [&] {
        auto element = juce::parseXML (xml);
        return element->getChildByName ("Bank")->getAllSubText();
    }();
    const auto withBank = [&] (const juce::String& json) {
        auto element = juce::parseXML (xml);
        auto* bankElement = element->getChildByName ("Bank");
        bankElement->deleteAllChildElements();
        bankElement->addTextElement (json);
        return framed (element->toString (juce::XmlElement::TextFormat().singleLine()));
    };
    const auto bankWith = [&] (const std::function<void (juce::DynamicObject&)>& edit) {
        auto document = juce::JSON::parse (bankJson);
        edit (*document.getDynamicObject());
        return withBank (juce::JSON::toString (document, true));
    };
    const auto versionWritten = "formatVersion=\"" + juce::String (pluginState::formatVersion) + "\"";
    ASSERT_TRUE (xml.contains ("<BrindleState " + versionWritten + ">")) << xml.substring (0, 200);
    const auto withVersion = [&xml, versionWritten] (const char* version) {
        return framed (xml.replaceFirstOccurrenceOf (versionWritten, "formatVersion=\"" + juce::String (version) + "\""));
    };

    const struct
    {
        const char* description;
        juce::MemoryBlock blob;
    } cases[] = {
        { "empty", {} },
        { "header only", bytes (8) },
        { "truncated by one byte", bytes (good.getSize() - 1) },
        { "truncated to half", bytes (good.getSize() / 2) },
        { "wrong magic number", patched (0, 0x20) },
        { "length beyond the data", patched (7, 0x7f) },
        { "length one beyond the data", [&] {
              auto b = good;
              const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + 4) + 1;
              std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4);
              return b;
          }() },
        { "length zero", [&] { auto b = good; std::memset (static_cast<char*> (b.getData()) + 4, 0, 4); return b; }() },
        { "random bytes", garbage },
        { "random bytes behind a valid header", [&] { auto b = bytes (8); b.append (garbage.getData(), garbage.getSize()); return b; }() },
        { "parameter tree alone, as an older writer framed it", framed (parametersOf (source)) },
        { "wrong tag", framed (xml.replace ("BrindleState", "OtherState")) },
        { "no bank element", framed (xml.replace ("<Bank>", "<Bonk>").replace ("</Bank>", "</Bonk>")) },
        { "bank text not JSON", withBank ("{\"type\": ") },
        { "bank of another type", bankWith ([] (juce::DynamicObject& o) { o.setProperty ("type", "Brindle_Sample"); }) },
        { "bank with 15 samples", bankWith ([] (juce::DynamicObject& o) { o.getProperty ("samples").getArray()->remove (3); }) },
        { "bank sample without maskEData",
          bankWith ([] (juce::DynamicObject& o) { o.getProperty ("samples")[15].getDynamicObject()->removeProperty ("maskEData"); }) },
        { "bank ornament offset given as text",
          bankWith ([] (juce::DynamicObject& o) { o.getProperty ("ornaments")[0]["ornData"].getArray()->set (5, "5"); }) },
        { "bank sample step given as text",
          bankWith ([] (juce::DynamicObject& o) { o.getProperty ("samples")[2]["valData"].getArray()->set (7, "7"); }) },
        { "bank sample step null",
          bankWith ([] (juce::DynamicObject& o) { o.getProperty ("samples")[2]["opsEnvData"].getArray()->set (63, {}); }) },
        { "format version empty", withVersion ("") },
        { "format version 0", withVersion ("0") },
        { "format version negative", withVersion ("-1") },
        { "format version with a fraction", withVersion ("1.5") },
        { "format version with a leading zero", withVersion ("01") },
        { "format version with a space", withVersion (" 1") },
        { "format version not a number", withVersion ("one") },
        { "format version beyond nine digits", withVersion ("1000000000") },
        { "bank without ornament 0", bankWith ([] (juce::DynamicObject& o) { o.removeProperty ("ornament0"); }) },
        { "bank name with an escape JSON does not define", withBank (bankJson.replace ("\"S0 ", "\"\\qS0 ")) },
        { "bank name with a raw control character", withBank (bankJson.replace ("\"S1 ", "\"\tS1 ")) },
        { "bank name one UTF-16 unit longer than any reader admits",
          bankWith ([] (juce::DynamicObject& o) {
              o.getProperty ("ornaments")[4].getDynamicObject()->setProperty (
                  "name", juce::String::repeatedString ("n", inputChecks::maxJsonStringLength + 1));
          }) },
        { "longer than the writer can write",
          framed (xml.replaceFirstOccurrenceOf ("</BrindleState>",
                                                juce::String::repeatedString (" ", pluginState::maxXmlLength) + "</BrindleState>")) },
        { "parameter value not a number", framed (xml.replaceFirstOccurrenceOf ("value=\"", "value=\"nan")) },
        { "nested elements beyond any state",
          framed ("<BrindleState>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000)
                  + "</BrindleState>") },
        { "document type declaration", framed ("<!DOCTYPE x [<!ENTITY a \"b\">]>" + xml) },
        { "numeric reference beyond any character, in an attribute nobody reads",
          framed (xml.replaceFirstOccurrenceOf ("<BrindleState", "<BrindleState x=\"&#x7FFFFFFF;\"")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        BrindleAudioProcessor target;
        datatest::patterned (14).applyTo (target.getBank());
        setParameter (target, idOf (Param::noteVol), 9.0f);
        target.editorWidth = 1700;
        target.editorHeight = 668;
        const auto bankBefore = BankSnapshot::of (target.getBank());
        const auto parametersBefore = parametersOf (target);

        EXPECT_FALSE (restoreInto (target, c.blob.getData(), static_cast<int> (c.blob.getSize())));
        target.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));

        EXPECT_EQ (BankSnapshot::of (target.getBank()), bankBefore);
        EXPECT_EQ (parametersOf (target), parametersBefore);
        EXPECT_EQ (target.editorWidth.load(), 1700);
        EXPECT_EQ (target.editorHeight.load(), 668);
        EXPECT_EQ (target.editorSizeRestores.load(), 0u);
    }

    // The same construction of a blob, left intact, is accepted: the cases fail for their fault.
    BrindleAudioProcessor target;
    EXPECT_TRUE (restoreInto (target, withBank (bankJson).getData(), static_cast<int> (withBank (bankJson).getSize())));
    EXPECT_EQ (BankSnapshot::of (target.getBank()), BankSnapshot::of (source.getBank()));
}

// Every character at its most expensive: what a reader stores from a few bytes can take
// several in the state (a quotation mark becomes \&quot;, U+0001 becomes \u0001).
juce::String worstCaseNameOf (const juce::String& character)
{
    const auto units = static_cast<int> (juce::CharPointer_UTF16::getBytesRequiredFor (character.getCharPointer()) / 2);
    return juce::String::repeatedString (character, inputChecks::maxJsonStringLength / units);
}

// The largest bank the document readers accept: every name at the longest admitted length,
// every value and loop point at its widest. It goes in through the readers, as Load All and a
// single ornament file for slot 0 would bring it, and they must take it whole.
void loadLargestBank (InstrumentBank& target, const juce::String& character)
{
    datatest::BankSnapshot largest;

    for (auto& sample : largest.samples)
    {
        sample.name = worstCaseNameOf (character);
        sample.loopStart = sample.loopEnd = std::numeric_limits<int>::min();

        for (auto& field : sample.fields)
            field.fill (std::numeric_limits<int>::min());
    }

    for (auto& ornament : largest.ornaments)
    {
        ornament.name = worstCaseNameOf (character);
        ornament.loopStart = ornament.loopEnd = std::numeric_limits<int>::min();
        ornament.offsets.fill (std::numeric_limits<int>::min());
    }

    InstrumentBank source;
    largest.applyTo (source);

    ASSERT_TRUE (documents::readBankDocument (target, documents::bankDocument (source)));
    ASSERT_TRUE (documents::readOrnamentFileDocument (target, documents::ornamentFileDocument (source, 0), 0));
    ASSERT_EQ (BankSnapshot::of (target), largest);
}

TEST (PluginState, LargestBankTheReadersAcceptSurvivesTheState)
{
    const struct
    {
        const char* description;
        juce::String character;
    } cases[] = {
        { "quotation mark", "\"" },
        { "ampersand", "&" },
        { "less-than sign", "<" },
        { "backslash", "\\" },
        { "U+0001", juce::String::charToString (1) },
        { "U+0007", juce::String::charToString (7) },
        { "U+007F", juce::String::charToString (0x7f) },
        { "U+00E9", juce::String::charToString (0xe9) },
        { "U+1F3B9, two UTF-16 units", juce::String::charToString (0x1f3b9) },
    };

    std::size_t longest = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        BrindleAudioProcessor source, target;
        loadLargestBank (source.getBank(), c.character);
        setParameter (source, idOf (Param::noteVol), 3.0f);
        source.markTrackerDataChanged();

        const auto block = stateOf (source);
        const auto xmlLength = block.getSize() - 9;
        EXPECT_LE (xmlLength, static_cast<std::size_t> (pluginState::maxXmlLength));
        longest = std::max (longest, xmlLength);

        ASSERT_TRUE (restoreInto (target, block.getData(), static_cast<int> (block.getSize())));
        EXPECT_EQ (BankSnapshot::of (target.getBank()), BankSnapshot::of (source.getBank()));
        EXPECT_EQ (parametersOf (target), parametersOf (source));
        EXPECT_EQ (stateOf (target), block);
    }

    // The limit is derived from what the writer produces, not set far above it.
    EXPECT_GT (static_cast<double> (longest), 0.85 * pluginState::maxXmlLength);
}

// A restored parameter tree goes back out as it came, with the processor's own values
// rewritten, missing entries added and the change stamp renewed. The reader counts it as the
// writer will write it, so the largest tree it accepts is written into a state it accepts.
TEST (PluginState, LargestParameterTreeTheReaderAcceptsIsWrittenIntoAStateItAccepts)
{
    BrindleAudioProcessor source;
    const auto xml = stateXml (source);
    ASSERT_TRUE (xml.contains ("<PARAM id=\"ornament\" value=\"0.0\"/>")) << xml.substring (0, 400);
    ASSERT_TRUE (xml.contains ("<PARAM id=\"noteVol\" value=\"15.0\"/>"));

    // A foreign attribute of raw quotation marks, six bytes each once written; one entry
    // missing and one value in a form the processor rewrites.
    const auto withNote = [&xml] (int count) {
        return framed (xml.replaceFirstOccurrenceOf ("<Parameters", "<Parameters note='" + juce::String::repeatedString ("\"", count) + "'")
                           .replace ("<PARAM id=\"ornament\" value=\"0.0\"/>", {})
                           .replace ("<PARAM id=\"noteVol\" value=\"15.0\"/>", "<PARAM id=\"noteVol\" value=\"1.4e1\"/>"));
    };
    const auto accepts = [&withNote] (int count) {
        BrindleAudioProcessor target;
        const auto blob = withNote (count);
        return restoreInto (target, blob.getData(), static_cast<int> (blob.getSize()));
    };

    ASSERT_TRUE (accepts (0));
    ASSERT_FALSE (accepts (pluginState::maxParametersXmlLength));

    int accepted = 0, refused = pluginState::maxParametersXmlLength;

    while (refused - accepted > 1)
    {
        const auto middle = (accepted + refused) / 2;
        (accepts (middle) ? accepted : refused) = middle;
    }

    BrindleAudioProcessor first, second;
    const auto blob = withNote (accepted);
    ASSERT_TRUE (restoreInto (first, blob.getData(), static_cast<int> (blob.getSize())));
    first.markTrackerDataChanged();

    const auto written = stateOf (first);
    EXPECT_LE (written.getSize() - 9, static_cast<std::size_t> (pluginState::maxXmlLength));
    EXPECT_TRUE (stateXml (first).contains ("<PARAM id=\"ornament\""));
    ASSERT_TRUE (restoreInto (second, written.getData(), static_cast<int> (written.getSize())));
    EXPECT_EQ (parametersOf (second), parametersOf (first));
    EXPECT_EQ (parameterValue (second, idOf (Param::noteVol)), 14.0f);
    EXPECT_EQ (stateOf (second), written);
}

// States written before U+0007 was escaped the strict way hold the framework writer's "\a".
TEST (PluginState, OlderStateWithTheFrameworksBellEscapeStillLoads)
{
    BrindleAudioProcessor source, target;
    source.getBank().setSampleName (1, "ding" + juce::String::charToString (7));
    const auto xml = stateXml (source);
    ASSERT_TRUE (xml.contains ("ding\\u0007"));

    const auto older = framed (xml.replace ("ding\\u0007", "ding\\a"));
    ASSERT_TRUE (restoreInto (target, older.getData(), static_cast<int> (older.getSize())));
    EXPECT_EQ (BankSnapshot::of (target.getBank()), BankSnapshot::of (source.getBank()));
}

// The state carries no checksum: damage that leaves a well-formed state with every field in
// place is not detected, and the state loads as what it now says (here one flipped bit turns
// a loop start of 12345 into 12355). What is detected is in InvalidBlobsChangeNothing.
TEST (PluginState, DamageThatLeavesAWellFormedStateLoadsAsTheStateItDescribes)
{
    BrindleAudioProcessor source, target;
    source.getBank().setSampleLoopStart (3, 12345);
    auto block = stateOf (source);

    auto* bytes = static_cast<char*> (block.getData());
    auto* end = bytes + block.getSize();
    const char digits[] = "12345";
    auto* found = std::search (bytes, end, digits, digits + 5);
    ASSERT_NE (found, end);
    found[3] = static_cast<char> (found[3] ^ 0x01);   // '4' becomes '5'

    ASSERT_TRUE (restoreInto (target, block.getData(), static_cast<int> (block.getSize())));
    EXPECT_EQ (target.getBank().tables().sampleLoopStart[3].get(), 12355);
}
} // namespace
