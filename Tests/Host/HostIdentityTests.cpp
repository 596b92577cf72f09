#include "Host/HostedBrindle.h"
#include "Host/Vst3FactoryInfo.h"
#include "PlainParameters.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
class HostIdentity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = hostedBrindle::load (48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error.toStdString();
    }

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST (HostScan, DescriptionShowsTheInstrumentIdentity)
{
    juce::String error;
    const auto descriptions = hostedBrindle::describe (error);
    ASSERT_EQ (descriptions.size(), 1u) << error.toStdString();

    const auto& d = descriptions.front();
    EXPECT_EQ (d.name, "Brindle");
    EXPECT_EQ (d.manufacturerName, "Tallowick Development");
    EXPECT_EQ (d.version, "1.0.3");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.category.contains ("Instrument")) << d.category;
    EXPECT_TRUE (d.category.contains ("Synth")) << d.category;
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostScan, FactoryDeclaresVendorSdkAndClassFlags)
{
    juce::String error;
    const auto info = Vst3FactoryInfo::read (hostedBrindle::bundle(), error);
    ASSERT_TRUE (info.has_value()) << error.toStdString();

    EXPECT_EQ (info->vendor, "Tallowick Development");
    EXPECT_NE (info->flags & Steinberg::PFactoryInfo::kUnicode, 0);

    const auto component = std::find_if (info->classes.begin(), info->classes.end(),
                                         [] (const auto& c) { return c.category == "Audio Module Class"; });
    ASSERT_NE (component, info->classes.end());

    EXPECT_EQ (component->name, "Brindle");
    EXPECT_EQ (component->vendor, "Tallowick Development");
    EXPECT_EQ (component->version, "1.0.3");
    EXPECT_EQ (component->subCategories, "Instrument|Synth");
    EXPECT_EQ (component->sdkVersion, "VST 3.7.2");
    EXPECT_EQ (component->classFlags, 2u);
    EXPECT_EQ (component->cardinality, Steinberg::PClassInfo::kManyInstances);

    const auto controllers = std::count_if (info->classes.begin(), info->classes.end(),
                                            [] (const auto& c) { return c.category == "Component Controller Class"; });
    EXPECT_EQ (controllers, 1);
}

TEST_F (HostIdentity, InstanceAcceptsMidiWithStereoInputAndOutputBuses)
{
    EXPECT_EQ (instance->getName(), "Brindle");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);

    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    int defaultValue;
    std::vector<const char*> texts; // one per plain value from the minimum; empty: the decimal number
};

const std::vector<ExpectedParameter>& expectedParameters()
{
    static const std::vector<ExpectedParameter> table {
        { "sample", "Active Sample", 1, {} },
        { "ornament", "Active Ornament", 0, {} },
        { "perfectTune", "Native/Perfect Pitch", 1, { "Native Pitch", "Perfect Pitch" } },
        { "envShape", "Envelope/Tone", 4, { "8", "A", "C", "E", "F" } },
        { "envMode", "Manual Envelope Toggle", 0, { "Off", "On" } },
        { "manualEnvVal", "Manual Envelope Value", 0, {} },
        { "ratioIdx", "Ratio", 0, { "1:1", "3:4", "1:2", "1:4", "3:1", "5:2", "2:1", "3:2" } },
        { "cmdType", "Command", 0,
          { "No command", "Tone down", "Tone up", "Tone portamento", "Envelope down", "Envelope up", "Gate",
            "Sample start step", "Ornament start step" } },
        { "cmdSpeed", "Command Speed", 0, {} },
        { "cmdSteps", "Command Steps", 0, {} },
        { "gateOn", "Gate Sound On", 0, {} },
        { "gateOff", "Gate Sound Off", 0, {} },
        { "smpStartStep", "Sample Start Step", 0, {} },
        { "ornStartStep", "Ornament Start Step", 0, {} },
        { "patternNoise", "Global Noise", 0, {} },
        { "noteVol", "Global Volume", 15,
          { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F" } },
        { "bandLimited", "Band-Limited Output", 0, { "Off", "On" } },
    };
    return table;
}

TEST_F (HostIdentity, SeventeenParametersInOrderThenTheBypass)
{
    const auto& parameters = instance->getParameters();
    const auto& expected = expectedParameters();
    ASSERT_EQ (parameters.size(), static_cast<int> (expected.size()) + 1);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto* p = parameters[static_cast<int> (i)];
        const auto range = plainParameters::find (e.id);
        ASSERT_TRUE (range.has_value());

        EXPECT_EQ (plainParameters::findOn (*instance, e.id), p) << "position " << i;
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_TRUE (p->isDiscrete()) << "hosts would draw it as a continuous knob";
        EXPECT_EQ (p->getNumSteps() - 1, range->maximum - range->minimum) << "the VST3 step count";
        EXPECT_NEAR (p->getDefaultValue(), plainParameters::toNormalised (*range, e.defaultValue), 1.0e-6);

        for (int value = range->minimum; value <= range->maximum; value = value < range->minimum + 40 ? value + 1 : value * 3)
        {
            const auto shown = p->getText (plainParameters::toNormalised (*range, value), 100);
            const auto wanted = e.texts.empty() ? juce::String (value)
                                                : juce::String (e.texts.at (static_cast<size_t> (value - range->minimum)));
            EXPECT_EQ (shown, wanted) << "value " << value;
        }

        const auto top = p->getText (1.0f, 100);
        EXPECT_EQ (top, e.texts.empty() ? juce::String (range->maximum) : juce::String (e.texts.back()));
    }

    auto* bypass = parameters.getLast();
    EXPECT_EQ (instance->getBypassParameter(), bypass);
    EXPECT_EQ (plainParameters::findOn (*instance, "bypass"), nullptr);
}

// The wrapper lists the single program in a program list; a host shows it by its name.
TEST_F (HostIdentity, TheSingleProgramIsListedByName)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (visitor.component);
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
}
} // namespace
