/*
 * Parses a standard MIDI file held in memory into MidiFileContents, refusing it at the first fault
 * with a message that locates it. MidiFileContents::read checks the header and fills the timing
 * fields through readTiming. It then walks the chunks and hands each MTrk chunk to a TrackReader.
 * Each TrackReader appends channel messages, whole system exclusive messages and tempo changes to
 * the shared contents. Each reader keeps its own position within its chunk's bounds and its own
 * running status. Events from all tracks collect in one list in file order, and their count is
 * checked against the renderer's limit after each event.
 */
#include "MidiFileReader.h"

#include "RenderLimits.h"

namespace
{
// A position in the file, for error messages.
juce::String at (std::size_t offset)
{
    return "at byte " + juce::String (static_cast<juce::int64> (offset));
}

juce::String hexByte (int value)
{
    // Gives two upper-case digits. For example, 9 gives "0x09" and 250 gives "0xFA".
    return "0x" + juce::String::toHexString (value).paddedLeft ('0', 2).toUpperCase();
}

std::uint32_t bigEndian32 (const juce::uint8* p) noexcept
{
    // Reads the big-endian layout of the header and chunk fields. The caller must make sure four
    // bytes are readable at `p`.
    return (static_cast<std::uint32_t> (p[0]) << 24) | (static_cast<std::uint32_t> (p[1]) << 16)
         | (static_cast<std::uint32_t> (p[2]) << 8) | p[3];
}

int bigEndian16 (const juce::uint8* p) noexcept
{
    return (p[0] << 8) | p[1];
}

class TrackReader
{
public:
    // `begin` and `end` bound one chunk's data. `out` is shared by every track of the file.
    TrackReader (const juce::uint8* fileData, std::size_t begin, std::size_t end, int trackNumber, MidiFileContents& contents)
        : data (fileData), position (begin), trackEnd (end), track (trackNumber), out (contents)
    {
    }

    // Reads events until the end-of-track meta event, which must end the chunk exactly. Returns
    // the first fault, or an empty string on success. Ticks restart at 0 for each track, so every
    // track's positions count from the song's start.
    juce::String read (bool& tooManyEvents)
    {
        std::int64_t tick = 0;
        // A value of 0 means there is no running status. Meta and system exclusive events clear
        // it, so a data byte right after them is refused.
        int runningStatus = 0;

        while (position < trackEnd)
        {
            std::uint32_t delta = 0;
            if (const auto error = readVariableLength (delta, "a delta time"); error.isNotEmpty())
                return error;

            // Deltas add up in 64 bits. Each delta is at most four seven-bit groups, so it stays
            // below 2^28.
            tick += delta;

            if (position >= trackEnd)
                return where (position) + ": the track ends after a delta time, without its event";

            const auto eventStart = position;
            // A byte with the top bit clear is the first data byte under running status. The
            // stored status is reused, and the byte is not consumed, so the message reads it.
            int status = data[position];

            if ((status & 0x80) != 0)
                ++position;
            else if (runningStatus == 0)
                return where (eventStart) + ": data byte " + hexByte (status) + " with no status byte before it";
            else
                status = runningStatus;

            juce::String error;
            if (status < 0xf0)
            {
                // Only channel messages set the running status.
                runningStatus = status;
                error = readChannelMessage (status, tick);
            }
            else if (status == 0xff)
            {
                runningStatus = 0;
                bool endOfTrack = false;
                error = readMetaEvent (tick, endOfTrack);
                if (error.isEmpty() && endOfTrack)
                {
                    // Bytes left in the chunk after the end-of-track event are a fault, not
                    // padding to skip.
                    if (position != trackEnd)
                        return where (position) + ": " + juce::String (static_cast<juce::int64> (trackEnd - position))
                             + " bytes follow the end-of-track event";

                    return {};
                }
            }
            else if (status == 0xf0 || status == 0xf7)
            {
                runningStatus = 0;
                error = readSystemExclusive (status, tick);
            }
            else
            {
                return where (eventStart) + ": status byte " + hexByte (status) + " is not allowed in a MIDI file";
            }

            if (error.isNotEmpty())
                return error;

            // This is checked after each event, so reading stops once the list holds one event
            // past the limit. tooManyEvents lets the caller tell this refusal from a malformed
            // file.
            if (out.events.size() > renderLimits::maxMidiEvents)
            {
                tooManyEvents = true;
                return "it holds more than " + juce::String (static_cast<juce::int64> (renderLimits::maxMidiEvents))
                     + " events, the renderer's limit";
            }
        }

        return "track " + juce::String (track) + " has no end-of-track event";
    }

private:
    juce::String where (std::size_t offset) const
    {
        return "track " + juce::String (track) + " " + at (offset);
    }

