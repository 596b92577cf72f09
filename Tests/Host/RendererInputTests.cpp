// What the renderer refuses to read: malformed MIDI files, times past its limits and requests that
// cannot be rendered exactly. Each must end with a one-line error and no output file, never with a
// render of something else.
#include "Host/HostTools.h"
#include "Host/MidiBytes.h"
#include "MidiSong.h"
#include "TimedMidi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

namespace
{
using midiBytes::Bytes;
using midiBytes::header;
using midiBytes::join;
using midiBytes::note;
using midiBytes::tempo;
using midiBytes::track;
using midiBytes::variableLength;

struct FileCase
{
    const char* label;
    Bytes file;
    int exitCode;
    std::vector<juce::String> messageParts;
};

struct Outcome
{
    hostTools::Result result;
    bool outputWritten = false;
};

class RendererInput : public ::testing::Test
{
protected:
    // Runs the renderer with an address-space limit far below what a wrapped length or a huge
    // allocation would need, so that allocating before refusing fails the test.
    Outcome renderLimited (const juce::StringArray& arguments) const
    {
        juce::StringArray shellArguments { "-c", "ulimit -v 1500000; exec \"$0\" \"$@\"", hostTools::renderer().getFullPathName() };
        shellArguments.addArray (arguments);
        shellArguments.addArray (juce::StringArray { "--out", scratch.file ("out.wav").getFullPathName() });
        Outcome outcome;
        outcome.result = hostTools::run (juce::File ("/bin/sh"), shellArguments);
        outcome.outputWritten = scratch.file ("out.wav").exists();
        return outcome;
    }

    void expectRefused (const Outcome& outcome, int exitCode, const std::vector<juce::String>& parts) const
    {
        const auto& output = outcome.result.output;
        EXPECT_EQ (outcome.result.exitCode, exitCode) << output;
        EXPECT_FALSE (outcome.outputWritten);
        EXPECT_TRUE (output.startsWith ("brindle-render: error: ")) << output;

        // The reason is on the first line; only a command-line error adds the pointer to --help.
        const auto lines = juce::StringArray::fromLines (output.trimEnd());
        EXPECT_EQ (lines.size(), exitCode == 2 ? 2 : 1) << output;
        for (const auto& part : parts)
            EXPECT_TRUE (lines[0].contains (part)) << "no \"" << part << "\" in: " << output;
    }

