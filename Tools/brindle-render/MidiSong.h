#pragma once

#include "SongTempo.h"
#include "TimedMidi.h"

#include <cstdint>

// A standard MIDI file turned into events at sample positions: every track merged, tempo changes
// honoured, an event at t seconds placed at round(t x rate), worked out in whole numbers so that
// no position is ever approximated, wrapped or cut. Meta events stay behind, but the tempo map
// comes along, for the plug-in to follow as it follows a host's.
struct MidiSong
{
    enum class Refusal
    {
        none,
        unreadable,   // missing, unreadable or malformed: the renderer fails (exit status 1)
        pastLimit     // well formed, but past one of the renderer's limits (exit status 2)
    };

    TimedMidi events;                // sorted by sample position
    std::int64_t lastEventSample = 0; // position of the last event; 0 for a song without events
    TempoMap tempos;                 // from sample 0 (120 BPM until the file says otherwise); none in SMPTE time

    // An error message, or an empty string when `song` was filled. `sampleRate` is a whole number
    // of hertz. Nothing bigger than the renderer's limits is allocated before it is refused.
    static juce::String load (const juce::File& file, double sampleRate, MidiSong& song, Refusal* refusal = nullptr);

    // The same for a file already in memory; `name` is used in messages.
    static juce::String read (const juce::uint8* data, std::size_t size, const juce::String& name, double sampleRate,
                              MidiSong& song, Refusal& refusal);
};
