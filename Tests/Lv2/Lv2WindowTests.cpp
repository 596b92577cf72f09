// The LV2 wrapper's instance and window driven as a host drives them: ports connected to the
// test's buffers, the window inside a parent window on the display, the UI's write and touch
// functions recorded, idle calls for the messages.

#ifdef BRINDLE_LV2_URI
#include "Lv2/DspInstance.h"
#include "Lv2/WindowInstance.h"
#include "Support/EditorTestSupport.h"
#include "Widgets/ValueDragBox.h"

#include <lv2/atom/util.h>
#include <lv2/state/state.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> uris;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

// What the host hears from the window, in order.
struct HostRecord
{
    struct Event
    {
        std::uint32_t port;
        enum Kind { write, touchBegin, touchEnd } kind;
        float value;
    };
    std::vector<Event> events;

    static void write (LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                       const void* buffer)
    {
        if (size == sizeof (float) && protocol == 0)
            static_cast<HostRecord*> (controller)->events.push_back ({ port, Event::write, *static_cast<const float*> (buffer) });
    }

    static void touch (LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed)
    {
        static_cast<HostRecord*> (handle)->events.push_back ({ port, grabbed ? Event::touchBegin : Event::touchEnd, 0.0f });
    }

    std::vector<Event> writes() const
    {
        std::vector<Event> result;
        for (const auto& e : events)
            if (e.kind == Event::write)
                result.push_back (e);
        return result;
    }
};

std::uint32_t portOf (Param parameter)
{
    return static_cast<std::uint32_t> (parameter);
}

const juce::XmlElement* parameterEntry (const juce::XmlElement& element, const char* id)
{
    for (const auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("PARAM") && child->getStringAttribute ("id") == id)
            return child;
        if (const auto* found = parameterEntry (*child, id))
            return found;
    }
    return nullptr;
}

// State as a host keeps it: the value stored under each key.
struct StoredState
{
    std::map<LV2_URID, std::string> values;

    static LV2_State_Status store (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                   std::uint32_t, std::uint32_t)
    {
        static_cast<StoredState*> (handle)->values[key] = std::string (static_cast<const char*> (value), size);
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                 std::uint32_t* flags)
    {
        const auto& values = static_cast<StoredState*> (handle)->values;
        const auto found = values.find (key);
        if (found == values.end())
            return nullptr;
        *size = found->second.size();
        *type = mapUri (nullptr, LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.data();
    }
};

const LV2_URID stateKey = mapUri (nullptr, (std::string (BRINDLE_LV2_URI) + lv2Ports::stateKeySuffix).c_str());

// One instance with its ports, as long as the test runs, and its window once opened. The instance
// runs its blocks on this thread; the window's idle calls run the messages.
class Lv2Instance : public ::testing::Test
{
protected:
    Lv2Instance()
    {
        for (const auto& row : parameterTable)
            controls[static_cast<std::size_t> (row.index)] = static_cast<float> (row.defaultValue);
        for (std::uint32_t port = 0; port < lv2Ports::numParameterPorts; ++port)
            dsp.connect (port, &controls[port]);
        dsp.connect (lv2Ports::eventInput, eventsIn.data());
        dsp.connect (lv2Ports::noticeOutput, noticesOut.data());
        dsp.connect (lv2Ports::firstAudioOutput, left.data());
        dsp.connect (lv2Ports::firstAudioOutput + 1, right.data());
        dsp.activate();

        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (eventsIn.data());
        sequence->atom.type = mapUri (nullptr, LV2_ATOM__Sequence);
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
    }

    ~Lv2Instance() override
    {
        window.reset();
        parent.removeFromDesktop();
        loop.reset();
    }

