// Notes that start and end on one tick, and notes of one key meeting on a tick, are paired as the
// file writes them: a note-off ends the note of its key that sounded before the tick, so the next
// note of that key starts after it, and a zero-length note is its note-on followed by its note-off.
#include "Host/HostTools.h"
#include "Host/MidiBytes.h"
#include "MidiSong.h"

#include <gtest/gtest.h>

namespace
{
using midiBytes::Bytes;
using midiBytes::header;
using midiBytes::join;
using midiBytes::track;
using midiBytes::variableLength;

constexpr int ticksPerQuarter = 480;
constexpr std::int64_t samplesPerTick = 50; // at 48 kHz and the default 120 BPM

Bytes at (std::uint32_t delta, std::initializer_list<std::uint8_t> message)
{
    return join ({ variableLength (delta), Bytes (message) });
}

Bytes on (std::uint32_t delta, int key, int channel = 1)
{
    return at (delta, { static_cast<std::uint8_t> (0x90 | (channel - 1)), static_cast<std::uint8_t> (key), 100 });
}

Bytes off (std::uint32_t delta, int key, int channel = 1)
{
    return at (delta, { static_cast<std::uint8_t> (0x80 | (channel - 1)), static_cast<std::uint8_t> (key), 0 });
}

// "480 on 62", "480 off 62 ch2", "480 cc 7": the tick, the kind, the key or controller.
juce::StringArray describe (const TimedMidi& events)
{
    juce::StringArray lines;
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        const auto* data = events.dataAt (i);
        const auto type = data[0] & 0xf0;
        const auto isOff = type == 0x80 || (type == 0x90 && data[2] == 0);
        const auto kind = isOff ? "off" : type == 0x90 ? "on" : type == 0xb0 ? "cc" : "other";
        auto line = juce::String (events.positionAt (i) / samplesPerTick) + " " + kind + " " + juce::String (data[1]);
        if ((data[0] & 0x0f) != 0)
            line << " ch" << ((data[0] & 0x0f) + 1);
        lines.add (line);
    }
    return lines;
}

struct PairingCase
{
    const char* label;
    std::vector<Bytes> tracks; // one track: format 0; more: format 1
    juce::StringArray expected;
};

