// The tick at the host's tempo: 24 ticks a beat, every change followed at its sample, no drift.
//
// The expected positions come from the rule, computed here in whole numbers and nothing else: the
// tick count since a note's start grows, over each sample, by 24 x BPM / (60 x rate), so it is a
// sum of 24 x BPM in units of 1 / (60 x rate) ticks, exact. A tick falls on the sample whose end is
// nearest the moment the count reaches it, that moment foreseen at the tempo of the sample
// deciding it: the first sample at whose tempo the count gets there less than one and a half
// samples after the sample's start (exactly one and a half: the next sample). At one tempo that is
// the nearest sample; across a change it is the nearest one as far as each sample can know.
#include "Engine/InstrumentSequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A tempo from a sample on; BPM 0: no tempo given.
struct TempoFrom
{
    std::int64_t sample;
    int bpm;
};
using TempoMap = std::vector<TempoFrom>;

// The tempo of each sample of [0, end) from a map.
std::vector<int> tempoPerSample (const TempoMap& map, std::int64_t end)
{
    std::vector<int> tempos (static_cast<std::size_t> (end));
    std::size_t next = 0;
    int bpm = 0;
    for (std::int64_t j = 0; j < end; ++j)
    {
        for (; next < map.size() && map[next].sample <= j; ++next)
            bpm = map[next].bpm;
        tempos[static_cast<std::size_t> (j)] = bpm;
    }
    return tempos;
}

auto tempoFrom (const std::vector<int>& tempos)
{
    return [&tempos] (std::int64_t j) { return tempos[static_cast<std::size_t> (j)]; };
}

template <typename TempoOf>
std::vector<std::int64_t> referenceTicks (std::int64_t rate, TempoOf tempoOf, std::int64_t noteAt, std::int64_t end)
{
    const auto perTick = 60 * rate;
    std::vector<std::int64_t> ticks;
    std::int64_t count = 0;   // 24 x BPM summed over the samples since the note's start
    std::int64_t k = 1;
    for (auto j = noteAt; j < end; ++j)
    {
        // At this sample's tempo the count reaches k (k x perTick - count) / step samples after
        // this sample's start: the tick falls here when that is less than one and a half.
        const auto step = 24 * static_cast<std::int64_t> (tempoOf (j));
        if (2 * (k * perTick - count) < 3 * step)
        {
            ticks.push_back (j);
            ++k;
        }
        count += step;
    }
    return ticks;
}

struct DefaultBank : BankTables
{
    DefaultBank()
    {
        for (int slot = 0; slot < bank::numSamples; ++slot)
            resetSampleSteps (slot);
        sampleLoopStart[0] = 0;
        sampleLoopEnd[0] = bank::numSteps - 1;   // the position moves at every tick
    }
};

// The sequencer driven sample by sample, a note held from `noteAt`, the tempo given per sample.
struct TempoRig
{
    DefaultBank bank;
    std::atomic<int> playStep { -1 };
    InstrumentSequencer sequencer { bank, playStep };
    EngineParameters parameters;

    template <typename TempoOf>
    std::vector<std::int64_t> ticks (double rate, TempoOf tempoOf, std::int64_t noteAt, std::int64_t end)
    {
        std::vector<std::int64_t> seen;
        auto position = sequencer.getState().samplePosition;
        for (std::int64_t at = 0; at < end; ++at)
        {
            const auto held = at >= noteAt;
            SequencerInput input { parameters, at > 0, tuning::noteFrequency (60), held ? 1.0 : 0.0, at == noteAt, 0, 0, rate };
            input.tempoBpm = static_cast<double> (tempoOf (at));
            sequencer.renderSample (input);
            if (held && sequencer.getState().samplePosition != position)
                seen.push_back (at);
            position = sequencer.getState().samplePosition;
        }
        return seen;
    }
};

// Where two lists of tick positions first part, for a readable failure.
std::string firstDifference (const std::vector<std::int64_t>& seen, const std::vector<std::int64_t>& expected)
{
    for (std::size_t i = 0; i < std::min (seen.size(), expected.size()); ++i)
        if (seen[i] != expected[i])
            return "tick " + std::to_string (i + 1) + " at sample " + std::to_string (seen[i]) + ", expected at "
                 + std::to_string (expected[i]);
    if (seen.size() != expected.size())
        return std::to_string (seen.size()) + " ticks, expected " + std::to_string (expected.size());
    return {};
}
} // namespace

