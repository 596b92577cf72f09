// The built LV2 bundle in a small lilv host (Lv2TestHost): the control ports a host builds its
// controls from, port values reaching the sound, the processor's own values standing until the
// host moves a port, and a session saved by the earlier (framework-exported) LV2 build restoring
// its instrument.

#include "Lv2TestHost.h"
#include "Engine/ParameterTable.h"
#include "Host/HostedBrindle.h"
#include "OfflineRenderer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#ifdef BRINDLE_LV2_BUNDLE_PATH
namespace
{
using State = Lv2TestHost::State;
using Values = std::map<std::string, double>;

const std::string pluginUri = BRINDLE_LV2_URI;

// The whole state lives under <plug-in URI>:StateString, base64 in the framework's alphabet, as the
// framework's LV2 export kept it.
const std::string stateKey = pluginUri + ":StateString";

std::unique_ptr<juce::XmlElement> stateXml (const State& state)
{
    for (const auto& [key, text] : state)
    {
        juce::MemoryBlock block;
        if (key == stateKey && block.fromBase64Encoding (juce::String (text)))
            return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    }
    return nullptr;
}

void forEachParameterEntry (juce::XmlElement& element, const std::function<void (juce::XmlElement&)>& visit)
{
    for (auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
            visit (*child);
        else
            forEachParameterEntry (*child, visit);
    }
}

// The value of every parameter entry; NaN for an entry without one.
Values parameterValues (const State& state)
{
    Values values;
    if (auto xml = stateXml (state))
        forEachParameterEntry (*xml, [&] (juce::XmlElement& entry) {
            values[entry.getStringAttribute ("id").toStdString()] =
                entry.hasAttribute ("value") ? entry.getDoubleAttribute ("value") : std::nan ("");
        });
    return values;
}

// The bank part of a state, as its text.
juce::String bankText (const State& state)
{
    if (auto xml = stateXml (state))
        if (auto* bank = xml->getChildByName ("Bank"))
            return bank->getAllSubText();
    return {};
}

State withParameterValues (State state, const Values& changes)
{
    auto xml = stateXml (state);
    if (xml == nullptr)
        return {};

    forEachParameterEntry (*xml, [&] (juce::XmlElement& entry) {
        const auto change = changes.find (entry.getStringAttribute ("id").toStdString());
        if (change != changes.end())
            entry.setAttribute ("value", change->second);
    });
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    for (auto& [key, text] : state)
        if (key == stateKey)
            text = block.toBase64Encoding().toStdString();
    return state;
}

double rms (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const auto sample : samples)
        sum += static_cast<double> (sample) * static_cast<double> (sample);
    return samples.empty() ? 0.0 : std::sqrt (sum / static_cast<double> (samples.size()));
}

// A held note: the note-on in the first block, then `blocks` blocks of 1024 frames.
std::vector<float> renderNote (Lv2TestHost& host, int blocks = 4)
{
    host.sendMidi ({ 0x90, 57, 100 });
    std::vector<float> audio;
    for (int block = 0; block < blocks; ++block)
    {
        const auto samples = host.run (1024);
        audio.insert (audio.end(), samples.begin(), samples.end());
    }
    return audio;
}

class Lv2Host : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ (host.error(), ""); }

    Lv2TestHost host { BRINDLE_LV2_BUNDLE_PATH, pluginUri };
};
} // namespace