    // The window inside a parent window, as a host opens it; with `tellPorts`, the host then tells
    // it what every port holds, as hosts do before its first idle.
    void openWindow (bool tellPorts = true)
    {
        // As in a host, the window's thread (this one) runs the messages while a window is open;
        // the parent stands for the host's own window, on the same thread.
        loop = std::make_unique<juce::SharedResourcePointer<lv2Wrapper::HostDrivenLoop>>();
        parent.setSize (900, 400);
        parent.addToDesktop (0);
        parent.setVisible (true);
        window = std::make_unique<lv2Wrapper::WindowInstance> (dsp, &HostRecord::write, &host, parent.getWindowHandle(),
                                                                nullptr, &touchFeature);
        if (tellPorts)
            tellWindowThePorts();
    }

    void tellWindowThePorts()
    {
        for (std::uint32_t port = 0; port < lv2Ports::numParameterPorts; ++port)
            window->portEvent (port, sizeof (float), 0, &controls[port]);
    }

    // The host moves its control: the port's value, and a port event if a window is open.
    void setPort (Param parameter, float value)
    {
        controls[static_cast<std::size_t> (parameter)] = value;
        if (window != nullptr)
            window->portEvent (portOf (parameter), sizeof (float), 0, &controls[static_cast<std::size_t> (parameter)]);
    }

    void runBlock()
    {
        auto* notices = reinterpret_cast<LV2_Atom*> (noticesOut.data());
        notices->type = 0;
        notices->size = static_cast<std::uint32_t> (noticesOut.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
        dsp.run (256);
    }

    // The host's idle calls for `milliseconds`.
    void idle (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
        while (juce::Time::getMillisecondCounter() < end)
        {
            window->idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    template <typename Predicate>
    bool idleUntil (Predicate done, int timeoutMilliseconds = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            idle (10);
        }
        return true;
    }

    bool noticeSaysStateChanged()
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (noticesOut.data());
        if (sequence->atom.type != mapUri (nullptr, LV2_ATOM__Sequence))
            return false;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
            if (event->body.type == mapUri (nullptr, LV2_ATOM__Object)
                && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == mapUri (nullptr, LV2_STATE__StateChanged))
                return true;
        return false;
    }

    template <typename ComponentType>
    ComponentType& control (const char* componentID)
    {
        auto* editor = dsp.getProcessor().getActiveEditor();
        auto* found = editor != nullptr ? editorTest::find<ComponentType> (*editor, componentID) : nullptr;
        if (found == nullptr)
            throw std::runtime_error (std::string ("no control ") + componentID);
        return *found;
    }

    // The value the window's control for `parameter` shows.
    double shown (Param parameter)
    {
        switch (parameter)
        {
            case Param::sample:         return control<juce::Slider> ("sampleKnob").getValue();
            case Param::noteVol:        return control<juce::Slider> ("volumeKnob").getValue();
            case Param::pitchBendRange: return control<juce::ComboBox> ("bendRangeBox").getSelectedItemIndex();
            case Param::velocityOn:     return control<juce::Button> ("velocityButton").getToggleState() ? 1.0 : 0.0;
            default:                    throw std::runtime_error ("no control in this test for the parameter");
        }
    }

    // The parameter's value in the state the instance saves for the host.
    double saved (Param parameter)
    {
        StoredState state;
        if (dsp.save (&StoredState::store, &state) != LV2_STATE_SUCCESS || state.values.count (stateKey) == 0)
            throw std::runtime_error ("no state saved");

        const auto& text = state.values.at (stateKey);
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (juce::String::fromUTF8 (text.c_str())))
            throw std::runtime_error ("the state is not base64");
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        if (const auto* entry = xml != nullptr ? parameterEntry (*xml, rowOf (parameter).id) : nullptr)
            return entry->getDoubleAttribute ("value");
        throw std::runtime_error (std::string ("no saved value for ") + rowOf (parameter).id);
    }

