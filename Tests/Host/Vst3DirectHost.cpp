/*
 * Loads the built VST3 bundle's module and drives its plug-in through the SDK interfaces alone,
 * one block per call. The constructor runs the setup in a fixed order: factory, component,
 * controller, connection points, MIDI mapping, processor, setupProcessing, bus activation,
 * setActive and setProcessing. Each step that fails stores a message in failure and returns,
 * leaving the later steps undone, and Plugin's destructor undoes whatever was reached. process
 * wraps the caller's notes and changes in host objects that live on its own stack. It hands them
 * to IAudioProcessor::process and returns the left output.
 */
#include "Vst3DirectHost.h"

#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

// The SDK's interfaces are COM-style, released through release() and never deleted through a
// base pointer, so they have no virtual destructor.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace
{
// Interface ids are compared as raw bytes, over the whole size of a TUID.
bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

// The answer of a host object that is its one interface and FUnknown.
tresult answerQuery (FUnknown* self, const TUID own, const TUID wanted, void** obj)
{
    // Only FUnknown and the object's own interface are answered. For any other id the out-pointer
    // is set to null and the result is kNoInterface.
    const auto known = sameIid (wanted, FUnknown_iid) || sameIid (wanted, own);
    *obj = known ? self : nullptr;
    return known ? kResultOk : kNoInterface;
}

// The host's objects live on the stack of one process call: counting references is not needed.
#define BRINDLE_HOST_OBJECT_REFS                                          \
    uint32 PLUGIN_API addRef() override { return 1; }                   \
    uint32 PLUGIN_API release() override { return 1; }

// A read-only list of input events built once from the caller's notes, in the order they are
// given.
class EventList final : public Vst::IEventList
{
public:
    explicit EventList (std::vector<Vst::Event> eventsToSend) : events (std::move (eventsToSend)) {}

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        return answerQuery (this, Vst::IEventList_iid, wanted, obj);
    }
    BRINDLE_HOST_OBJECT_REFS

    int32 PLUGIN_API getEventCount() override { return static_cast<int32> (events.size()); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        // An index outside the list gives kResultFalse and leaves e untouched.
        if (index < 0 || index >= getEventCount())
            return kResultFalse;
        e = events[static_cast<std::size_t> (index)];
        return kResultOk;
    }

    // The plug-in cannot add events, so the list stays exactly as built.
    tresult PLUGIN_API addEvent (Vst::Event&) override { return kResultFalse; }

private:
    std::vector<Vst::Event> events;
};

// One parameter's points for one block, read straight from the caller's Change without copying
// them.
class ParamValueQueue final : public Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue (const Vst3DirectHost::Change& c) : change (c) {}

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        return answerQuery (this, Vst::IParamValueQueue_iid, wanted, obj);
    }
    BRINDLE_HOST_OBJECT_REFS

    Vst::ParamID PLUGIN_API getParameterId() override { return change.id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (change.points.size()); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        const auto& point = change.points[static_cast<std::size_t> (index)];
        // Points are handed over in the order and with the offsets the caller gave them; the queue
        // does not sort them, so a Change's points must already be in offset order.
        sampleOffset = point.offset;
        value = point.value;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    // A reference, so the Change must outlive the queue; in process both live only for the one
    // call.
    const Vst3DirectHost::Change& change;
};

class ParameterChanges final : public Vst::IParameterChanges
{
public:
    // One queue per Change in the caller's order, so index i of getParameterData is changes[i];
    // the same id given twice yields two queues.
    explicit ParameterChanges (const std::vector<Vst3DirectHost::Change>& changes)
    {
        for (const auto& change : changes)
            queues.emplace_back (change);
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        return answerQuery (this, Vst::IParameterChanges_iid, wanted, obj);
    }
    BRINDLE_HOST_OBJECT_REFS

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // An index outside the range gives a null queue.
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<std::size_t> (index)] : nullptr;
    }

    // The plug-in cannot add output changes; it always gets null.
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

private:
    std::vector<ParamValueQueue> queues;
};

#undef BRINDLE_HOST_OBJECT_REFS

// Returns null when the object is null or refuses the interface. A pointer it does return is
// handed to an Owned wrapper, which releases it.
template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

// Releases an interface pointer the plug-in handed out.
struct Releaser
{
    void operator() (FUnknown* object) const
    {
        if (object != nullptr)
            object->release();
    }
};
template <typename Interface>
using Owned = std::unique_ptr<Interface, Releaser>;

// String128 holds UTF-16 units; they are read as JUCE UTF-16 characters up to the terminating
// zero.
juce::String titleOf (const Vst::String128 title)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (title)));
}
} // namespace

