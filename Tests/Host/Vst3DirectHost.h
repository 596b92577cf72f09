#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/vst/vsttypes.h>

#include <memory>
#include <optional>
#include <vector>

// The built VST3 bundle driven through the SDK's interfaces alone, as a host with its own MIDI
// mapping and sample-accurate automation drives it: component and controller made by the factory
// and connected, the controller's MIDI mapping asked, and blocks processed with note events and
// parameter points at their own sample offsets (several points of one parameter in one block).
// JUCE's VST3 hosting cannot do the last: it hands every parameter change to the plug-in at the
// start of its block.
class Vst3DirectHost
{
public:
    struct Point
    {
        int offset = 0;
        double value = 0.0;   // normalised, 0..1
    };

    struct Change
    {
        Steinberg::Vst::ParamID id = 0;
        std::vector<Point> points;   // by offset
    };

    struct Note
    {
        int offset = 0;
        bool on = true;
        int channel = 0;        // 0..15
        int pitch = 60;
        int velocity = 100;     // 0..127
    };

    struct ParameterInfo
    {
        Steinberg::Vst::ParamID id = 0;
        juce::String title;
        int stepCount = 0;
        Steinberg::int32 flags = 0;
    };

    Vst3DirectHost (const juce::File& bundle, double sampleRate, int maximumBlockSize);
    ~Vst3DirectHost();

    Vst3DirectHost (const Vst3DirectHost&) = delete;
    Vst3DirectHost& operator= (const Vst3DirectHost&) = delete;

    // Empty once component and controller are made, connected and processing.
    const juce::String& error() const noexcept { return failure; }

    // The controller's parameters, in its order.
    std::vector<ParameterInfo> parameters() const;
    std::optional<ParameterInfo> parameterTitled (const juce::String& title) const;

    // The parameter the controller's MIDI mapping names for a controller (0..127, or
    // Steinberg::Vst::kPitchBend) on a channel (0..15) of the event bus.
    std::optional<Steinberg::Vst::ParamID> mappedParameter (int channel, int controller) const;

    // One block: the notes and parameter points at their offsets; returns the left output.
    std::vector<float> process (int numSamples, const std::vector<Note>& notes, const std::vector<Change>& changes);

private:
    struct Plugin;
    std::unique_ptr<Plugin> plugin;
    juce::String failure;
};