    // The host restores a state through the instance: the processor's values with these changes.
    void restoreState (std::initializer_list<std::pair<Param, float>> changes)
    {
        BrindleAudioProcessor source;
        auto& tree = source.getValueTreeState();
        for (const auto& [parameter, value] : changes)
            tree.getParameter (rowOf (parameter).id)->setValueNotifyingHost (
                tree.getParameter (rowOf (parameter).id)->convertTo0to1 (value));
        juce::MemoryBlock block;
        source.getStateInformation (block);

        StoredState state;
        const auto text = block.toBase64Encoding();
        state.values[stateKey] = std::string (text.toRawUTF8()) + '\0';
        ASSERT_EQ (dsp.restore (&StoredState::retrieve, &state), LV2_STATE_SUCCESS);
    }

    std::vector<HostRecord::Event> writesTo (Param parameter) const
    {
        std::vector<HostRecord::Event> result;
        for (const auto& write : host.writes())
            if (write.port == portOf (parameter))
                result.push_back (write);
        return result;
    }

    LV2_URID_Map map { nullptr, mapUri };
    lv2Wrapper::DspInstance dsp { 48000.0, 512, map };
    std::array<float, numParameters> controls {};
    std::vector<std::uint64_t> eventsIn = std::vector<std::uint64_t> (512), noticesOut = std::vector<std::uint64_t> (512);
    std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);

    HostRecord host;
    LV2UI_Touch touchFeature { &host, &HostRecord::touch };
    std::unique_ptr<juce::SharedResourcePointer<lv2Wrapper::HostDrivenLoop>> loop;
    juce::Component parent;
    std::unique_ptr<lv2Wrapper::WindowInstance> window;
};

// The window open from the start, on the defaults, with a block run.
class Lv2Window : public Lv2Instance
{
protected:
    Lv2Window()
    {
        openWindow();
        runBlock();
        idle (100);
    }
};
} // namespace

// Opened on the defaults, which the host holds too: nothing to tell it.
TEST_F (Lv2Window, OpensWithoutWritingWhatTheHostHolds)
{
    EXPECT_NE (dsp.getProcessor().getActiveEditor(), nullptr);
    EXPECT_TRUE (host.events.empty()) << host.events.size() << " events, the first on port " << host.events.front().port;
}

// A knob dragged in the window: touch begin, the writes of its values to its port, touch end;
// the host's echo of the last value on the port changes nothing and is not written back.
TEST_F (Lv2Window, AKnobDraggedInTheWindowIsWrittenToItsPortBetweenTouchBeginAndEnd)
{
    auto& knob = control<juce::Slider> ("volumeKnob");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (editorTest::mouseEvent (knob, centre));
    knob.mouseDrag (editorTest::mouseEvent (knob, centre.translated (0.0f, 30.0f)));
    knob.mouseDrag (editorTest::mouseEvent (knob, centre.translated (0.0f, 60.0f)));
    knob.mouseUp (editorTest::mouseEvent (knob, centre.translated (0.0f, 60.0f)));
    idle (50);

    const auto port = portOf (Param::noteVol);
    ASSERT_GE (host.events.size(), 3u);
    EXPECT_EQ (host.events.front().kind, HostRecord::Event::touchBegin);
    EXPECT_EQ (host.events.front().port, port);
    EXPECT_EQ (host.events.back().kind, HostRecord::Event::touchEnd);
    EXPECT_EQ (host.events.back().port, port);

    const auto writes = host.writes();
    ASSERT_FALSE (writes.empty());
    for (const auto& write : writes)
        EXPECT_EQ (write.port, port);
    const auto volume = dsp.getProcessor().getValueTreeState().getRawParameterValue (idOf (Param::noteVol))->load();
    EXPECT_LT (volume, 15.0f) << "the drag moved the knob down";
    EXPECT_EQ (writes.back().value, volume);

    // The host puts the value on the port and tells the window.
    const auto eventsBefore = host.events.size();
    controls[port] = writes.back().value;
    window->portEvent (port, sizeof (float), 0, &controls[port]);
    runBlock();
    idle (100);
    EXPECT_EQ (host.events.size(), eventsBefore);
    EXPECT_EQ (dsp.getProcessor().getValueTreeState().getRawParameterValue (idOf (Param::noteVol))->load(), volume);
}

