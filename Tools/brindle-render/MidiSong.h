#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A standard MIDI file turned into events at sample positions: every track merged, tempo changes
// honoured, an event at t seconds placed at round(t x rate). Meta events stay behind.
struct MidiSong
{
    juce::MidiBuffer events;
    int numEvents = 0;
    int lastEventSample = 0; // position of the last event; 0 for a song without events

    // An error message, or an empty string when `song` was filled.
    static juce::String load (const juce::File& file, double sampleRate, MidiSong& song);

    static MidiSong fromMidiFile (const juce::MidiFile& file, double sampleRate);
};