TEST (TickRate, TicksFollowTempoChangesWithoutLosingTheTickBegun)
{
    // By hand: at 48 kHz and 120 BPM a tick is 1000 samples. Half a tick is gone when 60 BPM
    // (2000 samples a tick) begins at 2500, so the third tick comes 1000 samples later; 240 BPM
    // (500 a tick) begins exactly on the fourth.
    const TempoMap map { { 0, 120 }, { 2500, 60 }, { 5500, 240 } };
    TempoRig rig;
    const auto tempos = tempoPerSample (map, 6600);
    EXPECT_EQ (rig.ticks (48000.0, tempoFrom (tempos), 0, 6600),
               (std::vector<std::int64_t> { 999, 1999, 3499, 5499, 5999, 6499 }));
}

TEST (TickRate, TickPositionsMatchTheRuleAcrossTempoChangesAndRates)
{
    struct Case
    {
        const char* what;
        std::int64_t rate;
        TempoMap map;
        std::int64_t noteAt, end;
    };

    TempoMap ramp;   // a tempo that moves every 64 samples, as a host's ramp does block by block
    for (int block = 0; block < 3000; ++block)
        ramp.push_back ({ block * 64, 60 + (block * 7) % 181 });

    const Case cases[] = {
        { "44.1 kHz, 120 BPM, then slower mid-tick, then faster", 44100, { { 0, 120 }, { 30000, 90 }, { 61234, 150 } }, 100, 120000 },
        { "48 kHz, a change on the note's own sample", 48000, { { 0, 100 }, { 777, 177 } }, 777, 60000 },
        { "96 kHz, tempos with no whole number of samples a tick", 96000, { { 0, 133 }, { 50001, 61 }, { 150000, 999 } }, 5, 200000 },
        { "22.05 kHz, a ramp of a new tempo every 64 samples", 22050, ramp, 10, 3000 * 64 },
        { "192 kHz, the slowest and the fastest tempo", 192000, { { 0, 1 }, { 1000000, 1000 } }, 0, 1100000 },
        { "8 kHz, a fast tempo: ticks 20 samples apart", 8000, { { 0, 997 }, { 333, 998 }, { 334, 999 } }, 3, 5000 },
    };

    for (const auto& c : cases)
    {
        const auto tempos = tempoPerSample (c.map, c.end);
        const auto expected = referenceTicks (c.rate, tempoFrom (tempos), c.noteAt, c.end);
        ASSERT_GT (expected.size(), 5u) << c.what;

        TempoRig rig;
        EXPECT_EQ (firstDifference (rig.ticks (static_cast<double> (c.rate), tempoFrom (tempos), c.noteAt, c.end), expected), "")
            << c.what;
    }
}

TEST (TickRate, ALongSongDoesNotDrift)
{
    // Ten minutes at 133 BPM (828.9... samples a tick at 44.1 kHz), through the sequencer: the
    // last of its 31,920 ticks on the sample the rule gives.
    {
        const std::int64_t rate = 44100;
        const auto at133 = [] (std::int64_t) { return 133; };
        const auto expected = referenceTicks (rate, at133, 0, 600 * rate);
        TempoRig rig;
        const auto seen = rig.ticks (static_cast<double> (rate), at133, 0, 600 * rate);
        EXPECT_EQ (firstDifference (seen, expected), "");
    }

    // A day at 96 kHz, through the clock alone: every one of 4.6 million ticks where the rule puts it.
    const std::int64_t rate = 96000, bpm = 133;
    TempoTickClock clock;
    auto at = clock.anchor (static_cast<double> (rate), static_cast<double> (bpm), 0.0);
    const std::int64_t ticksADay = 24 * 3600 * bpm * 24 / 60;
    for (std::int64_t k = 1; k <= ticksADay; ++k)
    {
        // round (k x rate x 60 / (24 x BPM)), a half up
        const auto expected = (2 * k * rate * 60 + 24 * bpm) / (2 * 24 * bpm);
        ASSERT_EQ (static_cast<std::int64_t> (at), expected) << "tick " << k;
        at += clock.advance();
    }
}