// Everything taken from the module, kept behind a pointer so the header needs none of the SDK's
// interfaces.
struct Vst3DirectHost::Plugin
{
    explicit Plugin (const juce::File& bundle) : module (vst3Module::libraryIn (bundle)) {}

    // Teardown mirrors setup: stop processing, deactivate only if activation succeeded, disconnect
    // both directions, then drop the handed-out interfaces before terminating controller and
    // component.
    ~Plugin()
    {
        if (processor != nullptr)
            processor->setProcessing (false);
        if (component != nullptr && active)
            component->setActive (false);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection.get());
            controllerConnection->disconnect (componentConnection.get());
        }
        // The mapping, connection points and processor are released before terminate() is called
        // on the objects they were queried from.
        mapping.reset();
        componentConnection.reset();
        controllerConnection.reset();
        processor.reset();
        if (controller != nullptr)
            controller->terminate();
        controller.reset();
        if (component != nullptr)
            component->terminate();
        component.reset();
        factory.reset();
    }

    // Declared first, so it is destroyed after every Owned member; the module's code implements
    // each of those interfaces.
    vst3Module::ModuleHandle module;
    Owned<IPluginFactory> factory;
    Owned<Vst::IComponent> component;
    Owned<Vst::IEditController> controller;
    Owned<Vst::IAudioProcessor> processor;
    Owned<Vst::IConnectionPoint> componentConnection, controllerConnection;
    Owned<Vst::IMidiMapping> mapping;
    // True only after setActive(true) returned kResultOk, so the destructor deactivates only what
    // was activated.
    bool active = false;
    // The largest block given to setupProcessing; process refuses any longer block.
    int maximumBlockSize = 0;
};

Vst3DirectHost::Vst3DirectHost (const juce::File& bundle, double sampleRate, int maximumBlockSize)
    : plugin (std::make_unique<Plugin> (bundle))
{
    auto& p = *plugin;
    p.maximumBlockSize = maximumBlockSize;

    // Without an entered module no symbol can be looked up, so setup stops here.
    if (! p.module.isEntered())
    {
        failure = "the module did not open or enter";
        return;
    }

    using GetFactory = IPluginFactory* (*)();
    // The factory is taken from the exported GetPluginFactory entry point, and its pointer is
    // released through Owned.
    auto* getFactory = reinterpret_cast<GetFactory> (p.module.symbol ("GetPluginFactory"));
    p.factory.reset (getFactory != nullptr ? getFactory() : nullptr);
    if (p.factory == nullptr)
    {
        failure = "no factory";
        return;
    }

    // The first class with the audio effect category that creates an IComponent is used, and the
    // loop ends as soon as one is made.
    for (int32 i = 0; i < p.factory->countClasses() && p.component == nullptr; ++i)
    {
        PClassInfo info;
        if (p.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            void* object = nullptr;
            if (p.factory->createInstance (info.cid, Vst::IComponent_iid, &object) == kResultOk)
                p.component.reset (static_cast<Vst::IComponent*> (object));
        }
    }
    // Components and controllers are initialised with no host context.
    if (p.component == nullptr || p.component->initialize (nullptr) != kResultOk)
    {
        failure = "the component was not made";
        return;
    }

    // The controller is a separate class whose id the component names, and it is made by the same
    // factory.
    TUID controllerId;
    void* object = nullptr;
    if (p.component->getControllerClassId (controllerId) != kResultOk
        || p.factory->createInstance (controllerId, Vst::IEditController_iid, &object) != kResultOk)
    {
        failure = "the controller was not made";
        return;
    }
    p.controller.reset (static_cast<Vst::IEditController*> (object));
    if (p.controller->initialize (nullptr) != kResultOk)
    {
        failure = "the controller did not initialise";
        return;
    }

    // Both sides must expose connection points. They are connected in both directions so messages
    // travel each way.
    p.componentConnection.reset (query<Vst::IConnectionPoint> (p.component.get(), Vst::IConnectionPoint_iid));
    p.controllerConnection.reset (query<Vst::IConnectionPoint> (p.controller.get(), Vst::IConnectionPoint_iid));
    if (p.componentConnection == nullptr || p.controllerConnection == nullptr)
    {
        failure = "no connection points";
        return;
    }
    p.componentConnection->connect (p.controllerConnection.get());
    p.controllerConnection->connect (p.componentConnection.get());

    // The MIDI mapping is optional: without it mappedParameter always answers nullopt, and setup
    // goes on.
    p.mapping.reset (query<Vst::IMidiMapping> (p.controller.get(), Vst::IMidiMapping_iid));
    p.processor.reset (query<Vst::IAudioProcessor> (p.component.get(), Vst::IAudioProcessor_iid));
    if (p.processor == nullptr)
    {
        failure = "no audio processor";
        return;
    }

    // The setup uses realtime mode, 32-bit float samples, the host's largest block and its sample
    // rate.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlockSize, sampleRate };
    if (p.processor->setupProcessing (setup) != kResultOk)
    {
        failure = "setupProcessing refused";
        return;
    }
    // Event input bus 0 and audio output bus 0 are switched on before activation.
    p.component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
    p.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    p.active = p.component->setActive (true) == kResultOk;
    // Only kResultFalse from setProcessing counts as failure; other results, such as
    // kNotImplemented, are accepted.
    if (! p.active || p.processor->setProcessing (true) == kResultFalse)
        failure = "the component did not start processing";
}