    hostTools::ScratchFolder scratch;
};

const Bytes oneNote = track (note (0, 60, 480));

TEST_F (RendererInput, MalformedMidiFilesAreRefusedNeverRendered)
{
    const std::vector<FileCase> cases {
        { "division 0", join ({ header (0, 1, 0), oneNote }), 1, { "0 ticks per quarter note" } },
        { "SMPTE time at 0 frames per second", join ({ header (0, 1, 0x8028), oneNote }), 1, { "SMPTE", "frames per second" } },
        { "SMPTE time at 31 frames per second", join ({ header (0, 1, 0xe128), oneNote }), 1, { "SMPTE", "31 frames" } },
        { "SMPTE time with 0 ticks per frame", join ({ header (0, 1, 0xe700), oneNote }), 1, { "0 ticks per frame" } },
        { "tempo 0", join ({ header (0, 1, 480), track (join ({ tempo (0, 0), note (0, 60, 480) })) }), 1,
          { "tempo 0", "track 1" } },
        { "tempo of two bytes", join ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x51, 0x02, 0x07, 0xa1, 0x00, 0x90, 60, 100 }) }), 1,
          { "tempo event of 2 bytes" } },
        // The old demo's bug: 11 bytes declared for the 12-byte title.
        { "meta length one short", join ({ header (0, 1, 480), track (join ({ { 0x00, 0xff, 0x03, 0x0b }, Bytes ({ 'B', 'r', 'i', 'n', 'd', 'l', 'e', ' ', 'd', 'e', 'm', 'o' }), note (0, 60, 480) })) }), 1,
          { "data byte 0x00 with no status byte before it", "track 1 at byte 38" } },
        { "meta length past the track's end", join ({ header (0, 1, 480), track ({ 0x00, 0xff, 0x03, 0x40, 'B', 'r' }, false) }), 1,
          { "meta event's length of 64 bytes runs past the end of the track" } },
        { "system exclusive length past the track's end", join ({ header (0, 1, 480), track ({ 0x00, 0xf0, 0x7f, 0x01, 0x02, 0xf7 }, false) }), 1,
          { "system exclusive", "runs past the end of the track" } },
        { "data byte with no status before it", join ({ header (0, 1, 480), track ({ 0x00, 0x3c, 0x64 }) }), 1,
          { "data byte 0x3C with no status byte before it" } },
        { "running status cancelled by a meta event", join ({ header (0, 1, 480), track ({ 0x00, 0x90, 60, 100, 0x00, 0xff, 0x01, 0x00, 0x00, 62, 100 }) }), 1,
          { "no status byte before it" } },
        { "channel message cut off by the track's end", join ({ header (0, 1, 480), track ({ 0x00, 0x90, 60 }, false) }), 1,
          { "channel message runs past the end of the track" } },
        { "status byte inside a channel message", join ({ header (0, 1, 480), track ({ 0x00, 0x90, 60, 0x80, 60, 0 }) }), 1,
          { "where a data byte of 0x90 belongs" } },
        { "system common message in a file", join ({ header (0, 1, 480), track ({ 0x00, 0xf2, 0x00, 0x00 }) }), 1,
          { "status byte 0xF2 is not allowed" } },
        { "delta time longer than four bytes", join ({ header (0, 1, 480), track ({ 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100 }) }), 1,
          { "longer than four bytes" } },
        { "no end-of-track event", join ({ header (0, 1, 480), track (note (0, 60, 480), false) }), 1, { "no end-of-track event" } },
        { "track chunk longer than the file", [] { auto bytes = join ({ header (0, 1, 480), oneNote }); bytes[21] = 0x40; return bytes; }(), 1,
          { "runs past the end of the file" } },
        { "fewer tracks than declared", join ({ header (1, 2, 480), oneNote }), 1, { "declares 2 tracks, it holds 1" } },
        { "format 0 with two tracks", join ({ header (0, 2, 480), oneNote, oneNote }), 1, { "format 0" } },
        { "header shorter than six bytes", { 'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1, 1, 0xe0 }, 1, { "header declares 4 bytes" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto midi = scratch.file ("case.mid");
        midiBytes::write (midi, c.file);
        expectRefused (renderLimited ({ "--midi", midi.getFullPathName() }), c.exitCode, c.messageParts);
    }

    // The same fixture with its fault mended renders: the refusals come from the faults.
    midiBytes::write (scratch.file ("case.mid"), join ({ header (0, 1, 480), oneNote }));
    const auto mended = hostTools::run (hostTools::renderer(), { "--midi", scratch.file ("case.mid").getFullPathName(),
                                                                 "--out", scratch.file ("out.wav").getFullPathName() });
    EXPECT_EQ (mended.exitCode, 0) << mended.output;
}

