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
    int sizeAt (std::size_t index) const noexcept { return entries[index].size; }
    void setPositionAt (std::size_t index, std::int64_t position) noexcept { entries[index].position = position; }

    // Sorts by position; events at the same position keep the order they were added in.
    void sortByPosition();

    // In [first, last): at equal positions, note-offs go before every other event (the order a
    // sequencer plays them in, so that a note ending where the next starts does not cut it).
    void putNoteOffsFirst (std::size_t first, std::size_t last);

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

private:
    struct Entry
    {
        std::int64_t position;
        std::uint32_t offset;
        std::uint16_t size;
    };

    bool isNoteOff (const Entry& entry) const noexcept;

    std::vector<Entry> entries;
    std::vector<juce::uint8> bytes;
};
