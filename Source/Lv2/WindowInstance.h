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
// controls follow, record automation and mark the session modified. A port the host moves comes
// back the other way through the instance (DspInstance applies it); port_event only records what
// the host holds, so that the window never writes back a value the host already has.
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
    void requestResize();

    juce::SharedResourcePointer<HostDrivenLoop> loop;
    DspInstance& instance;
    LV2UI_Write_Function writeFunction;
    LV2UI_Controller controller;
    const LV2UI_Resize* resizeFeature;
    const LV2UI_Touch* touchFeature;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};

    // What the host holds on each port, from its port events and the window's own writes: NaN
    // until it says.
    std::array<float, numParameters> hostValues {};
    // The instance's last reading of each port, as the window last saw it.
    std::array<float, numParameters> portValuesSeen {};
    // Changes made off the message thread (a state restored by the host), written at the next idle.
    std::array<std::atomic<bool>, numParameters> pendingWrites {};
    bool hostRequestedResize = false;

    JUCE_DECLARE_NON_COPYABLE (WindowInstance)
};
} // namespace lv2Wrapper
