#pragma once

#include "DspInstance.h"
#include "MessageThread.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/ui/ui.h>

#include <array>
#include <atomic>
#include <memory>

namespace lv2Wrapper
{
// The plug-in's window inside an LV2 host's window (X11), reaching its instance through the
// host's instance-access feature.
//
// A parameter moved in the window goes to the host as a write to its control port (the UI's write
// function), bracketed by touch begin and end where the host offers ui:touch, so the host's own
// controls follow, record automation and mark the session modified. A port the host moves reaches
// the processor through the instance in the next block (DspInstance applies it) and, where the
// host tells the window first (port_event), through the window at once: a host that runs no
// blocks (its engine stopped, the plug-in deactivated) still sees its value in the window and in
// the saved state.
//
// When the window opens, each parameter is settled between the two sides as soon as the host has
// said what its port holds: a port value that differs from the one the instance last read (the
// default before any block) is the host's own setting, made since (after a state was restored,
// say), and the processor takes it, as the next block would; otherwise the processor's value
// stands (a restored state, a session saved without port values) and is written to the host
// where it differs.
class WindowInstance final : private juce::Component,
                             private juce::ComponentListener,
                             private juce::AudioProcessorParameter::Listener
{
public:
    WindowInstance (DspInstance& instance, LV2UI_Write_Function write, LV2UI_Controller controller,
                    LV2UI_Widget parent, const LV2UI_Resize* resize, const LV2UI_Touch* touch);
    ~WindowInstance() override;

    LV2UI_Widget widget() { return getWindowHandle(); }

    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    int idle();
    int hostResized (int width, int height);

private:
    void resized() override;
    void paint (juce::Graphics& g) override;
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Writes the parameter's value to its port unless the host already holds it.
    void writeIfHostDiffers (std::size_t index);
    // The processor takes the value the host holds on the port.
    void takeHostValue (std::size_t index);
    // Decides, once, which side's value the parameter keeps now that the window is open.
    void settle (std::size_t index);
    // Notes a port value the instance read in a block since the window last looked: the host holds it.
    void readInstancePort (std::size_t index);
    void requestResize();

    juce::SharedResourcePointer<HostDrivenLoop> loop;
    DspInstance& instance;
    LV2UI_Write_Function writeFunction;
    LV2UI_Controller controller;
    const LV2UI_Resize* resizeFeature;
    const LV2UI_Touch* touchFeature;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};

    // What the host holds on each port, from its port events, the instance's readings and the
    // window's own writes: NaN until known.
    std::array<float, numParameters> hostValues {};
    // The instance's last reading of each port, as the window last saw it.
    std::array<float, numParameters> portValuesSeen {};
    // Whether the parameter has been settled since the window opened (see above), and whether the
    // window holds it in a gesture.
    std::array<bool, numParameters> settled {}, gestures {};
    // Changes made off the message thread (a state restored by the host), written at the next idle.
    std::array<std::atomic<bool>, numParameters> pendingWrites {};
    // A port the host says nothing about is settled at the first idle after this time, taking the
    // instance's reading as what it holds (hosts send the ports' values soon after the window opens).
    juce::uint32 settleDeadline = 0;
    bool idledOnce = false;
    bool hostRequestedResize = false;

    JUCE_DECLARE_NON_COPYABLE (WindowInstance)
};
} // namespace lv2Wrapper