namespace
{
// A lively instrument: the volume sliding, the tone accumulating, an ornament, the gate command.
struct BusyRig : TempoRig
{
    BusyRig()
    {
        bank.opsData[0][0][bank::opsVol] = 1;
        bank.opsData[0][1][bank::opsTone] = 1;
        bank.valData[0][1] = 3;
        bank.sampleLoopStart[0] = 0;
        bank.sampleLoopEnd[0] = 2;
        bank.ornData[2][0] = 0;
        bank.ornData[2][1] = 4;
        bank.ornData[2][2] = 7;
        bank.ornamentLoopStart[2] = 0;
        bank.ornamentLoopEnd[2] = 2;
        parameters[Param::ornament] = 2;
        parameters[Param::cmdType] = 6;
        parameters[Param::gateOn] = 2;
        parameters[Param::gateOff] = 1;
    }

    // Notes struck and released over two seconds, the tempo per sample from `tempoOf`.
    template <typename TempoOf>
    std::vector<float> play (double rate, TempoOf tempoOf)
    {
        std::vector<float> out;
        const auto length = static_cast<int> (2.0 * rate);
        for (int j = 0; j < length; ++j)
        {
            const auto phase = j % static_cast<int> (0.7 * rate);
            const auto held = phase < static_cast<int> (0.5 * rate);
            SequencerInput input { parameters, j > 0, tuning::noteFrequency (60 + (j / 1000) % 5), held ? 1.0 : 0.0,
                                   phase == 0, 0, 2, rate };
            input.tempoBpm = tempoOf (j);
            out.push_back (sequencer.renderSample (input));
        }
        return out;
    }
};
} // namespace

TEST (TickRate, At125BpmTheTempoTickIsTheFixedTickWhereATickIsWholeOrHalfSamples)
{
    // 125 BPM is 50 Hz: with a whole or a half number of samples a tick both clocks choose the same
    // samples, so everything the tick paces sounds the same. Taking the tempo up and dropping it
    // again mid-note changes nothing either: the tick begun carries over.
    for (const double rate : { 44100.0, 48000.0, 22050.0, 11025.0, 96000.0 })
    {
        const auto fixed = BusyRig().play (rate, [] (int) { return 0.0; });
        EXPECT_EQ (BusyRig().play (rate, [] (int) { return 125.0; }), fixed) << rate;
        EXPECT_EQ (BusyRig().play (rate, [] (int j) { return (j / 333) % 2 == 0 ? 125.0 : 0.0; }), fixed) << rate;
    }

    // With 881.12 samples a tick the fixed clock ticks when its count reaches them (sample 882),
    // the tempo's on the nearest sample (881).
    TempoRig fixed, tempo;
    EXPECT_EQ (fixed.ticks (44056.0, [] (std::int64_t) { return 0; }, 0, 2000).front(), 881);
    EXPECT_EQ (tempo.ticks (44056.0, [] (std::int64_t) { return 125; }, 0, 2000).front(), 880);
}

TEST (TickRate, WithoutAUsableTempoTheTickIsTheFixedOne)
{
    const auto fixed = BusyRig().play (44100.0, [] (int) { return 0.0; });
    for (const double none : { -120.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
        EXPECT_EQ (BusyRig().play (44100.0, [none] (int) { return none; }), fixed) << none;

    // Held to 1..1000 BPM: 0.25 BPM ticks as 1 BPM, 5000 as 1000.
    const auto slowest = BusyRig().play (44100.0, [] (int) { return 1.0; });
    EXPECT_EQ (BusyRig().play (44100.0, [] (int) { return 0.25; }), slowest);
    const auto fastest = BusyRig().play (44100.0, [] (int) { return 1000.0; });
    EXPECT_EQ (BusyRig().play (44100.0, [] (int) { return 5000.0; }), fastest);
    EXPECT_NE (fastest, fixed);
}

TEST (TickRate, TheTempoPacesTheStepsButNotTheChip)
{
    // At 250 BPM (100 ticks a second) a volume slide falls twice as fast as at 125 BPM, while the
    // tone's period, which the note sets, stays.
    std::vector<double> periods;
    for (const double bpm : { 125.0, 250.0 })
    {
        TempoRig rig;
        rig.bank.opsData[0][0][bank::opsVol] = 1;
        rig.bank.sampleLoopEnd[0] = 0;
        rig.ticks (48000.0, [bpm] (std::int64_t) { return bpm; }, 0, 48000);
        EXPECT_EQ (rig.sequencer.getState().volumeSlide, -static_cast<std::int64_t> (bpm * 24.0 / 60.0)) << bpm;
        periods.push_back (rig.sequencer.getRegisters().tonePeriod);
    }
    EXPECT_EQ (periods[0], periods[1]);
}