// What a host builds its controls from: every row of the parameter table is an input control
// port at the row's index, its symbol the parameter ID, with the row's name, range and default;
// whole numbers only; switches toggled, listed parameters an enumeration of their texts.
TEST_F (Lv2Host, EveryParameterIsAnInputControlPortDescribedByItsRow)
{
    for (const auto& row : parameterTable)
    {
        const auto* port = host.port (row.id);
        ASSERT_NE (port, nullptr) << row.id;
        EXPECT_EQ (port->index, static_cast<std::uint32_t> (row.index)) << row.id;
        EXPECT_TRUE (port->input && port->control) << row.id;
        EXPECT_EQ (port->name, row.name) << row.id;
        ASSERT_TRUE (port->hasDefault && port->hasMinimum && port->hasMaximum) << row.id;
        EXPECT_EQ (port->defaultValue, static_cast<float> (row.defaultValue)) << row.id;
        EXPECT_EQ (port->minimum, static_cast<float> (row.minimum)) << row.id;
        EXPECT_EQ (port->maximum, static_cast<float> (row.maximum)) << row.id;
        EXPECT_TRUE (port->hasProperty (lv2Uris::integer)) << row.id;
        EXPECT_EQ (port->hasProperty (lv2Uris::toggled), row.isSwitch) << row.id;
        EXPECT_EQ (port->hasProperty (lv2Uris::enumeration), ! row.isSwitch && row.text == ValueText::listed) << row.id;

        std::vector<std::pair<float, std::string>> expectedPoints;
        if (row.text == ValueText::listed)
            for (int value = row.minimum; value <= row.maximum; ++value)
                expectedPoints.emplace_back (static_cast<float> (value), row.texts[value - row.minimum]);
        else if (row.isSwitch)
            expectedPoints = { { 0.0f, "Off" }, { 1.0f, "On" } };
        EXPECT_EQ (port->scalePoints, expectedPoints) << row.id;
    }
}

TEST_F (Lv2Host, BesideTheParametersAreTheMidiInputTheNoticeOutputAndTwoAudioOutputs)
{
    EXPECT_EQ (host.ports().size(), numParameters + 4);

    const auto* in = host.port ("in");
    ASSERT_NE (in, nullptr);
    EXPECT_TRUE (in->input && in->atom);
    EXPECT_NE (std::find (in->supports.begin(), in->supports.end(), lv2Uris::midiEvent), in->supports.end());
    EXPECT_NE (std::find (in->supports.begin(), in->supports.end(), lv2Uris::timePosition), in->supports.end())
        << "a host sends its tempo only to a port that asks for it";

    const auto* out = host.port ("out");
    ASSERT_NE (out, nullptr);
    EXPECT_TRUE (! out->input && out->atom);

    for (const auto* symbol : { "audio_out_1", "audio_out_2" })
    {
        const auto* audio = host.port (symbol);
        ASSERT_NE (audio, nullptr) << symbol;
        EXPECT_TRUE (! audio->input && audio->audio) << symbol;
    }
}

// A host shows lv2:default before anything happens: it must be what the instrument starts with.
TEST_F (Lv2Host, TheDeclaredDefaultsAreTheValuesAfterInstantiation)
{
    host.run();
    const auto values = parameterValues (host.saveState());
    ASSERT_EQ (values.size(), numParameters);

    for (const auto& row : parameterTable)
        EXPECT_EQ (values.at (row.id), host.port (row.id)->defaultValue) << row.id;
}

// A port value reaches the processor in the block it is set for and changes what it plays.
TEST_F (Lv2Host, APortValueChangesTheSound)
{
    const auto reference = renderNote (host);
    ASSERT_GT (rms (reference), 0.01);

    const std::pair<const char*, float> cases[] { { idOf (Param::noteVol), 4 },     { idOf (Param::envShape), 0 },
                                                  { idOf (Param::perfectTune), 0 }, { idOf (Param::bandLimited), 1 },
                                                  { idOf (Param::cmdType), 2 } };
    for (const auto& [id, value] : cases)
    {
        Lv2TestHost moved { BRINDLE_LV2_BUNDLE_PATH, pluginUri };
        ASSERT_EQ (moved.error(), "");
        // cmdType needs a speed and steps to do anything.
        if (std::string (id) == idOf (Param::cmdType))
        {
            moved.setControl (idOf (Param::cmdSpeed), 1);
            moved.setControl (idOf (Param::cmdSteps), 40);
        }
        moved.setControl (id, value);
        const auto audio = renderNote (moved);
        ASSERT_EQ (audio.size(), reference.size()) << id;
        EXPECT_NE (audio, reference) << id << " = " << value << " played as the defaults";
        EXPECT_EQ (parameterValues (moved.saveState())[id], value) << id;
    }

    // In the middle of a note, from the next block on: the volume at 4 of 15 is much quieter.
    Lv2TestHost held { BRINDLE_LV2_BUNDLE_PATH, pluginUri };
    const auto loud = rms (renderNote (held, 2));
    held.setControl (idOf (Param::noteVol), 4);
    const auto quiet = rms (held.run (1024));
    EXPECT_LT (quiet, loud * 0.5) << loud << " then " << quiet;
}

