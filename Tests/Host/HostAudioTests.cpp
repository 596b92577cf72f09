/*
 * Renders short MIDI through fresh instances of the hosted bundle at 48000 Hz in 512-sample blocks
 * and checks where sound is and is not. Nothing may sound before a note-on or after the last
 * note-off, both channels must be identical and finite, and a note must sound the same on any MIDI
 * channel.
 */
#include "Host/HostedBrindle.h"
#include "OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using hostedBrindle::Note;

// One fresh instance per render; a failed load is recorded and an empty buffer returned.
juce::AudioBuffer<float> renderHosted (const juce::MidiBuffer& midi, int numSamples, double rate = 48000.0)
{
    juce::String error;
    auto instance = hostedBrindle::load (rate, 512, error);
    EXPECT_NE (instance, nullptr) << error.toStdString();
    if (instance == nullptr)
        return {};

    return OfflineRenderer ({ 512 }).render (*instance, rate, midi, numSamples);
}

float peak (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    return audio.getMagnitude (channel, start, length);
}

TEST (HostAudio, NoteSoundsOnBothChannelsIdentically)
{
    // The note spans samples 1000 to 10600 of a 12000-sample render.
    const auto audio = renderHosted (hostedBrindle::midiFor ({ { 1000, 9600, 69 } }), 12000);
    ASSERT_EQ (audio.getNumSamples(), 12000);

    EXPECT_EQ (peak (audio, 0, 0, 1000), 0.0f) << "sound before the note-on";
    EXPECT_GT (peak (audio, 0, 1000, 9600), 0.05f) << "the note is silent";

    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << "channels differ at " << i;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (audio.getSample (0, i))) << "non-finite sample at " << i;
}

TEST (HostAudio, SilenceWithoutNotesAndAfterTheLastNoteOff)
{
    const auto quiet = renderHosted ({}, 20000);
    EXPECT_EQ (peak (quiet, 0, 0, 20000), 0.0f);
    EXPECT_EQ (peak (quiet, 1, 0, 20000), 0.0f);

    const auto played = renderHosted (hostedBrindle::midiFor ({ { 0, 4800, 60 } }), 9600);
    EXPECT_GT (peak (played, 0, 0, 4800), 0.0f);
    // Exact zero: no sample may sound after the note-off at 4800.
    EXPECT_EQ (peak (played, 0, 4800, 4800), 0.0f) << "sound after the note-off";
    EXPECT_EQ (peak (played, 1, 4800, 4800), 0.0f);
}

TEST (HostAudio, NotesOnAnyMidiChannelSoundAlike)
{
    const auto first = renderHosted (hostedBrindle::midiFor ({ { 10, 3000, 64, 1 } }), 4000);
    // MIDI channels 1 and 16, the two ends of the range.
    const auto other = renderHosted (hostedBrindle::midiFor ({ { 10, 3000, 64, 16 } }), 4000);
    EXPECT_GT (peak (first, 0, 0, 4000), 0.0f);
    EXPECT_EQ (hostedBrindle::firstMismatch (first, other), -1);
}
} // namespace