Bytes fileOf (const PairingCase& c)
{
    auto bytes = header (c.tracks.size() == 1 ? 0 : 1, static_cast<int> (c.tracks.size()), ticksPerQuarter);
    for (const auto& body : c.tracks)
    {
        const auto chunk = track (body);
        bytes.insert (bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

const std::vector<PairingCase>& pairingCases()
{
    static const std::vector<PairingCase> cases {
        { "zero-length note", { join ({ on (480, 62), off (0, 62) }) }, { "480 on 62", "480 off 62" } },
        { "next note of a key written before the last one's note-off",
          { join ({ on (0, 62), on (480, 62), off (0, 62), off (480, 62) }) },
          { "0 on 62", "480 off 62", "480 on 62", "960 off 62" } },
        { "zero-length note after a note of its key",
          { join ({ on (0, 62), off (480, 62), on (0, 62), off (0, 62) }) },
          { "0 on 62", "480 off 62", "480 on 62", "480 off 62" } },
        { "zero-length note with its note-on and note-off in two tracks",
          { on (480, 62), off (480, 62) },
          { "480 on 62", "480 off 62" } },
        { "zero-length note in track 2 where track 1's note of its key ends",
          { join ({ on (0, 62), off (480, 62) }), join ({ on (480, 62), off (0, 62) }) },
          { "0 on 62", "480 off 62", "480 on 62", "480 off 62" } },
        { "next note in track 1, the note-off of the one before in track 2",
          { join ({ on (480, 62), off (480, 62) }), join ({ on (0, 62), off (480, 62) }) },
          { "0 on 62", "480 off 62", "480 on 62", "960 off 62" } },
        // 60 restarts at 480, 62 is zero-length there; note-offs as note-ons at velocity 0.
        { "running status with velocity-0 note-offs",
          { { 0x00, 0x90, 60, 100, 0x83, 0x60, 60, 100, 0x00, 60, 0, 0x00, 62, 100, 0x00, 62, 0, 0x83, 0x60, 60, 0 } },
          { "0 on 60", "480 off 60", "480 on 60", "480 on 62", "480 off 62", "960 off 60" } },
        { "two keys at one tick: one sounding before, one zero-length",
          { join ({ on (0, 60), on (480, 62), on (0, 60), off (0, 62), off (0, 60), off (480, 60) }) },
          { "0 on 60", "480 off 60", "480 on 62", "480 on 60", "480 off 62", "960 off 60" } },
        { "same key on two channels: the note-off pairs with its own channel",
          { join ({ on (0, 60), on (480, 60, 2), off (0, 60, 2), off (480, 60) }) },
          { "0 on 60", "480 on 60 ch2", "480 off 60 ch2", "960 off 60" } },
        // Nothing of 62 sounds before 480, so the note-off there ends nothing and must not cut the note.
        { "note-off of a key not sounding, before a note-on of that key",
          { join ({ off (480, 62), on (0, 62), off (480, 62) }) },
          { "480 off 62", "480 on 62", "960 off 62" } },
        { "a note-off in another track ends nothing that starts later",
          { join ({ off (480, 62), off (480, 62) }), join ({ on (480, 62), on (0, 64), off (480, 64) }) },
          { "480 off 62", "480 on 62", "480 on 64", "960 off 62", "960 off 64" } },
        { "other events keep their place after the note-offs that lead the tick",
          { join ({ on (0, 60), at (480, { 0xb0, 7, 90 }), on (0, 60), at (0, { 0xb0, 10, 64 }), off (0, 60),
                    off (480, 60) }) },
          { "0 on 60", "480 off 60", "480 cc 7", "480 on 60", "480 cc 10", "960 off 60" } },
    };
    return cases;
}

TEST (RendererNotePairing, NotesAtOneTickArePairedAsWritten)
{
    for (const auto& c : pairingCases())
    {
        SCOPED_TRACE (c.label);
        const auto bytes = fileOf (c);
        MidiSong song;
        auto refusal = MidiSong::Refusal::none;
        ASSERT_EQ (MidiSong::read (bytes.data(), bytes.size(), c.label, 48000.0, song, refusal), "");
        EXPECT_EQ (describe (song.events).joinIntoString (", "), c.expected.joinIntoString (", "));
    }
}

// Through the built plug-in: every case ends with all its notes released at its last event, after
// which the render is silent; the case whose note once stayed held sounds up to there.
TEST (RendererNotePairing, TheRenderIsSilentOnceTheLastNoteEnds)
{
    hostTools::ScratchFolder scratch;
    for (const auto& c : pairingCases())
    {
        SCOPED_TRACE (c.label);
        const auto midi = scratch.file ("case.mid");
        midiBytes::write (midi, fileOf (c));
        const auto out = scratch.file ("out.wav");
        const auto result = hostTools::run (hostTools::renderer(), { "--midi", midi.getFullPathName(), "--out",
                                                                     out.getFullPathName(), "--tail", "0.2" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto audio = hostTools::readWav (out).audio;
        const auto lastEvent = c.expected[c.expected.size() - 1].getIntValue() * static_cast<int> (samplesPerTick);
        ASSERT_EQ (audio.getNumSamples(), lastEvent + 1 + 9600);
        EXPECT_EQ (audio.getMagnitude (0, lastEvent, audio.getNumSamples() - lastEvent), 0.0f) << "a note stayed held";
        if (c.expected[0].startsWith ("0 on"))
        {
            EXPECT_GT (audio.getMagnitude (0, 0, lastEvent), 0.0f);
        }
    }
}
} // namespace
