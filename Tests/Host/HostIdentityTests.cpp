/*
 * Checks the identity a host reads from the bundle: the scan description, the factory's vendor and
 * classes read straight from the bundle, and the buses of a loaded instance. It also checks the
 * parameter list against hostContract and the program list through the VST3 IUnitInfo interface.
 * The fixture loads a fresh instance at 48000 Hz for each of its tests.
 */
#include "Host/HostedBrindle.h"
#include "Host/Vst3FactoryInfo.h"
#include "PlainParameters.h"
#include "Support/HostContract.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
class HostIdentity : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests use instance
    // without checking it.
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
    // Exactly one description: the bundle exposes a single instrument.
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
    // The kUnicode flag must be set among the factory flags.
    EXPECT_NE (info->flags & Steinberg::PFactoryInfo::kUnicode, 0);

    // The processor class is picked by its category; the controller class is counted separately
    // below.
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

    // Exactly one controller class beside the processor.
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

// Every parameter of the host contract, in its order, as a host reads it from the bundle, then the
// bypass; after them only the parameters of the MIDI mapping, which no host may automate.
TEST_F (HostIdentity, TheContractsParametersInOrderThenTheBypass)
{
    const auto& parameters = instance->getParameters();
    const auto& expected = hostContract::parameters();
    // Strictly more than the contract and the bypass, because the MIDI mapping parameters follow
    // them.
    ASSERT_GT (parameters.size(), static_cast<int> (expected.size()) + 1);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto* p = parameters[static_cast<int> (i)];
        ASSERT_TRUE (plainParameters::find (e.id).has_value()) << "the renderer's --set does not know it";

        // The id lookup must find the same object that sits at position i, which pins the order.
        EXPECT_EQ (plainParameters::findOn (*instance, e.id), p) << "position " << i;
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_TRUE (p->isDiscrete()) << "hosts would draw it as a continuous knob";
        // getNumSteps counts the values, so a range of 0 to 15 gives 16 steps, and 15 after
        // subtracting one.
        EXPECT_EQ (p->getNumSteps() - 1, e.maximum - e.minimum) << "the VST3 step count";
        EXPECT_NEAR (p->getDefaultValue(), hostContract::toNormalised (e, e.defaultValue), 1.0e-6);

        // Checks every value up to minimum + 40, then triples. For minimum 0 and maximum 200 this
        // checks 0 to 40, then 120, and stops at 360.
        for (int value = e.minimum; value <= e.maximum; value = value < e.minimum + 40 ? value + 1 : value * 3)
        {
            const auto shown = p->getText (hostContract::toNormalised (e, value), 100);
            EXPECT_EQ (shown, hostContract::textOf (e, value)) << "value " << value;
        }

        // The top of the normalised range must show the maximum's text.
        const auto top = p->getText (1.0f, 100);
        EXPECT_EQ (top, hostContract::textOf (e, e.maximum));
    }

    // The bypass sits right after the contract's parameters, yet it is not found under the id
    // "bypass".
    auto* bypass = parameters[static_cast<int> (expected.size())];
    EXPECT_EQ (instance->getBypassParameter(), bypass);
    EXPECT_EQ (plainParameters::findOn (*instance, "bypass"), nullptr);

    // 16 channels of 128 controllers, channel pressure and the wheel.
    EXPECT_EQ (parameters.size(), static_cast<int> (expected.size()) + 1 + 16 * 130);
    // Every parameter after the bypass is a MIDI mapping: not automatable, and named from "MIDI CC
    // ".
    for (int i = static_cast<int> (expected.size()) + 1; i < parameters.size(); ++i)
    {
        const auto* mapped = parameters[i];
        ASSERT_NE (mapped, nullptr);
        EXPECT_FALSE (mapped->isAutomatable()) << mapped->getName (100);
        EXPECT_TRUE (mapped->getName (100).startsWith ("MIDI CC ")) << i;
    }
}

// The wrapper lists the single program in a program list; a host shows it by its name.
TEST_F (HostIdentity, TheSingleProgramIsListedByName)
{
    // Collects the VST3 IComponent behind the instance; the pointer stays null if the instance is
    // not a VST3 client.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    // Queries IUnitInfo on the component; the pointer tests false if the component does not
    // implement it.
    Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (visitor.component);
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    // The program is asked for by the list's own id, and its UTF-16 name is converted for the
    // comparison.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
}
} // namespace
