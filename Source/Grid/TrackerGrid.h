#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

// Step editor for the active sample or ornament.
class TrackerGrid : public juce::Component,
                    private juce::Timer
{
public:
    explicit TrackerGrid (BrindleAudioProcessor& processorToEdit);
    ~TrackerGrid() override;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    BrindleAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackerGrid)
};
