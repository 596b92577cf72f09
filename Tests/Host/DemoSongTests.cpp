// The shipped demo song is a well-formed MIDI file whose three tempo changes reach the renderer.
// It is read here by a strict reader of the test's own, not by the renderer's.
#include "Host/HostTools.h"
#include "MidiSong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
// Result of readStrictly: the division from the header, every tempo change in file order, and the
// tick of every note-on with nonzero velocity. It also keeps the latest tick of any channel
// message, and an error that stays empty only when the whole file parsed.
struct StrictRead
{
    int division = 0;
    std::vector<std::pair<std::int64_t, std::uint32_t>> tempos; // tick, microseconds per quarter
    std::vector<std::int64_t> noteOnTicks;
    // Only channel messages update lastTick, so a trailing end-of-track delta does not lengthen
    // the expected render.
    std::int64_t lastTick = 0;
    std::string error;
};

// Every chunk must fill the file exactly, every event its track exactly, and each track must end
// with its end-of-track event; anything else is an error, never a guess.
StrictRead readStrictly (const juce::MemoryBlock& file)
{
    StrictRead read;
    // Returns a copy of read with the message set, so every early return keeps what was parsed up
    // to the failure.
    const auto failed = [&read] (std::string why)
    {
        read.error = std::move (why);
        return read;
    };
    const auto* bytes = static_cast<const std::uint8_t*> (file.getData());
    const auto size = file.getSize();
    // Big-endian 32-bit read at a byte offset; each caller checks the bounds before calling it.
    const auto u32 = [&] (size_t at) { return (std::uint32_t { bytes[at] } << 24) | (std::uint32_t { bytes[at + 1] } << 16)
                                              | (std::uint32_t { bytes[at + 2] } << 8) | bytes[at + 3]; };

    // The header chunk must be exactly six bytes long, which makes fourteen bytes the smallest
    // acceptable file.
    if (size < 14 || std::string (reinterpret_cast<const char*> (bytes), 4) != "MThd" || u32 (4) != 6)
        return failed ("no six-byte header");

    const auto numTracks = (bytes[10] << 8) | bytes[11];
    read.division = (bytes[12] << 8) | bytes[13];

    size_t at = 14;
    for (int trackIndex = 0; trackIndex < numTracks; ++trackIndex)
    {
        if (at + 8 > size || std::string (reinterpret_cast<const char*> (bytes + at), 4) != "MTrk")
            return failed ("track " + std::to_string (trackIndex) + " missing");

        // end is one past the chunk's last byte; every event read below must stay below it.
        const auto end = at + 8 + u32 (at + 4);
        if (end > size)
            return failed ("track " + std::to_string (trackIndex) + " longer than the file");

        at += 8;
        std::int64_t tick = 0;
        int status = 0;
        bool ended = false;
        // Reads a MIDI variable-length number of at most four bytes, seven bits each, with the
        // high bit meaning more follows: 0x83 0x60 gives 3 × 128 + 0x60 = 480. A fifth byte or
        // reaching the chunk's end sets the error, which stops the event loop at its next check.
        const auto number = [&]
        {
            std::uint32_t value = 0;
            for (int i = 0; i < 4 && at < end; ++i)
            {
                const auto byte = bytes[at++];
                value = (value << 7) | (byte & 0x7fu);
                if ((byte & 0x80) == 0)
                    return value;
            }
            read.error = "bad number at " + std::to_string (at);
            return std::uint32_t { 0 };
        };

        while (at < end && read.error.empty() && ! ended)
        {
            tick += number();
            if (at >= end)
                return failed ("event missing at the track's end");
            // A byte with the high bit set is a new status. Otherwise the previous channel status
            // is reused (running status), which meta and system exclusive events may not set up.
            if (bytes[at] & 0x80)
                status = bytes[at++];
            else if (status == 0 || status >= 0xf0)
                return failed ("running status without a status at " + std::to_string (at));

            if (status == 0xff)
            {
                const auto type = bytes[at++];
                const auto length = number();
                if (at + length > end)
                    return failed ("meta event past the track's end");
                // Meta type 0x51 is the tempo, three bytes of microseconds per quarter note; type
                // 0x2f ends the track.
                if (type == 0x51)
                {
                    if (length != 3)
                        return failed ("tempo with a wrong length");
                    read.tempos.emplace_back (tick, (std::uint32_t { bytes[at] } << 16) | (std::uint32_t { bytes[at + 1] } << 8) | bytes[at + 2]);
                }
                ended = type == 0x2f;
                at += length;
            }
            else if (status == 0xf0 || status == 0xf7)
            {
                const auto length = number();
                if (at + length > end)
                    return failed ("system exclusive past the track's end");
                at += length;
            }
            else
            {
                // Statuses 0xC0 to 0xDF (program change, channel pressure) carry one data byte and
                // all other channel messages two; every data byte must have its high bit clear.
                const size_t dataBytes = (status & 0xe0) == 0xc0 ? 1 : 2;
                if (at + dataBytes > end || (bytes[at] & 0x80) || (dataBytes == 2 && (bytes[at + 1] & 0x80)))
                    return failed ("bad channel message at " + std::to_string (at));
                // A note-on with velocity zero acts as a note-off, so it is not counted.
                if ((status & 0xf0) == 0x90 && bytes[at + 1] > 0)
                    read.noteOnTicks.push_back (tick);
                at += dataBytes;
                read.lastTick = std::max (read.lastTick, tick);
            }
        }

        if (! read.error.empty())
            return read;
        // The loop also stops at the end-of-track event, so any bytes left after it in the chunk
        // fail here.
        if (! ended || at != end)
            return failed ("track " + std::to_string (trackIndex) + " does not end exactly with its end-of-track event");
    }

    if (at != size)
        read.error = "bytes after the last track";
    return read;
}

