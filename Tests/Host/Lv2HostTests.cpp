// The built LV2 bundle in a small lilv host (Lv2TestHost): the declarations a host builds its
// controls from, the values it may show before the plug-in tells it anything, the messages it
// sends in the declared types, and the plug-in's own changes on its control output.

#include "Lv2TestHost.h"
#include "Engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#ifdef BRINDLE_LV2_BUNDLE_PATH
namespace
{
using State = std::vector<std::pair<std::string, std::string>>;
using Values = std::map<std::string, double>;

const std::string pluginUri = BRINDLE_LV2_URI;

// JUCE's wrapper stores the processor's state under <plug-in URI>:StateString, base64-encoded.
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

// Every parameter entry (<PARAM id value/>) of the state's parameter tree.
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

Values parameterValues (const State& state)
{
    Values values;
    if (auto xml = stateXml (state))
        forEachParameterEntry (*xml, [&] (juce::XmlElement& entry) {
            values[entry.getStringAttribute ("id").toStdString()] = entry.getDoubleAttribute ("value");
        });
    return values;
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

const Lv2TestHost::Property* find (const std::vector<Lv2TestHost::Property>& properties, const std::string& id)
{
    for (const auto& property : properties)
        if (property.id == id)
            return &property;
    return nullptr;
}

class Lv2Host : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ (host.error(), ""); }

    Lv2TestHost host { BRINDLE_LV2_BUNDLE_PATH, pluginUri };
};
} // namespace

// Ardour 7 makes a property a toggle only for rdfs:range atom:Bool and steps it in whole numbers
// only for atom:Int (it reads no lv2:portProperty on a property); it takes the bounds and the
// default from lv2:minimum, lv2:maximum and lv2:default.
TEST_F (Lv2Host, EveryParameterIsAPropertyWhoseRangeGivesItsControl)
{
    EXPECT_EQ (host.properties().size(), numParameters);

    for (const auto& row : parameterTable)
    {
        const auto* property = find (host.properties(), row.id);
        ASSERT_NE (property, nullptr) << row.id;
        EXPECT_TRUE (property->readable) << row.id;
        EXPECT_EQ (property->range, row.isSwitch ? lv2Uris::atomBool : lv2Uris::atomInt) << row.id;
        EXPECT_TRUE (property->hasDefault && property->hasMinimum && property->hasMaximum) << row.id;
    }
}

// JUCE's wrapper answers no patch:Get and reports no value before one changes, so a host has only
// lv2:default to show: it must be what the plug-in starts with.
TEST_F (Lv2Host, TheDeclaredDefaultsAreTheValuesAfterInstantiation)
{
    host.run();
    const auto values = parameterValues (host.saveState());
    ASSERT_FALSE (values.empty());

    for (const auto& property : host.properties())
    {
        ASSERT_EQ (values.count (property.id), 1u) << property.id;
        EXPECT_EQ (values.at (property.id), property.defaultValue) << property.id;
    }
}

// A host sends values as atoms of the declared range (Ardour: atom:Bool for a toggle, atom:Int for
// an integer); both ends of the declared range must arrive unchanged.
TEST_F (Lv2Host, HostValuesOfTheDeclaredTypeReachTheParametersAtBothEndsOfTheRange)
{
    for (const auto end : { &Lv2TestHost::Property::maximum, &Lv2TestHost::Property::minimum })
    {
        for (const auto& property : host.properties())
            host.sendPatchSet (property.uri, property.range, property.*end);
        host.run();

        const auto values = parameterValues (host.saveState());
        for (const auto& property : host.properties())
        {
            ASSERT_EQ (values.count (property.id), 1u) << property.id;
            EXPECT_EQ (values.at (property.id), property.*end) << property.id << " from " << property.range;
        }
    }
}

// A change made on the plug-in's side (here a restored state; a knob in the window takes the same
// way out) reaches the control output as patch:Set of a readable property with an atom:Float
// value. Ardour 7.3 stores a patch:Set value of a property it knows only when it is atom:Float or
// atom:Path.
TEST_F (Lv2Host, APluginSideChangeReachesTheControlOutputAsAPatchSet)
{
    host.run();
    const Values changes { { paramId::sample, 5 }, { paramId::envShape, 2 }, { paramId::noteVol, 3 },
                           { paramId::bandLimited, 1 } };
    ASSERT_TRUE (host.restoreState (withParameterValues (host.saveState(), changes)));
    const auto messages = host.run();

    for (const auto& [id, value] : changes)
    {
        const auto* property = find (host.properties(), id);
        ASSERT_NE (property, nullptr) << id;
        EXPECT_TRUE (property->readable) << id;

        const auto message = std::find_if (messages.begin(), messages.end(),
                                           [&] (const auto& m) { return m.property == property->uri; });
        ASSERT_NE (message, messages.end()) << id << ": no patch:Set in " << messages.size() << " messages";
        EXPECT_EQ (message->valueType, lv2Uris::atomFloat) << id;
        EXPECT_EQ (message->value, value) << id;
    }
}
#endif
