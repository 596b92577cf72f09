#include "TrackerGrid.h"

#include "Processor/BrindleAudioProcessor.h"

TrackerGrid::TrackerGrid (BrindleAudioProcessor& processorToEdit)
    : processor (processorToEdit)
{
    startTimer (33);
}

TrackerGrid::~TrackerGrid() = default;

void TrackerGrid::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff262626));
}

void TrackerGrid::timerCallback()
{
}
