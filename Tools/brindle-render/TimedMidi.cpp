#include "TimedMidi.h"

#include <algorithm>

TimedMidi::TimedMidi (const juce::MidiBuffer& buffer)
{
    for (const auto metadata : buffer)
        add (metadata.samplePosition, metadata.data, metadata.numBytes);
}

void TimedMidi::add (std::int64_t position, const juce::uint8* data, int size)
{
    jassert (size > 0 && size <= 0xffff);
    entries.push_back ({ position, static_cast<std::uint32_t> (bytes.size()), static_cast<std::uint16_t> (size) });
    bytes.insert (bytes.end(), data, data + size);
}

void TimedMidi::sortByPosition()
{
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.position < b.position; });
}

bool TimedMidi::isNoteOff (const Entry& entry) const noexcept
{
    const auto* data = bytes.data() + entry.offset;
    const auto type = data[0] & 0xf0;
    return entry.size == 3 && (type == 0x80 || (type == 0x90 && data[2] == 0));
}

void TimedMidi::putNoteOffsFirst (std::size_t first, std::size_t last)
{
    const auto begin = entries.begin() + static_cast<std::ptrdiff_t> (first);
    const auto end = entries.begin() + static_cast<std::ptrdiff_t> (last);

    for (auto run = begin; run != end;)
    {
        const auto runEnd = std::find_if (run, end, [&] (const Entry& e) { return e.position != run->position; });
        if (runEnd - run > 1)
            std::stable_partition (run, runEnd, [this] (const Entry& e) { return isNoteOff (e); });
        run = runEnd;
    }
}

TimedMidi::BusiestBlock TimedMidi::busiestBlock (int blockSize) const noexcept
{
    BusiestBlock busiest;
    for (std::size_t first = 0; first < entries.size();)
    {
        const auto start = entries[first].position - entries[first].position % blockSize;
        auto last = first;
        while (last < entries.size() && entries[last].position < start + blockSize)
            ++last;

        if (last - first > busiest.numEvents)
            busiest = { last - first, start };
        first = last;
    }
    return busiest;
}

void TimedMidi::copyBlock (std::size_t& cursor, std::int64_t start, int length, juce::MidiBuffer& block) const
{
    const auto end = start + length;
    for (; cursor < entries.size() && entries[cursor].position < end; ++cursor)
    {
        const auto& entry = entries[cursor];
        if (entry.position >= start)
            block.addEvent (bytes.data() + entry.offset, entry.size, static_cast<int> (entry.position - start));
    }
}
