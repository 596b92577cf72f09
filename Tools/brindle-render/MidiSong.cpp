#include "MidiSong.h"

#include "MidiFileReader.h"
#include "RenderLimits.h"

#include "Documents/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Turns ticks into sample positions exactly. Time is counted in whole "units": for metrical time a
// unit is 1 / (ticks per quarter x 1e6) s, so a tick at tempo T (microseconds per quarter) lasts T
// units; for SMPTE time a unit is 1 / (frames per second x ticks per frame) s, with 29 frames per
// second standing for 30000 / 1001. Every product stays inside 64 bits up to the time limit.
class TickClock
{
public:
    TickClock (const MidiFileContents& file, std::int64_t sampleRate) : rate (sampleRate)
    {
        if (file.ticksPerQuarter > 0)
        {
            unitsPerSecond = static_cast<std::int64_t> (file.ticksPerQuarter) * 1000000;
            limitUnits = renderLimits::maxSeconds * unitsPerSecond;

            auto tempos = file.tempos;
            std::stable_sort (tempos.begin(), tempos.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

            segments.push_back ({ 0, 0, defaultTempo });
            for (const auto& change : tempos)
            {
                const auto& previous = segments.back();
                segments.push_back ({ change.tick, unitsAfter (previous, change.tick), change.microsecondsPerQuarter });
            }
        }
        else
        {
            const auto dropFrame = file.smpteFrameRate == 29;
            unitsPerSecond = (dropFrame ? 30000 : file.smpteFrameRate) * static_cast<std::int64_t> (file.ticksPerFrame);
            limitUnits = renderLimits::maxSeconds * unitsPerSecond;
            segments.push_back ({ 0, 0, dropFrame ? 1001u : 1u });
        }
    }

    // False when the tick lies past the time limit.
    bool samplePosition (std::int64_t tick, std::int64_t& position) const
    {
        const auto units = unitsAfter (segmentFor (tick), tick);
        if (units > limitUnits)
            return false;

        // round (units x rate / unitsPerSecond), whole seconds apart so that nothing overflows.
        const auto seconds = units / unitsPerSecond;
        const auto rest = units % unitsPerSecond;
        position = seconds * rate + (2 * rest * rate + unitsPerSecond) / (2 * unitsPerSecond);
        return true;
    }

    // The time of any tick in seconds, for messages.
    double secondsAt (std::int64_t tick) const
    {
        double seconds = 0.0;
        for (std::size_t i = 0; i < segments.size() && segments[i].tick < tick; ++i)
        {
            const auto end = i + 1 < segments.size() ? std::min (segments[i + 1].tick, tick) : tick;
            seconds += static_cast<double> (end - segments[i].tick) * segments[i].unitsPerTick / static_cast<double> (unitsPerSecond);
        }
        return seconds;
    }

private:
    static constexpr std::uint32_t defaultTempo = 500000; // 120 beats per minute

    struct Segment
    {
        std::int64_t tick;  // where it starts
        std::int64_t units; // units from the start of the song to `tick`, or limitUnits + 1 past the limit
        std::uint32_t unitsPerTick;
    };

    // Units from the start to `tick` inside `segment`, or limitUnits + 1 past the limit.
    std::int64_t unitsAfter (const Segment& segment, std::int64_t tick) const
    {
        const auto ticks = tick - segment.tick;
        if (segment.units > limitUnits || ticks > (limitUnits - segment.units) / segment.unitsPerTick)
            return limitUnits + 1;
        return segment.units + ticks * segment.unitsPerTick;
    }

    // The last segment that starts at or before the tick (the last tempo change at a tick wins).
    const Segment& segmentFor (std::int64_t tick) const
    {
        const auto after = std::upper_bound (segments.begin() + 1, segments.end(), tick,
                                             [] (std::int64_t t, const Segment& s) { return t < s.tick; });
        return *(after - 1);
    }

    std::int64_t rate;
    std::int64_t unitsPerSecond = 1;
    std::int64_t limitUnits = 0;
    std::vector<Segment> segments;
};

// The file's tempo changes at their samples: 120 BPM from the start unless a change at tick 0
// says otherwise, the last change at a tick winning, none past the renderer's limit.
TempoMap tempoMapOf (const MidiFileContents& file, const TickClock& clock)
{
    if (file.ticksPerQuarter <= 0)
        return {};

    auto changes = file.tempos;
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

    TempoMap map { { 0, 120.0 } };
    for (const auto& change : changes)
    {
        std::int64_t position = 0;
        if (! clock.samplePosition (change.tick, position))
            break;
        const TempoChange tempo { position, 60000000.0 / change.microsecondsPerQuarter };
        if (map.back().samplePosition == position)
            map.back() = tempo;
        else if (map.back().bpm != tempo.bpm)
            map.push_back (tempo);
    }
    return map;
}
} // namespace