// A host may put any float on a port: integers are rounded, switches turn on from 0.5, and
// everything is held to the row's range.
TEST_F (Lv2Host, PortValuesAreRoundedAndHeldToTheRange)
{
    struct Case
    {
        const char* id;
        float port;
        double expected;
    };
    const Case cases[] { { idOf (Param::noteVol), 99.0f, 15 },     { idOf (Param::cmdSteps), -5.0f, 0 },
                         { idOf (Param::manualEnvVal), 7.6f, 8 },  { idOf (Param::bandLimited), 0.7f, 1 },
                         { idOf (Param::envMode), 0.4f, 0 },       { idOf (Param::envShape), 2.4f, 2 },
                         { idOf (Param::sample), 0.0f, 1 },        { idOf (Param::ornament), 16.5f, 16 } };

    for (const auto& c : cases)
        host.setControl (c.id, c.port);
    host.run();
    const auto values = parameterValues (host.saveState());

    for (const auto& c : cases)
        EXPECT_EQ (values.at (c.id), c.expected) << c.id << " from port value " << c.port;
}

// The processor's own changes (a restored state here; a knob in the window the same) stand until
// the host moves that port: an unchanged port is never applied again.
TEST_F (Lv2Host, ThePluginsOwnValuesStandUntilTheHostMovesThePort)
{
    host.run();
    ASSERT_TRUE (host.restoreState (withParameterValues (host.saveState(), { { idOf (Param::noteVol), 3 }, { idOf (Param::sample), 7 } })));
    host.run();
    auto values = parameterValues (host.saveState());
    EXPECT_EQ (values[idOf (Param::noteVol)], 3);
    EXPECT_EQ (values[idOf (Param::sample)], 7);

    host.setControl (idOf (Param::noteVol), 11);
    host.run();
    values = parameterValues (host.saveState());
    EXPECT_EQ (values[idOf (Param::noteVol)], 11);
    EXPECT_EQ (values[idOf (Param::sample)], 7);

    ASSERT_TRUE (host.restoreState (withParameterValues (host.saveState(), { { idOf (Param::noteVol), 2 } })));
    host.run();
    host.run();
    EXPECT_EQ (parameterValues (host.saveState())[idOf (Param::noteVol)], 2) << "the port still at 11 took the value back";
}