// The host moves its controls: the window's knob, switch and value box show the new values, and
// nothing is written back.
TEST_F (Lv2Window, AHostSidePortChangeShowsInTheWindow)
{
    const struct
    {
        Param parameter;
        float value;
    } moves[] { { Param::sample, 9.0f }, { Param::envMode, 1.0f }, { Param::manualEnvVal, 4321.0f }, { Param::cmdType, 3.0f } };

    for (const auto& move : moves)
    {
        controls[static_cast<std::size_t> (move.parameter)] = move.value;
        window->portEvent (portOf (move.parameter), sizeof (float), 0, &controls[static_cast<std::size_t> (move.parameter)]);
    }
    runBlock();

    auto& sampleKnob = control<juce::Slider> ("sampleKnob");
    auto& manualButton = control<juce::Button> ("manualButton");
    auto& valueBox = control<ValueDragBox> ("valueBox");
    auto& commandBox = control<juce::ComboBox> ("commandBox");
    EXPECT_TRUE (idleUntil ([&] {
        return sampleKnob.getValue() == 9.0 && manualButton.getToggleState() && valueBox.getValue() == 4321.0
            && commandBox.getSelectedItemIndex() == 3;
    })) << "knob " << sampleKnob.getValue() << ", switch " << manualButton.getToggleState() << ", box "
        << valueBox.getValue() << ", list " << commandBox.getSelectedItemIndex();
    EXPECT_TRUE (host.writes().empty()) << "the window wrote back " << host.writes().size() << " values";
}

// The instrument changed on the plug-in's side (a state the host restored, here while the window is
// open): the host learns the new values through the ports' write function.
TEST_F (Lv2Window, AStateRestoredWhileTheWindowIsOpenReachesTheHostsControls)
{
    auto& processor = dsp.getProcessor();
    auto& tree = processor.getValueTreeState();
    tree.getParameter (idOf (Param::noteVol))->setValueNotifyingHost (tree.getParameter (idOf (Param::noteVol))->convertTo0to1 (6.0f));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    tree.getParameter (idOf (Param::noteVol))->setValueNotifyingHost (1.0f);
    idle (50);
    host.events.clear();

    // From another thread, as hosts restore state outside their UI thread.
    std::thread restorer ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    restorer.join();
    EXPECT_TRUE (idleUntil ([&] { return ! host.writes().empty(); }));
    const auto writes = host.writes();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].port, portOf (Param::noteVol));
    EXPECT_EQ (writes[0].value, 6.0f);
}

// Bank edits reach the host as the state-changed notice on the instance's atom output.
TEST_F (Lv2Window, ABankEditSendsTheStateChangedNotice)
{
    runBlock();
    EXPECT_FALSE (noticeSaysStateChanged());
    auto& bank = dsp.getProcessor().getBank();
    bank.setSampleStep (stepField::volume, 0, 3, 9);
    bank.markTrackerDataChanged();
    runBlock();
    EXPECT_TRUE (noticeSaysStateChanged());
    runBlock();
    EXPECT_FALSE (noticeSaysStateChanged()) << "once per change";
}

namespace
{
// A parameterised case's name in the test's name.
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& tested)
{
    return tested.param.name;
}

// When the host sets its controls: before or after the window opens, with a block run in between
// (the instance applies the ports itself) or none (an engine stopped, a plug-in deactivated).
struct HostSetting
{
    const char* name;
    bool beforeTheWindowOpens;
    bool blockInBetween;
};

class Lv2HostSetting : public Lv2Instance, public ::testing::WithParamInterface<HostSetting>
{
};
} // namespace

