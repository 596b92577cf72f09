#include "WindowInstance.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lv2Wrapper
{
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
        // At the first idle, after the host's port events: where the instrument differs from what
        // the host holds (a session whose state was saved without port values), the host learns
        // the instrument's values.
        pendingWrites[index].store (true);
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
    if (port < lv2Ports::numParameterPorts && format == 0 && size == sizeof (float) && buffer != nullptr)
        hostValues[port] = *static_cast<const float*> (buffer);
}

void WindowInstance::writeIfHostDiffers (std::size_t index)
{
    const auto& row = parameterTable[index];
    const auto plain = parameters[index]->convertFrom0to1 (parameters[index]->getValue());

    // A value the host put on the port since the window last looked is what the host holds now,
    // even before its port event arrives: its echo in the window is not written back.
    const auto portValue = instance.lastPortValue (row.index);
    if (std::memcmp (&portValue, &portValuesSeen[index], sizeof (float)) != 0)
    {
        portValuesSeen[index] = portValue;
        hostValues[index] = portValue;
    }

    if (std::isnan (hostValues[index]))
    {
        // The host has said nothing yet: it holds the default.
        if (plain == static_cast<float> (row.defaultValue))
            return;
    }
    else if (lv2Ports::plainValueOf (row, hostValues[index]) == plain)
    {
        return;
    }

    hostValues[index] = plain;
    writeFunction (controller, static_cast<std::uint32_t> (index), sizeof (float), 0, &plain);
}

void WindowInstance::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex < 0 || static_cast<std::size_t> (parameterIndex) >= numParameters)
        return;

    const auto index = static_cast<std::size_t> (parameterIndex);
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        writeIfHostDiffers (index);
    else
        pendingWrites[index].store (true);
}

void WindowInstance::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (parameterIndex < 0 || static_cast<std::size_t> (parameterIndex) >= numParameters
        || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    const auto index = static_cast<std::size_t> (parameterIndex);
    instance.setWindowGesture (parameterTable[index].index, gestureIsStarting);

    if (touchFeature != nullptr && touchFeature->touch != nullptr)
        touchFeature->touch (touchFeature->handle, static_cast<std::uint32_t> (index), gestureIsStarting);
}

int WindowInstance::idle()
{
    loop->runPendingMessages();

    for (std::size_t index = 0; index < numParameters; ++index)
        if (pendingWrites[index].exchange (false))
            writeIfHostDiffers (index);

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