// A session saved by the LV2 build before this one (the framework's export: no parameter ports,
// the whole state under the same key) restores the same instrument, parameters and bank, and
// the ports left at their defaults do not overwrite it.
TEST_F (Lv2Host, ASessionOfTheEarlierLv2BuildRestoresItsInstrument)
{
    const auto fixture = juce::File (BRINDLE_FIXTURES_PATH).getChildFile ("format-1/lv2-state/state.ttl");
    ASSERT_TRUE (fixture.existsAsFile());

    const auto defaultBank = bankText (host.saveState());
    ASSERT_TRUE (host.restoreSessionFile (fixture.getFullPathName().toStdString()));
    host.run();
    const auto saved = host.saveState();

    const Values expected { { idOf (Param::sample), 5 },        { idOf (Param::ornament), 16 },     { idOf (Param::perfectTune), 0 },
                            { idOf (Param::envShape), 2 },      { idOf (Param::envMode), 1 },       { idOf (Param::manualEnvVal), 1234 },
                            { idOf (Param::ratioIdx), 3 },      { idOf (Param::cmdType), 4 },       { idOf (Param::cmdSpeed), 15 },
                            { idOf (Param::cmdSteps), 77 },     { idOf (Param::gateOn), 15 },       { idOf (Param::gateOff), 15 },
                            { idOf (Param::smpStartStep), 63 }, { idOf (Param::ornStartStep), 63 }, { idOf (Param::patternNoise), 31 },
                            { idOf (Param::noteVol), 9 },       { idOf (Param::bandLimited), 1 } };
    const auto values = parameterValues (saved);
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (values.count (id), 1u) << id;
        EXPECT_EQ (values.at (id), value) << id;
    }

    // The bank is the fixture's, not the default one.
    const auto fixtureText = fixture.loadFileAsString();
    const auto encoded = fixtureText.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    const auto fixtureBank = bankText ({ { stateKey, encoded.toStdString() } });
    ASSERT_TRUE (fixtureBank.isNotEmpty());
    EXPECT_NE (fixtureBank, defaultBank);
    EXPECT_EQ (bankText (saved), fixtureBank);

    // Parameters the earlier build did not have play at their defaults; the parameter tree saves
    // them without a value until they are moved (the framework writes a parameter's value once
    // it changes), which loads as the default again. What is saved loads again, the same.
    for (const auto& row : parameterTable)
    {
        if (expected.count (row.id) == 0)
        {
            ASSERT_EQ (values.count (row.id), 1u) << row.id;
            const auto value = values.at (row.id);
            EXPECT_TRUE (std::isnan (value) || value == row.defaultValue) << row.id << " " << value;
        }
    }
    Lv2TestHost again { BRINDLE_LV2_BUNDLE_PATH, pluginUri };
    ASSERT_TRUE (again.restoreState (saved));
    again.run();
    const auto reloaded = again.saveState();
    const auto reloadedValues = parameterValues (reloaded);
    ASSERT_EQ (reloadedValues.size(), values.size());
    for (const auto& [id, value] : values)
    {
        ASSERT_EQ (reloadedValues.count (id), 1u) << id;
        const auto reloadedValue = reloadedValues.at (id);
        EXPECT_TRUE (reloadedValue == value || (std::isnan (reloadedValue) && std::isnan (value)))
            << id << ": " << value << " then " << reloadedValue;
    }
    EXPECT_EQ (bankText (reloaded), fixtureBank);
}
// The wrapper adds nothing to the sound: the same notes and parameter values play sample for
// sample as through the VST3 build, at the same block size.
TEST (Lv2Audio, PlaysWhatTheVst3PlaysSampleForSample)
{
    constexpr int numSamples = 24576, blockSize = 512;
    const std::vector<hostedBrindle::Note> notes { { 1000, 9600, 69 }, { 12000, 6000, 50 }, { 15000, 5000, 62 } };
    const std::pair<const char*, float> settings[] { { idOf (Param::envShape), 0 },  { idOf (Param::noteVol), 10 },
                                                     { idOf (Param::bandLimited), 1 }, { idOf (Param::cmdType), 2 },
                                                     { idOf (Param::cmdSpeed), 1 },  { idOf (Param::cmdSteps), 40 } };
    const auto midi = hostedBrindle::midiFor (notes);

    juce::String error;
    auto vst3 = hostedBrindle::load (48000.0, blockSize, error);
    ASSERT_NE (vst3, nullptr) << error.toStdString();
    for (const auto& [id, value] : settings)
        hostedBrindle::setPlain (*vst3, id, value);
    const auto expected = OfflineRenderer ({ blockSize }).render (*vst3, 48000.0, midi, numSamples);
    ASSERT_EQ (expected.getNumSamples(), numSamples);

    Lv2TestHost lv2 { BRINDLE_LV2_BUNDLE_PATH, pluginUri, 48000.0 };
    ASSERT_EQ (lv2.error(), "");
    for (const auto& [id, value] : settings)
        lv2.setControl (id, value);

    std::vector<float> played;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (const auto event : midi)
            if (event.samplePosition >= start && event.samplePosition < start + blockSize)
                lv2.sendMidi ({ event.data, event.data + event.numBytes }, static_cast<std::uint32_t> (event.samplePosition - start));
        const auto block = lv2.run (blockSize);
        played.insert (played.end(), block.begin(), block.end());
    }

    ASSERT_EQ (played.size(), static_cast<std::size_t> (numSamples));
    EXPECT_GT (rms (played), 0.01);
    for (int i = 0; i < numSamples; ++i)
        ASSERT_EQ (played[static_cast<std::size_t> (i)], expected.getSample (0, i)) << "first difference at sample " << i;
}