// What the host sets on its controls is not undone by the window opening: the window shows it,
// nothing is written back over it, and the state saved afterwards holds it, as after blocks too.
TEST_P (Lv2HostSetting, APortTheHostSetWinsOverTheProcessorsValue)
{
    const auto setting = GetParam();
    const std::pair<Param, float> moves[] { { Param::pitchBendRange, 12.0f }, { Param::velocityOn, 1.0f },
                                            { Param::noteVol, 4.0f } };
    const auto hostSetsItsControls = [&] {
        for (const auto& [parameter, value] : moves)
            setPort (parameter, value);
        if (setting.blockInBetween)
            runBlock();
    };

    if (setting.beforeTheWindowOpens)
    {
        hostSetsItsControls();
        openWindow();
    }
    else
    {
        openWindow();
        idle (50);
        hostSetsItsControls();
    }

    EXPECT_TRUE (idleUntil ([&] {
        return std::all_of (std::begin (moves), std::end (moves), [&] (const auto& move) { return shown (move.first) == static_cast<double> (move.second); });
    })) << "the window shows bend range " << shown (Param::pitchBendRange) << ", velocity " << shown (Param::velocityOn)
        << ", volume " << shown (Param::noteVol);
    // Past the time the window waits for ports the host has said nothing about.
    idle (600);

    for (const auto& [parameter, value] : moves)
    {
        const auto id = rowOf (parameter).id;
        EXPECT_EQ (shown (parameter), value) << id;
        EXPECT_EQ (saved (parameter), value) << id;
        EXPECT_TRUE (writesTo (parameter).empty()) << id << ": the window wrote " << writesTo (parameter).front().value;
    }
    EXPECT_TRUE (host.writes().empty()) << host.writes().size() << " writes, the first to port " << host.writes().front().port;

    runBlock();
    idle (100);
    for (const auto& [parameter, value] : moves)
    {
        EXPECT_EQ (shown (parameter), value) << rowOf (parameter).id << " after a block";
        EXPECT_EQ (saved (parameter), value) << rowOf (parameter).id << " after a block";
    }
}

INSTANTIATE_TEST_SUITE_P (Orders, Lv2HostSetting,
                          ::testing::Values (HostSetting { "BeforeTheWindowOpensWithNoBlock", true, false },
                                             HostSetting { "BeforeTheWindowOpensWithABlock", true, true },
                                             HostSetting { "AfterTheWindowOpensWithNoBlock", false, false },
                                             HostSetting { "AfterTheWindowOpensWithABlock", false, true }),
                          caseName<HostSetting>);

// A host may tell the window its ports' values only after the window's first idle calls: the value
// it set still wins when it arrives.
TEST_F (Lv2Instance, APortTheHostSetWinsWhenItsValueReachesTheWindowLate)
{
    setPort (Param::pitchBendRange, 12.0f);
    setPort (Param::velocityOn, 1.0f);
    openWindow (false);
    idle (100);
    tellWindowThePorts();

    EXPECT_TRUE (idleUntil ([&] { return shown (Param::pitchBendRange) == 12.0 && shown (Param::velocityOn) == 1.0; }))
        << "the window shows bend range " << shown (Param::pitchBendRange) << ", velocity " << shown (Param::velocityOn);
    idle (600);
    EXPECT_TRUE (host.writes().empty()) << host.writes().size() << " writes, the first to port " << host.writes().front().port;
    EXPECT_EQ (saved (Param::pitchBendRange), 12.0);
    EXPECT_EQ (saved (Param::velocityOn), 1.0);
}

namespace
{
// A state restored through the instance, and the host's own setting of one port around it.
struct RestoreOrder
{
    const char* name;
    enum { hostSetsNothing, hostSetsAfterTheRestore, hostSetsBeforeTheRestoreAndABlockRuns } setting;
    bool blockBeforeTheWindowOpens;
    float expectedBendRange; // what the window, the host and the saved state end with
};

class Lv2RestoredState : public Lv2Instance, public ::testing::WithParamInterface<RestoreOrder>
{
};
} // namespace