Vst3DirectHost::~Vst3DirectHost() = default;

// Parameters whose info the controller refuses are skipped, so positions in the result need not
// match controller indices.
std::vector<Vst3DirectHost::ParameterInfo> Vst3DirectHost::parameters() const
{
    std::vector<ParameterInfo> result;
    if (plugin->controller == nullptr)
        return result;

    for (int32 i = 0; i < plugin->controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (plugin->controller->getParameterInfo (i, info) == kResultOk)
            result.push_back ({ info.id, titleOf (info.title), info.stepCount, info.flags });
    }
    return result;
}

// Enumerates the parameters anew on each call and returns the first whose title matches exactly.
std::optional<Vst3DirectHost::ParameterInfo> Vst3DirectHost::parameterTitled (const juce::String& title) const
{
    for (const auto& info : parameters())
        if (info.title == title)
            return info;
    return std::nullopt;
}

// Asks about event bus 0; only kResultTrue counts as a mapping, and any other answer gives
// nullopt.
std::optional<Vst::ParamID> Vst3DirectHost::mappedParameter (int channel, int controller) const
{
    Vst::ParamID id = Vst::kNoParamId;
    if (plugin->mapping == nullptr
        || plugin->mapping->getMidiControllerAssignment (0, static_cast<int16> (channel), static_cast<Vst::CtrlNumber> (controller), id)
               != kResultTrue)
        return std::nullopt;
    return id;
}

std::vector<float> Vst3DirectHost::process (int numSamples, const std::vector<Note>& notes, const std::vector<Change>& changes)
{
    // Input buffers are zero-filled, so the plug-in reads silence on both input channels.
    std::vector<float> left (static_cast<std::size_t> (numSamples)), right (left.size()), inLeft (left.size()), inRight (left.size());
    // After a failed setup, or for a block longer than setupProcessing allowed, nothing is
    // processed and the result is empty.
    if (! failure.isEmpty() || numSamples > plugin->maximumBlockSize)
        return {};

    std::vector<Vst::Event> events;
    for (const auto& note : notes)
    {
        Vst::Event e {};
        e.busIndex = 0;
        e.sampleOffset = note.offset;
        if (note.on)
        {
            e.type = Vst::Event::kNoteOnEvent;
            // The fields are channel, pitch, tuning 0, velocity scaled to 0..1 (100 gives about
            // 0.787), length 0 and note id -1.
            e.noteOn = { static_cast<int16> (note.channel), static_cast<int16> (note.pitch), 0.0f,
                         static_cast<float> (note.velocity) / 127.0f, 0, -1 };
        }
        else
        {
            e.type = Vst::Event::kNoteOffEvent;
            // The fields are channel, pitch, release velocity 0, note id -1 and tuning 0.
            e.noteOff = { static_cast<int16> (note.channel), static_cast<int16> (note.pitch), 0.0f, -1, 0.0f };
        }
        events.push_back (e);
    }
    // Both lists live on this stack frame; the changes are only referenced, so the caller's vector
    // must stay alive until process returns.
    EventList eventList (std::move (events));
    ParameterChanges parameterChanges (changes);

    float* outputs[] { left.data(), right.data() };
    float* inputs[] { inLeft.data(), inRight.data() };
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    inputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputs;
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputs;

    // The block carries one stereo input bus and one stereo output bus, with the parameter points
    // and note events as its inputs.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = &parameterChanges;
    data.inputEvents = &eventList;

    // If the plug-in refuses the block, the result is empty; otherwise it is the left channel, and
    // the right channel is dropped.
    if (plugin->processor->process (data) != kResultOk)
        return {};
    return left;
}