// A host may hand run() more frames than the largest block it announced: every frame is rendered,
// in pieces of at most that length, each MIDI event at its own frame, exactly as the same input
// handed over in blocks of that length.
TEST (Lv2Audio, ABlockLongerThanTheAnnouncedMaximumPlaysAsTheSameInputInShortBlocks)
{
    constexpr std::uint32_t maximum = 100, longBlock = 1000, numLongBlocks = 3;
    // Note-ons and -offs on the pieces' first and last frames, inside them, on a long block's last
    // frame and the next one's first; a bend in between.
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> events {
        { 0, { 0x90, 57, 100 } },    { 99, { 0x80, 57, 0 } },     { 100, { 0x90, 60, 90 } },  { 250, { 0xE0, 0, 80 } },
        { 333, { 0x80, 60, 0 } },    { 399, { 0x90, 64, 100 } },  { 999, { 0x80, 64, 0 } },   { 1000, { 0x90, 45, 110 } },
        { 1450, { 0xE0, 0, 40 } },   { 1999, { 0x90, 52, 70 } },  { 2001, { 0x80, 45, 0 } },  { 2777, { 0x80, 52, 0 } },
    };
    const std::pair<const char*, float> settings[] { { idOf (Param::envShape), 0 }, { idOf (Param::pitchBendRange), 7 },
                                                     { idOf (Param::cmdType), 2 },  { idOf (Param::cmdSpeed), 1 },
                                                     { idOf (Param::cmdSteps), 40 } };

    const auto render = [&] (std::uint32_t blockLength) {
        Lv2TestHost host { BRINDLE_LV2_BUNDLE_PATH, pluginUri, 48000.0, maximum };
        EXPECT_EQ (host.error(), "");
        for (const auto& [id, value] : settings)
            host.setControl (id, value);

        std::vector<float> played;
        for (std::uint32_t start = 0; start < longBlock * numLongBlocks; start += blockLength)
        {
            for (const auto& [frame, bytes] : events)
                if (frame >= start && frame < start + blockLength)
                    host.sendMidi (bytes, frame - start);
            const auto block = host.run (blockLength);
            played.insert (played.end(), block.begin(), block.end());
        }
        return played;
    };

    const auto expected = render (maximum);
    const auto played = render (longBlock);
    ASSERT_EQ (expected.size(), static_cast<std::size_t> (longBlock * numLongBlocks));
    ASSERT_EQ (played.size(), expected.size());
    EXPECT_GT (rms (expected), 0.01);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (played[i], expected[i]) << "first difference at frame " << i;
}

namespace
{
// Times the thread named `name` of this process went to sleep so far, or -1 without such a thread.
long voluntarySwitches (const std::string& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != juce::String (name))
            continue;
        juce::StringArray lines;
        lines.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }
    return -1;
}
} // namespace

// With an instance loaded and no window open, the plug-in's message thread sleeps until there is
// work: a message, a timer due (the parameter tree's, twice a second at rest), its end. It used to
// look for messages every millisecond.
TEST_F (Lv2Host, TheMessageThreadSleepsWhileNothingHappens)
{
    host.run();
    juce::Thread::sleep (500);

    constexpr int seconds = 3;
    const auto before = voluntarySwitches ("Brindle LV2 msg");
    ASSERT_GE (before, 0) << "no message thread";
    juce::Thread::sleep (seconds * 1000);
    const auto wakeUps = voluntarySwitches ("Brindle LV2 msg") - before;
    EXPECT_LT (wakeUps, 10 * seconds) << wakeUps << " wake-ups in " << seconds << " s";
}
#endif