// Seconds at a tick from the tempo changes (120 BPM before the first).
double secondsAt (const StrictRead& read, std::int64_t tick)
{
    // Walks the tempo changes before tick, adding each stretch at the rate then in force; 500000
    // µs per quarter is the default, hence 0.5 / division. At 480 ticks per quarter and 428571 µs
    // from tick 0, tick 11520 lies at 11520 × 0.428571 / 480 ≈ 10.29 s.
    double seconds = 0.0;
    std::int64_t from = 0;
    double secondsPerTick = 0.5 / read.division;
    for (const auto& [changeTick, micros] : read.tempos)
    {
        // A change at exactly tick adds no time at its new rate, so it can be left out.
        if (changeTick >= tick)
            break;
        seconds += static_cast<double> (changeTick - from) * secondsPerTick;
        from = changeTick;
        secondsPerTick = micros / 1.0e6 / read.division;
    }
    return seconds + static_cast<double> (tick - from) * secondsPerTick;
}

TEST (DemoSong, IsWellFormedAndItsThreeTempoChangesReachTheRenderer)
{
    const auto demo = hostTools::examplesFolder().getChildFile ("demo.mid");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (demo.loadFileAsData (bytes));

    const auto read = readStrictly (bytes);
    ASSERT_EQ (read.error, "");
    ASSERT_EQ (read.division, 480);
    // 140 BPM, then 120 from beat 24 and 100 from beat 28 (the slow-down of the last two bars).
    const std::vector<std::pair<std::int64_t, std::uint32_t>> tempos { { 0, 428571 }, { 24 * 480, 500000 }, { 28 * 480, 600000 } };
    // Ticks and microseconds per quarter must match as pairs; 428571 is 60,000,000 / 140 with the
    // fraction dropped.
    EXPECT_EQ (read.tempos, tempos);

    // Every note starts where the tempo map puts it.
    constexpr double rate = 48000.0;
    MidiSong song;
    // The song's event positions are in samples at rate, so each note-on is compared with its tick
    // converted through secondsAt and rounded.
    ASSERT_EQ (MidiSong::load (demo, rate, song), "");
    std::vector<std::int64_t> noteOns;
    for (std::size_t i = 0; i < song.events.size(); ++i)
        if ((song.events.dataAt (i)[0] & 0xf0) == 0x90 && song.events.dataAt (i)[2] > 0)
            noteOns.push_back (song.events.positionAt (i));

    // Note-ons are paired by index, so both lists must hold the same notes in the same order.
    // Requiring more than twenty keeps the check from passing on a near-empty song.
    ASSERT_EQ (noteOns.size(), read.noteOnTicks.size());
    ASSERT_GT (noteOns.size(), 20u);
    for (std::size_t i = 0; i < noteOns.size(); ++i)
        EXPECT_EQ (noteOns[i], std::llround (secondsAt (read, read.noteOnTicks[i]) * rate)) << "note " << i;

    // And the render lasts as long: the last event, one sample, the one-second tail (about 15.3 s;
    // at 120 BPM throughout it would be 16.7 s).
    const auto lastSeconds = secondsAt (read, read.lastTick);
    // About 10.29 s up to beat 24 and 2 s more at 0.5 s a beat up to beat 28; the rest runs at 0.6
    // s a beat.
    EXPECT_NEAR (lastSeconds, 14.33, 0.01);

    hostTools::ScratchFolder scratch;
    const auto out = scratch.file ("demo.wav");
    const auto result = hostTools::run (hostTools::renderer(), { "--midi", demo.getFullPathName(), "--out", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The renderer runs without a rate argument, and the expected count is worked at 48000 Hz:
    // about 14.33 × 48000 + 1 + 48000 samples.
    EXPECT_EQ (hostTools::readWav (out).audio.getNumSamples(), std::llround (lastSeconds * rate) + 1 + 48000);
}
} // namespace
