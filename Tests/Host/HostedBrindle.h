#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Test helpers that reach the plug-in only as a host does: through the built VST3 bundle and JUCE's
// VST3 hosting classes.
namespace hostedBrindle
{
// Whether an X display is there for a hosted editor (the test command provides one).
bool displayAvailable();

// Runs the message loop, which also carries the hosted plug-in's window events.
void pumpMessages (int milliseconds);

// The bundle this build produced (absolute path).
juce::File bundle();

// What a host's scan of the bundle reports; empty with `error` set when the scan fails.
std::vector<juce::PluginDescription> describe (juce::String& error);

// A fresh instance from the bundle, or nullptr with `error` set. Message thread only.
std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize, juce::String& error);

// The hosted parameter with this ID ("cmdType"), or nullptr.
juce::AudioProcessorParameter* parameter (juce::AudioProcessor& processor, const juce::String& id);

// Sets a parameter from its plain value ("cmdType" = 3), as the renderer's --set does.
void setPlain (juce::AudioProcessor& processor, const juce::String& id, double plainValue);

struct Note
{
    int start = 0;
    int length = 0;
    int number = 60;
    int channel = 1;
};

// Note-on and note-off events for the notes, stamped at their sample positions.
juce::MidiBuffer midiFor (const std::vector<Note>& notes);

// Largest absolute difference between two buffers of the same shape (infinity when shapes differ).
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// Index of the first sample at which the channels differ, or -1.
int firstMismatch (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace hostedBrindle