// A time past the limit is refused with the limit and the event's time, before anything is
// allocated for it; the files: a note 24.85 hours in (once wrapped to 0.5 s) and one huge
// delta time (once 8.4 GB allocated before failing).
TEST_F (RendererInput, TimesPastTheLimitAreRefusedWithTheEventsTime)
{
    // 480 ticks per quarter at 120 BPM: 960 ticks per second.
    const auto lateNote = join ({ header (0, 1, 480), track (note (89460u * 960u, 60, 480)) });
    // Slowest tempo (16.8 s per quarter), one tick per quarter, the longest delta time.
    const auto hugeDelta = join ({ header (0, 1, 1), track (join ({ tempo (0, 0xffffff), note (0x0fffffff, 60, 1) })) });
    // SMPTE time (25 frames of 40 ticks per second) 86400.5 s in.
    const auto lateSmpte = join ({ header (0, 1, 0xe728), track (note (86400u * 1000u + 500u, 60, 10)) });
    // In time, but its tail is not.
    const auto lastSecond = join ({ header (0, 1, 480), track (note (86399u * 960u, 60, 480)) });

    struct LimitCase
    {
        const char* label;
        Bytes file;
        juce::StringArray extra;
        std::vector<juce::String> messageParts;
    };
    const std::vector<LimitCase> cases {
        { "note 24.85 hours in", lateNote, {}, { "89460.000 s", "24 hours" } },
        { "huge delta time", hugeDelta, {}, { "4503599342.158 s", "24 hours" } },
        { "late SMPTE event", lateSmpte, {}, { "86400.500 s", "24 hours" } },
        { "tail past the limit", lastSecond, { "--tail", "2" }, { "86399.500 s", "2.000 s tail", "24 hours" } },
        { "huge delta time at a high rate", hugeDelta, { "--rate", "768000" }, { "24 hours" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto midi = scratch.file ("late.mid");
        midiBytes::write (midi, c.file);
        auto arguments = juce::StringArray { "--midi", midi.getFullPathName() };
        arguments.addArray (c.extra);
        expectRefused (renderLimited (arguments), 2, c.messageParts);
    }
}

TEST_F (RendererInput, FilesPastTheSizeAndEventLimitsAreRefusedUnread)
{
    // More than ten million events: note-ons in running status, three bytes each.
    Bytes body { 0x00, 0x90, 60, 100 };
    body.reserve (31'000'000);
    for (int i = 0; i < 10'000'001; ++i)
        body.insert (body.end(), { 0x00, 60, static_cast<std::uint8_t> (i % 2 == 0 ? 0 : 100) });
    midiBytes::write (scratch.file ("many.mid"), join ({ header (0, 1, 480), track (body) }));
    expectRefused (renderLimited ({ "--midi", scratch.file ("many.mid").getFullPathName() }), 2,
                   { "more than 10000000 events" });

    // Ten thousand events at one tick (1 s in): more than one block takes.
    auto flood = join ({ variableLength (960), { 0x90, 60, 100 } });
    for (int i = 1; i < 10'000; ++i)
        flood.insert (flood.end(), { 0x00, 60, static_cast<std::uint8_t> (i % 2 == 0 ? 100 : 0) });
    midiBytes::write (scratch.file ("flood.mid"), join ({ header (0, 1, 480), track (flood) }));
    expectRefused (renderLimited ({ "--midi", scratch.file ("flood.mid").getFullPathName() }), 2,
                   { "10000 of its events fall into the 512-sample block at 0.992 s", "4096 per block" });

    // 65 MiB (a sparse file: it is refused by its size alone).
    const auto large = scratch.file ("large.mid");
    midiBytes::write (large, join ({ header (0, 1, 480), oneNote }));
    ASSERT_EQ (::truncate (large.getFullPathName().toRawUTF8(), 65 << 20), 0);
    expectRefused (renderLimited ({ "--midi", large.getFullPathName() }), 2, { "64 MiB" });
}

TEST_F (RendererInput, RequestsThatCannotBeRenderedExactlyAreRefused)
{
    midiBytes::write (scratch.file ("song.mid"), join ({ header (0, 1, 480), oneNote }));
    const auto midi = scratch.file ("song.mid").getFullPathName();

    struct RequestCase
    {
        const char* label;
        juce::StringArray arguments;
        std::vector<juce::String> messageParts;
    };
    const std::vector<RequestCase> cases {
        { "fractional rate", { "--midi", midi, "--rate", "44100.7" }, { "--rate", "whole number" } },
        { "rate with an exponent and a fraction", { "--seconds", "1", "--rate", "4.41007e4" }, { "--rate", "whole number" } },
        { "a billionth of a second", { "--seconds", "1e-9" }, { "--seconds", "less than one sample", "48000 Hz" } },
        { "under half a sample", { "--seconds", "0.00001" }, { "less than one sample" } },
        { "past a day", { "--seconds", "86401" }, { "--seconds", "86400" } },
        // 536870900 frames of 32-bit stereo: 4 GiB less 96 bytes of audio.
        { "a length the WAV writer cannot record", { "--seconds", "67108.8625", "--rate", "8000" },
          { "536870900 samples", "96 bytes under 4 GiB" } },
        { "ornament file with ornament 0 selected", { "--seconds", "1", "--ornament", midi, "--set", "ornament=0" },
          { "--ornament", "slot 0" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        expectRefused (renderLimited (c.arguments), 2, c.messageParts);
    }

    // A whole rate written with a point is exact, and is what the file says.
    const auto result = hostTools::run (hostTools::renderer(), { "--seconds", "0.5", "--rate", "44100.0", "--out",
                                                                 scratch.file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto wav = hostTools::readWav (scratch.file ("out.wav"));
    EXPECT_EQ (wav.sampleRate, 44100.0);
    EXPECT_EQ (wav.audio.getNumSamples(), 22050);
}

// Positions are 64-bit and exact from the file on: notes 13 hours in (past 2^31 samples at 48 kHz)
// and 23.9 hours in at 192 kHz (past 2^32) land where the tempo map puts them.
TEST (MidiSongTiming, PositionsPastThirtyTwoBitsAreExact)
{
    struct TimingCase
    {
        std::uint32_t ticks;      // at 480 per quarter
        std::uint32_t tempo;      // microseconds per quarter from tick 0
        double rate;
        std::int64_t expected;
    };
    for (const auto& c : { TimingCase { 46800u * 960u, 500000, 48000.0, 46800LL * 48000 },
                           TimingCase { 86040u * 960u, 500000, 192000.0, 86040LL * 192000 },
                           // 7 ticks at 3 s per quarter = 7 x 3 / 480 s = 0.04375 s.
                           TimingCase { 7, 3000000, 44100.0, 1929 },
                           // 1 tick at 1 us per quarter = 1 / 480 us: rounds to sample 0 or 1.
                           TimingCase { 1, 1, 768000.0, 0 } })
    {
        SCOPED_TRACE (c.ticks);
        const auto bytes = join ({ header (0, 1, 480), track (join ({ tempo (0, c.tempo), note (c.ticks, 60, 1) })) });
        MidiSong song;
        auto refusal = MidiSong::Refusal::none;
        ASSERT_EQ (MidiSong::read (bytes.data(), bytes.size(), "case", c.rate, song, refusal), "");
        ASSERT_EQ (song.events.size(), 2u);
        EXPECT_EQ (song.events.positionAt (0), c.expected);
        EXPECT_EQ (song.lastEventSample, song.events.positionAt (1));
    }
}

// Events at one sample keep the order a sequencer plays them in: tracks in file order, and in a
// track a note-off before a note-on at the same tick.
TEST (MidiSongTiming, EventsAtTheSameTimeKeepTrackOrderAndNoteOffsComeFirst)
{
    // Track 1: note 60 from tick 0 to 480, then note 62 starting at 480 written before 60's note-off.
    const Bytes first { 0x00, 0x90, 60, 100, 0x83, 0x60, 0x90, 62, 100, 0x00, 0x80, 60, 0, 0x60, 0x80, 62, 0 };
    // Track 2: note 70 at tick 480.
    const Bytes second { 0x83, 0x60, 0x90, 70, 100, 0x60, 0x80, 70, 0 };
    const auto bytes = join ({ header (1, 2, 480), track (first), track (second) });

    MidiSong song;
    auto refusal = MidiSong::Refusal::none;
    ASSERT_EQ (MidiSong::read (bytes.data(), bytes.size(), "order", 48000.0, song, refusal), "");

    std::vector<std::pair<std::int64_t, int>> seen; // position, note number (negative for a note-off)
    for (std::size_t i = 0; i < song.events.size(); ++i)
    {
        const auto* data = song.events.dataAt (i);
        seen.emplace_back (song.events.positionAt (i), (data[0] & 0xf0) == 0x80 ? -data[1] : data[1]);
    }
    const std::vector<std::pair<std::int64_t, int>> expected { { 0, 60 }, { 24000, -60 }, { 24000, 62 }, { 24000, 70 },
                                                               { 28800, -62 }, { 28800, -70 } };
    EXPECT_EQ (seen, expected);
}

// The tempo map a render gives the plug-in's play head: 120 BPM from the start until the file says
// otherwise, each change at its sample (at the tempo before it), the last of several at one tick,
// and none at all in SMPTE time, which has no beats.
TEST (MidiSongTiming, TheTempoMapFollowsTheFilesTempoChangesAtTheirSamples)
{
    struct Case
    {
        const char* what;
        Bytes file;
        std::vector<std::pair<std::int64_t, double>> expected;   // sample, BPM
    };
    const Case cases[] = {
        { "no tempo: 120 BPM", join ({ header (0, 1, 480), track (note (0, 60, 480)) }), { { 0, 120.0 } } },
        { "a tempo at tick 0 replaces 120, later ones at their samples",
          join ({ header (0, 1, 480), track (join ({ tempo (0, 600000), tempo (480, 400000), tempo (480, 750000), note (0, 60, 480) })) }),
          { { 0, 100.0 }, { 28800, 150.0 }, { 48000, 80.0 } } },
        { "the last of two changes at one tick; a change to the same tempo is none",
          join ({ header (0, 1, 480), track (join ({ tempo (240, 400000), tempo (0, 480000), tempo (240, 480000), note (0, 60, 1) })) }),
          { { 0, 120.0 }, { 12000, 125.0 } } },
        { "SMPTE time: no tempo", join ({ header (0, 1, 0xE728), track (note (0, 60, 40)) }), {} },
    };

    for (const auto& c : cases)
    {
        MidiSong song;
        auto refusal = MidiSong::Refusal::none;
        ASSERT_EQ (MidiSong::read (c.file.data(), c.file.size(), c.what, 48000.0, song, refusal), "") << c.what;
        std::vector<std::pair<std::int64_t, double>> seen;
        for (const auto& change : song.tempos)
            seen.emplace_back (change.samplePosition, change.bpm);
        EXPECT_EQ (seen, c.expected) << c.what;
    }
}

// Each block gets exactly the events inside it, at offsets from its start, far past 32 bits.
TEST (TimedMidiBlocks, EachBlockGetsItsOwnSliceAtSixtyFourBitPositions)
{
    constexpr std::int64_t far = (std::int64_t { 1 } << 32) + 100;
    TimedMidi events;
    const juce::uint8 on[] { 0x90, 60, 100 };
    const juce::uint8 off[] { 0x80, 60, 0 };
    for (const auto position : { far - 1, far, far + 9, far + 10, far + 10, far + 25 })
        events.add (position, position == far + 10 ? off : on, 3);

    std::size_t cursor = 0;
    std::vector<std::vector<int>> offsets;
    for (std::int64_t start = far - 10; start < far + 30; start += 10)
    {
        juce::MidiBuffer block;
        events.copyBlock (cursor, start, 10, block);
        offsets.emplace_back();
        for (const auto metadata : block)
            offsets.back().push_back (metadata.samplePosition);
    }

    const std::vector<std::vector<int>> expected { { 9 }, { 0, 9 }, { 0, 0 }, { 5 } };
    EXPECT_EQ (offsets, expected);
    EXPECT_EQ (cursor, events.size());
}
} // namespace
