#pragma once

#include "TimedMidi.h"

#include <cstdint>
#include <vector>

// A standard MIDI file read strictly: every chunk, length and event must be whole and inside its
// track, or the file is refused with the place of the fault. Channel messages and complete system
// exclusive messages are kept at their tick positions; meta events are read for the tempo only.
struct MidiFileContents
{
    struct Tempo
    {
        std::int64_t tick;
        std::uint32_t microsecondsPerQuarter;
    };

    int format = 0;
    int numTracks = 0;
    int ticksPerQuarter = 0; // metrical time; 0 for SMPTE time
    int smpteFrameRate = 0;  // 24, 25, 29 (29.97 drop frame) or 30 for SMPTE time; 0 otherwise
    int ticksPerFrame = 0;

    TimedMidi events;          // positions are ticks; tracks one after the other, each as written
    std::vector<Tempo> tempos; // in the order found, tracks one after the other

    // The fault found, or an empty string when `contents` was filled. `tooManyEvents` is set when
    // the only fault is that the file holds more events than the renderer accepts.
    static juce::String read (const juce::uint8* data, std::size_t size, MidiFileContents& contents,
                              bool& tooManyEvents);
};
