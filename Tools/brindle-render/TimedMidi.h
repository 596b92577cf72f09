#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// MIDI messages at 64-bit positions (ticks while a file is read, sample positions once it is timed),
// stored compactly so that millions of events cost a few tens of megabytes. A render walks them
// once with a cursor: each block takes its own slice and nothing is searched from the start.
class TimedMidi
{
public:
    TimedMidi() = default;
    explicit TimedMidi (const juce::MidiBuffer& buffer);

    void add (std::int64_t position, const juce::uint8* data, int size);

    std::size_t size() const noexcept { return entries.size(); }
    bool empty() const noexcept { return entries.empty(); }
    std::int64_t positionAt (std::size_t index) const noexcept { return entries[index].position; }
    const juce::uint8* dataAt (std::size_t index) const noexcept { return bytes.data() + entries[index].offset; }
    void setPositionAt (std::size_t index, std::int64_t position) noexcept { entries[index].position = position; }

    // Sorts by position; events at the same position keep the order they were added in.
    void sortByPosition();

    // Pairs note-ons and note-offs as written where several fall on one position; the events must
    // be sorted by position. At each position, a note-off of a channel and key sounding from an
    // earlier position goes before every other event of that position, so that a note ending where
    // the next of its key starts does not cut it; a note-off that follows a note-on of its channel
    // and key at the same position, with none sounding before, stays after it, so that a
    // zero-length note ends; a note-off of a key not sounding goes first too, where it changes
    // nothing. Everything else keeps the order it was added in.
    void pairNotesAtEqualPositions();

    struct BusiestBlock
    {
        std::size_t numEvents = 0;
        std::int64_t start = 0;
    };

    // The block of `blockSize` samples (blocks starting at 0, blockSize, ...) with the most events.
    // The events must be sorted by position.
    BusiestBlock busiestBlock (int blockSize) const noexcept;

    // Adds to `block` the events in [start, start + length) at offsets from `start`, beginning at
    // `cursor`, and moves the cursor past them. Events before `start` are skipped.
    void copyBlock (std::size_t& cursor, std::int64_t start, int length, juce::MidiBuffer& block) const;

    // The position of the first controller, pitch-wheel or channel-pressure message after `start`
    // and before `end`, looking from `cursor` on; `end` when there is none. A VST3 host sends
    // these as parameter changes through the plug-in's MIDI mapping.
    std::int64_t nextMappedMessage (std::size_t cursor, std::int64_t start, std::int64_t end) const noexcept;

private:
    struct Entry
    {
        std::int64_t position;
        std::uint32_t offset;
        std::uint16_t size;
    };

    enum class NoteKind
    {
        other,
        on,
        off // 0x8n, or 0x9n at velocity 0
    };

    NoteKind noteKindOf (const Entry& entry) const noexcept;
    int channelAndKeyOf (const Entry& entry) const noexcept; // 0 .. 2047, for a note message only

    std::vector<Entry> entries;
    std::vector<juce::uint8> bytes;
};
