#include "MidiSong.h"

#include <cmath>

MidiSong MidiSong::fromMidiFile (const juce::MidiFile& source, double sampleRate)
{
    auto file = source;
    file.convertTimestampTicksToSeconds();

    MidiSong song;
    for (int track = 0; track < file.getNumTracks(); ++track)
    {
        for (const auto* holder : *file.getTrack (track))
        {
            const auto& message = holder->message;
            if (message.isMetaEvent())
                continue;

            const auto position = static_cast<int> (std::llround (message.getTimeStamp() * sampleRate));
            song.events.addEvent (message, position);
            song.lastEventSample = juce::jmax (song.lastEventSample, position);
            ++song.numEvents;
        }
    }
    return song;
}

juce::String MidiSong::load (const juce::File& file, double sampleRate, MidiSong& song)
{
    if (! file.existsAsFile())
        return "MIDI file not found: " + file.getFullPathName();

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return "cannot read MIDI file " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();

    juce::MidiFile midi;
    int format = -1;
    if (! midi.readFrom (stream, true, &format))
        return "not a standard MIDI file: " + file.getFullPathName();

    if (format != 0 && format != 1)
        return "MIDI file format " + juce::String (format) + " is not supported (only 0 and 1): "
             + file.getFullPathName();

    song = fromMidiFile (midi, sampleRate);
    return {};
}
