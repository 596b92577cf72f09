#include "WindowInstance.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lv2Wrapper
{
namespace
{
// How long after the window's first idle a port the host has said nothing about waits for it.
constexpr juce::uint32 settleWaitMilliseconds = 500;

bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

WindowInstance::WindowInstance (DspInstance& instanceToShow, LV2UI_Write_Function write, LV2UI_Controller hostController,
                                LV2UI_Widget parent, const LV2UI_Resize* resize, const LV2UI_Touch* touch)
    : instance (instanceToShow),
      writeFunction (write),
      controller (hostController),
      resizeFeature (resize),
      touchFeature (touch)
{
    hostValues.fill (std::numeric_limits<float>::quiet_NaN());
    for (const auto& row : parameterTable)
        portValuesSeen[static_cast<std::size_t> (row.index)] = instance.lastPortValue (row.index);

    auto& processor = instance.getProcessor();
    editor.reset (processor.createEditorIfNeeded());

    auto& tree = processor.getValueTreeState();
    for (const auto& row : parameterTable)
    {
        const auto index = static_cast<std::size_t> (row.index);
        parameters[index] = tree.getParameter (row.id);
        parameters[index]->addListener (this);
    }
    instance.setWindowOpen (true);

    setOpaque (true);
    if (editor != nullptr)
    {
        setSize (editor->getWidth(), editor->getHeight());
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }

    setVisible (false);
    addToDesktop (0, parent);
    setVisible (true);
    requestResize();
}

WindowInstance::~WindowInstance()
{
    instance.setWindowOpen (false);
    for (const auto& row : parameterTable)
    {
        if (auto* parameter = parameters[static_cast<std::size_t> (row.index)])
            parameter->removeListener (this);
        // A window closed in the middle of a drag lets go of the control.
        instance.setWindowGesture (row.index, false);
    }

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        instance.getProcessor().editorBeingDeleted (editor.get());
        editor.reset();
    }
}

void WindowInstance::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    if (port >= lv2Ports::numParameterPorts || format != 0 || size != sizeof (float) || buffer == nullptr)
        return;

    const auto index = static_cast<std::size_t> (port);
    float value;
    std::memcpy (&value, buffer, sizeof (value));

    // The host repeating what it holds (the echo of the window's own write among them) says nothing new.
    if (sameBits (value, hostValues[index]))
        return;

    readInstancePort (index);
    hostValues[index] = value;

    if (! settled[index])
        settle (index);
    // The host moved its control: its value wins, unless the window holds the control in a drag,
    // whose next write decides.
    else if (! gestures[index])
        takeHostValue (index);
}

void WindowInstance::readInstancePort (std::size_t index)
{
    // A value the host put on the port since the window last looked is what the host holds now,
    // even before its port event arrives; the processor has taken it, or kept its own value over it.
    const auto portValue = instance.lastPortValue (parameterTable[index].index);
    if (sameBits (portValue, portValuesSeen[index]))
        return;

    portValuesSeen[index] = portValue;
    hostValues[index] = portValue;
}

void WindowInstance::settle (std::size_t index)
{
    settled[index] = true;
    const auto& row = parameterTable[index];

    // Set by the host after the instance last read the port (or after the state was restored, if no
    // block has run since): the host's value wins over the processor's.
    if (! std::isnan (hostValues[index])
        && lv2Ports::plainValueOf (row, hostValues[index]) != lv2Ports::plainValueOf (row, portValuesSeen[index]))
        takeHostValue (index);
    else
        writeIfHostDiffers (index);
}

void WindowInstance::takeHostValue (std::size_t index)
{
    const auto& row = parameterTable[index];
    auto* parameter = parameters[index];
    const auto plain = lv2Ports::plainValueOf (row, hostValues[index]);

    instance.takePortValue (row.index, hostValues[index]);
    if (parameter->convertFrom0to1 (parameter->getValue()) != plain)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void WindowInstance::writeIfHostDiffers (std::size_t index)
{
    const auto& row = parameterTable[index];
    const auto plain = parameters[index]->convertFrom0to1 (parameters[index]->getValue());

    readInstancePort (index);
    // The host has said nothing yet: it holds what the instance last read (the default before any block).
    const auto held = std::isnan (hostValues[index]) ? portValuesSeen[index] : hostValues[index];
    if (lv2Ports::plainValueOf (row, held) == plain)
        return;

    hostValues[index] = plain;
    writeFunction (controller, static_cast<std::uint32_t> (index), sizeof (float), 0, &plain);
}

void WindowInstance::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex < 0 || static_cast<std::size_t> (parameterIndex) >= numParameters)
        return;

    const auto index = static_cast<std::size_t> (parameterIndex);
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The processor's own change (the window's control, a restored state) is newer than what
        // the host holds.
        settled[index] = true;
        writeIfHostDiffers (index);
    }
    else
    {
        pendingWrites[index].store (true);
    }
}

void WindowInstance::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (parameterIndex < 0 || static_cast<std::size_t> (parameterIndex) >= numParameters
        || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    const auto index = static_cast<std::size_t> (parameterIndex);
    gestures[index] = gestureIsStarting;
    instance.setWindowGesture (parameterTable[index].index, gestureIsStarting);

    if (touchFeature != nullptr && touchFeature->touch != nullptr)
        touchFeature->touch (touchFeature->handle, static_cast<std::uint32_t> (index), gestureIsStarting);
}

int WindowInstance::idle()
{
    loop->runPendingMessages();

    const auto now = juce::Time::getMillisecondCounter();
    if (! idledOnce)
    {
        idledOnce = true;
        settleDeadline = now + settleWaitMilliseconds;
    }

    for (std::size_t index = 0; index < numParameters; ++index)
    {
        if (pendingWrites[index].exchange (false))
        {
            settled[index] = true;
            writeIfHostDiffers (index);
            continue;
        }

        if (settled[index])
            continue;

        // A block the instance ran since the window opened tells what the host holds as well.
        readInstancePort (index);
        if (! std::isnan (hostValues[index]) || now >= settleDeadline)
            settle (index);
    }

    return 0;
}

int WindowInstance::hostResized (int width, int height)
{
    const juce::ScopedValueSetter<bool> scope (hostRequestedResize, true);
    setSize (width, height);
    return 0;
}

void WindowInstance::resized()
{
    const juce::ScopedValueSetter<bool> scope (hostRequestedResize, true);
    if (editor != nullptr)
        editor->setBoundsConstrained (getLocalBounds());
}

void WindowInstance::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void WindowInstance::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! hostRequestedResize && wasResized)
        requestResize();
}

void WindowInstance::requestResize()
{
    if (editor == nullptr)
        return;

    const auto width = editor->getWidth(), height = editor->getHeight();
    if (resizeFeature != nullptr && resizeFeature->ui_resize != nullptr)
        resizeFeature->ui_resize (resizeFeature->handle, width, height);

    setSize (width, height);
}
} // namespace lv2Wrapper
