#pragma once

// Helpers for tests that drive the editor and its widgets with real JUCE components.

#include "Processor/BrindleAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <stdexcept>

namespace editorTest
{
// Delivers posted messages (callAsync, command messages, async slider updates).
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Delivers messages until `done` holds or `timeoutMilliseconds` pass, and says whether it holds:
// a window's answer takes longer on a busy machine, and a test must not guess how long.
template <typename Predicate>
bool pumpUntil (Predicate done, int timeoutMilliseconds = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        pumpMessages (20);
    }
    return true;
}

// Depth-first search for the component with this ID, cast to the expected class.
template <typename ComponentType>
ComponentType* find (juce::Component& root, const juce::String& componentID)
{
    if (root.getComponentID() == componentID)
        return dynamic_cast<ComponentType*> (&root);

    for (auto* child : root.getChildren())
        if (auto* found = find<ComponentType> (*child, componentID))
            return found;

    return nullptr;
}

// A mouse event at `position` in `component`'s coordinates, as the main mouse would send it.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false };
}

// Stands in for a component's image cache to count the repaint requests that reach it.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return false; }
    void releaseResources() override {}

    int requests = 0;
};

// A processor with its editor open; the editor is closed the way a host closes it.
class OpenEditor
{
public:
    OpenEditor() : OpenEditor (std::make_unique<BrindleAudioProcessor>()) {}

    explicit OpenEditor (std::unique_ptr<BrindleAudioProcessor> processorToUse)
        : processor (std::move (processorToUse)),
          editor (processor->createEditor())
    {
    }

    ~OpenEditor() { close(); }

    void close()
    {
        if (editor != nullptr)
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    void reopen()
    {
        close();
        editor.reset (processor->createEditor());
    }

    template <typename ComponentType>
    ComponentType& get (const juce::String& componentID)
    {
        auto* component = find<ComponentType> (*editor, componentID);
        if (component == nullptr)
            throw std::runtime_error ("no component " + componentID.toStdString());
        return *component;
    }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        return *processor->getValueTreeState().getParameter (id);
    }

    // Sets a parameter the way host automation does, in plain (not normalised) units.
    void automate (const char* id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    float rawValue (const char* id)
    {
        return processor->getValueTreeState().getRawParameterValue (id)->load();
    }

    std::unique_ptr<BrindleAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace editorTest
