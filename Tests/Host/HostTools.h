#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// The command-line programs the host tests drive, and the files they exchange with them.
namespace hostTools
{
juce::File renderer();       // brindle-render
juce::File directRenderer(); // brindle-direct-render: the processor linked in, no hosting
juce::File examplesFolder();

struct Result
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

// Runs a program to completion (killed after timeoutMs).
Result run (const juce::File& program, const juce::StringArray& arguments, int timeoutMs = 120000);

struct Wav
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool usesFloat = false;
};

// The whole file, or an empty Wav (sampleRate 0) when it cannot be read.
Wav readWav (const juce::File& file);

// A format 1 file with a tempo track at `bpm` and the notes in a second track; times in beats.
struct MidiNote
{
    double startBeat;
    double lengthBeats;
    int number;
};
void writeMidiFile (const juce::File& file, const std::vector<MidiNote>& notes, double bpm);

// The same with any messages, timestamped in ticks of ticksPerBeat, in the order they were added
// where they share a tick.
constexpr int ticksPerBeat = 960;
void writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& track, double bpm);

// A fresh folder under the system's temporary folder, deleted with the object.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace hostTools
