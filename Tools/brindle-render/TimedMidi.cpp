/*
 * Keeps each message as a small fixed-size entry holding its position, an offset into one shared
 * byte array, and a length. The bytes are appended once and never move, so sorting and reordering
 * only shuffle entries. The expected order of use is to add every message, call sortByPosition,
 * optionally call pairNotesAtEqualPositions, and then walk the events with busiestBlock, copyBlock
 * and nextMappedMessage. All three of those assume the positions are sorted.
 * pairNotesAtEqualPositions carries per-key note state from one position to the next, so it must
 * see the whole sorted list in a single call.
 */
#include "TimedMidi.h"

#include <algorithm>
#include <array>

TimedMidi::TimedMidi (const juce::MidiBuffer& buffer)
{
    // Each sample position in the buffer becomes an entry position unchanged.
    for (const auto metadata : buffer)
        add (metadata.samplePosition, metadata.data, metadata.numBytes);
}

void TimedMidi::add (std::int64_t position, const juce::uint8* data, int size)
{
    // The length is stored in 16 bits, which sets the upper bound; jassert checks this only in
    // debug builds.
    jassert (size > 0 && size <= 0xffff);
    // The offset is taken before the insert, so it points at the first byte about to be appended.
    entries.push_back ({ position, static_cast<std::uint32_t> (bytes.size()), static_cast<std::uint16_t> (size) });
    bytes.insert (bytes.end(), data, data + size);
}

void TimedMidi::sortByPosition()
{
    // A stable sort keeps events at one position in the order they were added, which
    // pairNotesAtEqualPositions then works from.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.position < b.position; });
}

TimedMidi::NoteKind TimedMidi::noteKindOf (const Entry& entry) const noexcept
{
    // Only a three-byte message is treated as a note message; every other length counts as other.
    if (entry.size != 3)
        return NoteKind::other;

    const auto* data = bytes.data() + entry.offset;
    const auto type = data[0] & 0xf0;
    if (type == 0x80 || (type == 0x90 && data[2] == 0))
        return NoteKind::off;
    return type == 0x90 ? NoteKind::on : NoteKind::other;
}

int TimedMidi::channelAndKeyOf (const Entry& entry) const noexcept
{
    const auto* data = bytes.data() + entry.offset;
    // Example: status 0x91 with key 60 gives (1 << 7) | 60 = 188, an index into the 16 × 128 key
    // table.
    return ((data[0] & 0x0f) << 7) | (data[1] & 0x7f);
}

void TimedMidi::pairNotesAtEqualPositions()
{
    // Per channel and key, whether a note sounds from an earlier position, and whether one started
    // at the current position and has not ended there. A key is held or not, as the instrument
    // holds it: a second note-on of a sounding key starts nothing new for its note-off to end.
    constexpr std::uint8_t soundingBefore = 1, startedHere = 2;
    // The table lives across all positions and starts at zero, so no key sounds before the first
    // position.
    std::array<std::uint8_t, 16 * 128> keys {};

    std::vector<Entry> afterNoteOffs; // the rest of one position, in the order added
    for (std::size_t first = 0; first < entries.size();)
    {
        const auto position = entries[first].position;
        // The reorder is done in place: leadingEnd never passes the entry being read, so writing
        // back only overwrites entries already copied into `entry`.
        auto leadingEnd = first; // the note-offs that lead the position are written back from `first`
        afterNoteOffs.clear();

        for (auto end = first; end < entries.size() && entries[end].position == position; ++end)
        {
            const auto entry = entries[end];
            const auto kind = noteKindOf (entry);
            if (kind == NoteKind::other)
            {
                afterNoteOffs.push_back (entry);
                continue;
            }

            auto& key = keys[static_cast<std::size_t> (channelAndKeyOf (entry))];
            if (kind == NoteKind::on)
            {
                // A note-on leaves soundingBefore as it is, so with key 60 sounding and the events
                // on(60), off(60) at one position, the off still ends the earlier note and is
                // moved ahead: the result is off, on.
                key |= startedHere;
                afterNoteOffs.push_back (entry);
            }
            else if ((key & soundingBefore) != 0)
            {
                key &= static_cast<std::uint8_t> (~soundingBefore);
                entries[leadingEnd++] = entry; // never past the entry just read
            }
            else if ((key & startedHere) != 0)
            {
                // Example: with nothing sounding, on(60) then off(60) sets startedHere and clears
                // it again, so the off stays after the on and the key ends the position silent.
                key &= static_cast<std::uint8_t> (~startedHere); // a zero-length note
                afterNoteOffs.push_back (entry);
            }
            else
            {
                entries[leadingEnd++] = entry; // ends nothing
            }
        }

        std::copy (afterNoteOffs.begin(), afterNoteOffs.end(), entries.begin() + static_cast<std::ptrdiff_t> (leadingEnd));
        const auto last = leadingEnd + afterNoteOffs.size();

        // What sounds from here on, for the next position.
        for (auto i = first; i < last; ++i)
            if (noteKindOf (entries[i]) != NoteKind::other)
            {
                auto& key = keys[static_cast<std::size_t> (channelAndKeyOf (entries[i]))];
                // Any flag still set means a note carries on past this position. Untouched keys
                // already hold only 0 or soundingBefore.
                key = key != 0 ? soundingBefore : 0;
            }

        // leadingEnd plus the deferred entries accounts for every entry of the position, so `last`
        // is where the next position begins.
        first = last;
    }
}

TimedMidi::BusiestBlock TimedMidi::busiestBlock (int blockSize) const noexcept
{
    BusiestBlock busiest;
    for (std::size_t first = 0; first < entries.size();)
    {
        // This rounds down to a block boundary: with blockSize 512, position 1300 falls in the
        // block starting at 1024.
        const auto start = entries[first].position - entries[first].position % blockSize;
        auto last = first;
        while (last < entries.size() && entries[last].position < start + blockSize)
            ++last;

        // The strict comparison keeps the earliest block on a tie. With no events the result is 0
        // events at 0.
        if (last - first > busiest.numEvents)
            busiest = { last - first, start };
        first = last;
    }
    return busiest;
}

void TimedMidi::copyBlock (std::size_t& cursor, std::int64_t start, int length, juce::MidiBuffer& block) const
{
    const auto end = start + length;
    // The loop stops at the first entry at or past `end` and leaves the cursor there for the next
    // block. Entries before `start` are consumed without being added.
    for (; cursor < entries.size() && entries[cursor].position < end; ++cursor)
    {
        const auto& entry = entries[cursor];
        if (entry.position >= start)
            block.addEvent (bytes.data() + entry.offset, entry.size, static_cast<int> (entry.position - start));
    }
}

std::int64_t TimedMidi::nextMappedMessage (std::size_t cursor, std::int64_t start, std::int64_t end) const noexcept
{
    for (; cursor < entries.size() && entries[cursor].position < end; ++cursor)
    {
        const auto& entry = entries[cursor];
        // The high nibble of the status byte: 0xb0 is a controller, 0xd0 channel pressure and 0xe0
        // pitch wheel. Messages shorter than two bytes get kind 0 and never match.
        const auto kind = entry.size >= 2 ? bytes[entry.offset] & 0xf0 : 0;
        // A message exactly at `start` is passed over. The cursor is a copy, so the caller's
        // cursor does not move.
        if (entry.position > start && (kind == 0xb0 || kind == 0xd0 || kind == 0xe0))
            return entry.position;
    }
    return end;
}