    // Takes seven bits per byte, most significant first, while the top bit is set. For example,
    // 0x81 0x00 gives 128. A fifth byte is refused, so values stay below 2^28.
    juce::String readVariableLength (std::uint32_t& value, const char* what)
    {
        const auto start = position;
        value = 0;
        for (int count = 0; count < 4; ++count)
        {
            if (position >= trackEnd)
                return where (start) + ": " + what + " runs past the end of the track";

            const auto byte = data[position++];
            value = (value << 7) | (byte & 0x7fu);
            if ((byte & 0x80) == 0)
                return {};
        }
        return where (start) + ": " + what + " is longer than four bytes";
    }

    // Reads a variable-length count that must also fit in what is left of the track. Afterwards
    // the caller may read `length` bytes from `position` without further bounds checks.
    juce::String readLength (std::uint32_t& length, const char* what)
    {
        const auto start = position;
        if (auto error = readVariableLength (length, what); error.isNotEmpty())
            return error;

        // The comparison subtracts on the trusted side, where position never exceeds trackEnd, so
        // a large length cannot wrap around.
        if (length > trackEnd - position)
            return where (start) + ": " + what + " of " + juce::String (static_cast<juce::int64> (length))
                 + " bytes runs past the end of the track (" + juce::String (static_cast<juce::int64> (trackEnd - position))
                 + " bytes left)";
        return {};
    }

    juce::String readChannelMessage (int status, std::int64_t tick)
    {
        const auto type = status & 0xf0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte. The other channel
        // types carry two.
        const std::size_t dataBytes = (type == 0xc0 || type == 0xd0) ? 1 : 2;

        if (trackEnd - position < dataBytes)
            return where (position) + ": a channel message runs past the end of the track";

        juce::uint8 message[3] { static_cast<juce::uint8> (status), 0, 0 };
        for (std::size_t i = 0; i < dataBytes; ++i)
        {
            const auto byte = data[position];
            // A status byte inside the data is refused, not taken as the start of the next event.
            if ((byte & 0x80) != 0)
                return where (position) + ": status byte " + hexByte (byte) + " where a data byte of "
                     + hexByte (status) + " belongs";

            message[1 + i] = byte;
            ++position;
        }

        // Only the bytes the message has are stored: 2 or 3.
        out.events.add (tick, message, static_cast<int> (1 + dataBytes));
        return {};
    }

    juce::String readMetaEvent (std::int64_t tick, bool& endOfTrack)
    {
        if (position >= trackEnd)
            return where (position) + ": a meta event runs past the end of the track";

        // The type byte precedes the length. Meta types other than tempo and end-of-track are only
        // skipped.
        const auto type = data[position++];
        const auto lengthStart = position;
        std::uint32_t length = 0;
        if (auto error = readLength (length, "a meta event's length"); error.isNotEmpty())
            return error;

        if (type == 0x51)
        {
            if (length != 3)
                return where (lengthStart) + ": a tempo event of " + juce::String (static_cast<juce::int64> (length))
                     + " bytes (it has 3)";

            // Three bytes, big-endian, in microseconds per quarter note. For example, 07 A1 20 is
            // 500000, which is 120 beats per minute.
            const auto micros = (static_cast<std::uint32_t> (data[position]) << 16)
                              | (static_cast<std::uint32_t> (data[position + 1]) << 8) | data[position + 2];
            // A zero tempo would give a quarter note no duration, so it is refused.
            if (micros == 0)
                return where (lengthStart) + ": tempo 0 (no time per quarter note)";

            out.tempos.push_back ({ tick, micros });
        }
        else if (type == 0x2f)
        {
            if (length != 0)
                return where (lengthStart) + ": an end-of-track event with data";
            // Whether anything follows this event is checked by the caller, read().
            endOfTrack = true;
        }

        // The data of every meta type is skipped, including the types read above. readLength has
        // already checked that it fits.
        position += length;
        return {};
    }

    juce::String readSystemExclusive (int status, std::int64_t tick)
    {
        std::uint32_t length = 0;
        if (auto error = readLength (length, "a system exclusive message's length"); error.isNotEmpty())
            return error;

        // A whole message (F0 ... F7) goes to the instrument; packets of a split message and
        // escapes (F7) carry no complete message and stay behind.
        const auto* body = data + position;
        // A message is kept only if it starts with F0, ends with F7 and is shorter than 0xFFFF
        // bytes. The file's length counts only the bytes after F0, so F0 is put back in front. For
        // example, a length of 5 gives 6 stored bytes.
        if (status == 0xf0 && length > 0 && body[length - 1] == 0xf7 && length < 0xffff)
        {
            std::vector<juce::uint8> message (length + 1);
            message[0] = 0xf0;
            std::copy (body, body + length, message.begin() + 1);
            out.events.add (tick, message.data(), static_cast<int> (message.size()));
        }

        // The data is skipped whether kept or not, so the next delta time is read from the right
        // place.
        position += length;
        return {};
    }

