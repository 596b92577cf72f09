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

// One instance with its ports and its window, as long as the test runs. The instance runs its
// blocks on this thread; the window's idle calls run the messages.
class Lv2Window : public ::testing::Test
{
protected:
    Lv2Window()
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

        parent.setSize (900, 400);
        parent.addToDesktop (0);
        parent.setVisible (true);
        window = std::make_unique<lv2Wrapper::WindowInstance> (dsp, &HostRecord::write, &host, parent.getWindowHandle(),
                                                                nullptr, &touchFeature);
        // A host tells a new window what its ports hold.
        for (std::uint32_t port = 0; port < lv2Ports::numParameterPorts; ++port)
            window->portEvent (port, sizeof (float), 0, &controls[port]);
        runBlock();
        idle (100);
    }

    ~Lv2Window() override
    {
        window.reset();
        parent.removeFromDesktop();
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

    LV2_URID_Map map { nullptr, mapUri };
    lv2Wrapper::DspInstance dsp { 48000.0, 512, map };
    // As in a host, the window's thread (this one) runs the messages while a window is open.
    juce::SharedResourcePointer<lv2Wrapper::HostDrivenLoop> loop;
    std::array<float, numParameters> controls {};
    std::vector<std::uint64_t> eventsIn = std::vector<std::uint64_t> (512), noticesOut = std::vector<std::uint64_t> (512);
    std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);

    HostRecord host;
    LV2UI_Touch touchFeature { &host, &HostRecord::touch };
    juce::Component parent;
    std::unique_ptr<lv2Wrapper::WindowInstance> window;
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
    const auto volume = dsp.getProcessor().getValueTreeState().getRawParameterValue (paramId::noteVol)->load();
    EXPECT_LT (volume, 15.0f) << "the drag moved the knob down";
    EXPECT_EQ (writes.back().value, volume);

    // The host puts the value on the port and tells the window.
    const auto eventsBefore = host.events.size();
    controls[port] = writes.back().value;
    window->portEvent (port, sizeof (float), 0, &controls[port]);
    runBlock();
    idle (100);
    EXPECT_EQ (host.events.size(), eventsBefore);
    EXPECT_EQ (dsp.getProcessor().getValueTreeState().getRawParameterValue (paramId::noteVol)->load(), volume);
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
    tree.getParameter (paramId::noteVol)->setValueNotifyingHost (tree.getParameter (paramId::noteVol)->convertTo0to1 (6.0f));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    tree.getParameter (paramId::noteVol)->setValueNotifyingHost (1.0f);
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
    bank.envData[0][3] = 9;
    bank.markTrackerDataChanged();
    runBlock();
    EXPECT_TRUE (noticeSaysStateChanged());
    runBlock();
    EXPECT_FALSE (noticeSaysStateChanged()) << "once per change";
}
#endif