// The window opening brings the host's controls up to a restored state (a session saved without
// port values), except on a port the host set after the restore: there the host's value stands.
TEST_P (Lv2RestoredState, TheWindowOpeningBringsTheHostUpToTheStateButNotOverTheHostsOwnSetting)
{
    const auto order = GetParam();
    const auto restore = [&] {
        restoreState ({ { Param::noteVol, 6.0f }, { Param::sample, 9.0f }, { Param::pitchBendRange, 3.0f } });
    };

    if (order.setting == RestoreOrder::hostSetsBeforeTheRestoreAndABlockRuns)
    {
        setPort (Param::pitchBendRange, 12.0f);
        runBlock();
    }
    restore();
    if (order.setting == RestoreOrder::hostSetsAfterTheRestore)
        setPort (Param::pitchBendRange, 12.0f);
    if (order.blockBeforeTheWindowOpens)
        runBlock();

    openWindow();
    EXPECT_TRUE (idleUntil ([&] { return ! writesTo (Param::noteVol).empty() && ! writesTo (Param::sample).empty(); }));
    idle (600);

    const struct
    {
        Param parameter;
        float value;
    } expected[] { { Param::noteVol, 6.0f }, { Param::sample, 9.0f }, { Param::pitchBendRange, order.expectedBendRange } };
    for (const auto& [parameter, value] : expected)
    {
        const auto id = rowOf (parameter).id;
        EXPECT_EQ (shown (parameter), value) << id;
        EXPECT_EQ (saved (parameter), value) << id;
        // The host holds the value: written by the window unless the host had it already.
        const auto writes = writesTo (parameter);
        if (controls[static_cast<std::size_t> (parameter)] == value)
            EXPECT_TRUE (writes.empty()) << id << ": the window wrote " << writes.front().value;
        else
            EXPECT_TRUE (writes.size() == 1 && writes[0].value == value) << id << ": " << writes.size() << " writes";
    }
    EXPECT_EQ (host.writes().size(), writesTo (Param::noteVol).size() + writesTo (Param::sample).size()
                                         + writesTo (Param::pitchBendRange).size())
        << "the window wrote to other ports";
}

INSTANTIATE_TEST_SUITE_P (
    Orders, Lv2RestoredState,
    ::testing::Values (RestoreOrder { "HostSetsNothing", RestoreOrder::hostSetsNothing, false, 3.0f },
                       RestoreOrder { "HostSetsNothingAndABlockRuns", RestoreOrder::hostSetsNothing, true, 3.0f },
                       RestoreOrder { "HostSetsAfterTheRestore", RestoreOrder::hostSetsAfterTheRestore, false, 12.0f },
                       RestoreOrder { "HostSetsAfterTheRestoreAndABlockRuns", RestoreOrder::hostSetsAfterTheRestore, true, 12.0f },
                       RestoreOrder { "HostSetsBeforeTheRestore", RestoreOrder::hostSetsBeforeTheRestoreAndABlockRuns, false, 3.0f }),
    caseName<RestoreOrder>);

// A host that never says what its ports hold still gets a restored state's values, once the
// window has waited for it.
TEST_F (Lv2Instance, ARestoredStateReachesAHostThatSaysNothingAboutItsPorts)
{
    restoreState ({ { Param::noteVol, 6.0f }, { Param::sample, 9.0f } });
    openWindow (false);

    EXPECT_TRUE (idleUntil ([&] { return host.writes().size() >= 2; }));
    idle (100);
    const auto writes = host.writes();
    ASSERT_EQ (writes.size(), 2u);
    EXPECT_EQ (writesTo (Param::noteVol).size(), 1u);
    EXPECT_EQ (writesTo (Param::sample).size(), 1u);
    for (const auto& write : writes)
        EXPECT_EQ (write.value, write.port == portOf (Param::noteVol) ? 6.0f : 9.0f);
}
#endif