    const juce::uint8* data;
    std::size_t position;
    std::size_t trackEnd;
    int track;
    MidiFileContents& out;
};

// With the top bit clear, the division is ticks per quarter note. With it set, the high byte is
// the negated frame rate and the low byte is ticks per frame.
juce::String readTiming (int division, MidiFileContents& contents)
{
    if ((division & 0x8000) == 0)
    {
        if (division == 0)
            return "its header gives 0 ticks per quarter note";

        contents.ticksPerQuarter = division;
        return {};
    }

    // The high byte is read as a signed 8-bit value and negated. For example, division 0xE728
    // gives 0xE7, which is -25, so 25 frames per second, and 0x28, which is 40 ticks per frame.
    const auto frameRate = -static_cast<int> (static_cast<juce::int8> (division >> 8));
    const auto ticksPerFrame = division & 0xff;
    if (frameRate != 24 && frameRate != 25 && frameRate != 29 && frameRate != 30)
        return "its header gives SMPTE time at " + juce::String (frameRate) + " frames per second (24, 25, 29 or 30)";
    if (ticksPerFrame == 0)
        return "its header gives SMPTE time with 0 ticks per frame";

    contents.smpteFrameRate = frameRate;
    contents.ticksPerFrame = ticksPerFrame;
    return {};
}
} // namespace

juce::String MidiFileContents::read (const juce::uint8* data, std::size_t size, MidiFileContents& contents,
                                     bool& tooManyEvents)
{
    tooManyEvents = false;
    // Clearing `contents` first means nothing from an earlier read is left behind.
    contents = {};

    // Fourteen bytes is the smallest possible file: an 8-byte chunk header plus the 6-byte header
    // body read below.
    if (size < 14 || bigEndian32 (data) != 0x4d546864) // "MThd"
        return "it does not start with a MIDI header";

    const auto headerLength = bigEndian32 (data + 4);
    // The header body must hold the six bytes read below and may be longer. Its extra bytes are
    // skipped, since chunks start at 8 + headerLength.
    if (headerLength < 6 || headerLength > size - 8)
        return "its header declares " + juce::String (static_cast<juce::int64> (headerLength)) + " bytes";

    contents.format = bigEndian16 (data + 8);
    contents.numTracks = bigEndian16 (data + 10);

    if (contents.format > 2)
        return "its header gives format " + juce::String (contents.format) + " (0, 1 or 2)";
    if (contents.numTracks == 0)
        return "its header declares no tracks";
    // Format 0 holds exactly one track.
    if (contents.format == 0 && contents.numTracks != 1)
        return "it is format 0 (one track) but its header declares " + juce::String (contents.numTracks) + " tracks";

    if (auto error = readTiming (bigEndian16 (data + 12), contents); error.isNotEmpty())
        return error;

    int tracksRead = 0;
    // Chunks follow the header back to back, each with a 4-byte type and a 4-byte big-endian
    // length.
    for (std::size_t position = 8 + headerLength; position < size;)
    {
        if (size - position < 8)
            return at (position) + ": " + juce::String (static_cast<juce::int64> (size - position))
                 + " bytes that are not a whole chunk";

        const auto type = bigEndian32 (data + position);
        const auto length = bigEndian32 (data + position + 4);
        const auto begin = position + 8;
        // The length is compared with the bytes left rather than added to `position`, so a huge
        // length cannot wrap around.
        if (length > size - begin)
            return at (position) + ": a chunk of " + juce::String (static_cast<juce::int64> (length))
                 + " bytes runs past the end of the file (" + juce::String (static_cast<juce::int64> (size - begin))
                 + " bytes left)";

        if (type == 0x4d54726b) // "MTrk"; other chunk types are skipped, as the file format asks
        {
            // A track beyond the declared count is refused before it is read.
            if (tracksRead == contents.numTracks)
                return at (position) + ": more tracks than the " + juce::String (contents.numTracks)
                     + " its header declares";

            ++tracksRead;
            // Tracks are numbered from 1 in messages.
            TrackReader track (data, begin, begin + length, tracksRead, contents);
            if (auto error = track.read (tooManyEvents); error.isNotEmpty())
                return error;
        }

        position = begin + length;
    }

    // Fewer MTrk chunks than declared is also a fault.
    if (tracksRead != contents.numTracks)
        return "its header declares " + juce::String (contents.numTracks) + " tracks, it holds "
             + juce::String (tracksRead);

    return {};
}