juce::String MidiSong::read (const juce::uint8* data, std::size_t size, const juce::String& name, double sampleRate,
                             MidiSong& song, Refusal& refusal)
{
    refusal = Refusal::unreadable;

    MidiFileContents contents;
    bool tooManyEvents = false;
    if (const auto error = MidiFileContents::read (data, size, contents, tooManyEvents); error.isNotEmpty())
    {
        if (tooManyEvents)
            refusal = Refusal::pastLimit;
        return (tooManyEvents ? name + " is refused: " : name + " is not a standard MIDI file: ") + error;
    }

    if (contents.format != 0 && contents.format != 1)
        return "MIDI file format " + juce::String (contents.format) + " is not supported (only 0 and 1): " + name;

    const auto rate = static_cast<std::int64_t> (sampleRate);
    const TickClock clock (contents, rate);

    // Every track merged (at one tick, tracks in file order), then notes paired as written.
    song.events = std::move (contents.events);
    song.events.sortByPosition();
    song.events.pairNotesAtEqualPositions();
    song.lastEventSample = 0;

    for (std::size_t i = 0; i < song.events.size(); ++i)
    {
        const auto tick = song.events.positionAt (i);
        std::int64_t position = 0;
        if (! clock.samplePosition (tick, position) || position > renderLimits::maxSeconds * rate)
        {
            refusal = Refusal::pastLimit;
            song.events = {};
            return name + " is refused: its event at " + juce::String (clock.secondsAt (tick), 3) + " s (tick "
                 + juce::String (tick) + ") lies past the renderer's limit of " + renderLimits::maxSecondsText;
        }

        song.events.setPositionAt (i, position);
        song.lastEventSample = std::max (song.lastEventSample, position);
    }

    // Sample positions follow ticks, so the events stay sorted.
    song.tempos = tempoMapOf (contents, clock);
    refusal = Refusal::none;
    return {};
}

juce::String MidiSong::load (const juce::File& file, double sampleRate, MidiSong& song, Refusal* refusal)
{
    Refusal ignored = Refusal::none;
    auto& result = refusal != nullptr ? *refusal : ignored;
    result = Refusal::unreadable;

    // Read once, and never past the limit, whatever size the file reports: a pipe, a device or
    // a file that grows while it is read is refused rather than waited for or held.
    const auto contents = regularFile::read (file, static_cast<std::size_t> (renderLimits::maxMidiFileBytes));

    switch (contents.refusal)
    {
        case regularFile::Refusal::none:
            break;

        case regularFile::Refusal::missing:
            return "MIDI file not found: " + file.getFullPathName();

        case regularFile::Refusal::tooLarge:
            result = Refusal::pastLimit;
            return file.getFullPathName() + " is refused: it is larger than the renderer's limit of "
                 + juce::String (renderLimits::maxMidiFileBytes >> 20) + " MiB for a MIDI file";

        case regularFile::Refusal::notRegular:
            return file.getFullPathName() + " is refused: " + regularFile::describe (contents.refusal);

        case regularFile::Refusal::unreadable:
            return "cannot read MIDI file " + file.getFullPathName();
    }

    return read (static_cast<const juce::uint8*> (contents.bytes.getData()), contents.bytes.getSize(), file.getFullPathName(),
                 sampleRate, song, result);
}
