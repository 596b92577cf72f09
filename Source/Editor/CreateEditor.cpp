#include "BrindleAudioProcessorEditor.h"

#include "Processor/BrindleAudioProcessor.h"

// Defined up here, with the window, so that the processor's floor never includes the window's.
juce::AudioProcessorEditor* BrindleAudioProcessor::createEditor()
{
    return new BrindleAudioProcessorEditor (*this);
}
