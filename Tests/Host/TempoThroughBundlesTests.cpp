// Tick Rate at Host Tempo through every built format: the renderer hosting the VST3 bundle (the
// MIDI file's tempo map on JUCE's play head, which its VST3 hosting hands on in the process
// context), the LV2 bundle in a lilv host (time:Position objects on the MIDI input, each at its
// frame) and the processor linked in directly. Notes are held across tempo changes that fall
// between ticks; all three must play them sample for sample alike, at the tempo of each moment.
#include "Host/HostTools.h"

#ifdef BRINDLE_LV2_BUNDLE_PATH
#include "Lv2TestHost.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// The song's tempo map, in beats. Every quarter beat falls on a whole sample at 48 kHz.
struct TempoFrom
{
    double beat;
    int bpm;
};
const std::vector<TempoFrom> tempoMap { { 0.0, 100 }, { 4.0, 150 }, { 8.0, 80 }, { 10.5, 160 }, { 13.0, 125 } };
constexpr double lengthBeats = 15.0;

std::int64_t sampleAt (double beat)
{
    double samples = 0.0;
    for (std::size_t i = 0; i < tempoMap.size() && tempoMap[i].beat < beat; ++i)
    {
        const auto end = i + 1 < tempoMap.size() ? std::min (tempoMap[i + 1].beat, beat) : beat;
        samples += (end - tempoMap[i].beat) * rate * 60.0 / tempoMap[i].bpm;
    }
    EXPECT_EQ (samples, std::floor (samples)) << "beat " << beat;
    return static_cast<std::int64_t> (samples);
}

struct Note
{
    double from, to;
    int number;
};

// Held across changes, struck between them, and one struck on a change.
const std::vector<Note> notes { { 0.25, 3.75, 60 }, { 3.0, 9.0, 62 }, { 9.5, 12.25, 67 }, { 12.5, 14.5, 55 }, { 13.0, 13.75, 72 } };

void writeSong (const juce::File& file)
{
    juce::MidiMessageSequence tempo, track;
    for (const auto& change : tempoMap)
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / change.bpm), change.beat * hostTools::ticksPerBeat);
    for (const auto& note : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note.number, static_cast<juce::uint8> (100)), note.from * hostTools::ticksPerBeat);
        track.addEvent (juce::MidiMessage::noteOff (1, note.number), note.to * hostTools::ticksPerBeat);
    }
    track.sort();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (hostTools::ticksPerBeat);
    midi.addTrack (tempo);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    midi.writeTo (stream, 1);
}

// A command whose work the tick paces: the gate (3 ticks of sound, 2 of silence) or a slide.
struct Setting
{
    const char* what;
    std::vector<std::pair<const char*, float>> values;
};

const Setting gate { "gate 3 on, 2 off", { { "tickRate", 1.0f }, { "cmdType", 6.0f }, { "gateOn", 3.0f }, { "gateOff", 2.0f } } };
const Setting slide { "tone slide", { { "tickRate", 1.0f }, { "cmdType", 1.0f }, { "cmdSpeed", 1.0f }, { "cmdSteps", 3.0f } } };

std::vector<float> leftOf (const juce::AudioBuffer<float>& audio)
{
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

const std::int64_t numSamples = sampleAt (lengthBeats);

std::vector<float> renderWith (const juce::File& program, const juce::File& midi, const juce::File& out, const Setting& s,
                               int blockSize)
{
    juce::StringArray arguments;
    for (const auto& [id, value] : s.values)
        arguments.addArray ({ "--set", juce::String (id) + "=" + juce::String (value) });
    arguments.addArray ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--bits", "32",
                          "--rate", juce::String (static_cast<int> (rate)), "--block", juce::String (blockSize),
                          "--seconds", juce::String (static_cast<double> (numSamples) / rate, 6) });
    const auto result = hostTools::run (program, arguments);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return leftOf (hostTools::readWav (out).audio);
}

#ifdef BRINDLE_LV2_BUNDLE_PATH
std::vector<float> renderLv2 (const Setting& s, std::uint32_t blockSize)
{
    Lv2TestHost lv2 { BRINDLE_LV2_BUNDLE_PATH, BRINDLE_LV2_URI, rate };
    EXPECT_EQ (lv2.error(), "");
    for (const auto& [id, value] : s.values)
        lv2.setControl (id, value);

    struct Timed
    {
        std::int64_t at;
        std::vector<std::uint8_t> midi;
        float tempo;
    };
    std::vector<Timed> events;
    for (const auto& change : tempoMap)
        events.push_back ({ sampleAt (change.beat), {}, static_cast<float> (change.bpm) });
    for (const auto& note : notes)
    {
        events.push_back ({ sampleAt (note.from), { 0x90, static_cast<std::uint8_t> (note.number), 100 }, 0.0f });
        events.push_back ({ sampleAt (note.to), { 0x80, static_cast<std::uint8_t> (note.number), 64 }, 0.0f });
    }

    std::vector<float> played;
    for (std::int64_t start = 0; start < numSamples; start += blockSize)
    {
        const auto frames = static_cast<std::uint32_t> (std::min<std::int64_t> (blockSize, numSamples - start));
        for (const auto& e : events)
        {
            if (e.at < start || e.at >= start + frames)
                continue;
            const auto frame = static_cast<std::uint32_t> (e.at - start);
            if (e.tempo > 0.0f)
                lv2.sendTempo (e.tempo, frame);
            else
                lv2.sendMidi (e.midi, frame);
        }
        const auto block = lv2.run (frames);
        played.insert (played.end(), block.begin(), block.end());
    }
    return played;
}
#endif

std::int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return -2;
    const auto at = std::mismatch (a.begin(), a.end(), b.begin());
    return at.first == a.end() ? -1 : static_cast<std::int64_t> (at.first - a.begin());
}

// The samples from one silence of the gate to the next (five ticks) between two samples: the
// ends of the runs of zeros longer than any half wave of the tone.
std::vector<std::int64_t> gateCycles (const std::vector<float>& audio, std::int64_t from, std::int64_t to)
{
    constexpr std::int64_t longerThanAHalfWave = 300;
    std::vector<std::int64_t> silenceEnds;
    std::int64_t zeros = 0;
    for (auto i = from; i < to; ++i)
    {
        if (audio[static_cast<std::size_t> (i)] == 0.0f)
        {
            ++zeros;
            continue;
        }
        if (zeros > longerThanAHalfWave)
            silenceEnds.push_back (i);
        zeros = 0;
    }

    std::vector<std::int64_t> cycles;
    for (std::size_t i = 1; i < silenceEnds.size(); ++i)
        cycles.push_back (silenceEnds[i] - silenceEnds[i - 1]);
    return cycles;
}
} // namespace

TEST (TempoThroughBundles, TheVst3TheLv2AndTheLinkedProcessorFollowTheSongsTempoAlike)
{
    hostTools::ScratchFolder scratch;
    const auto midi = scratch.file ("tempo.mid");
    writeSong (midi);

    for (const auto* setting : { &gate, &slide })
    {
        SCOPED_TRACE (setting->what);
        const auto linked = renderWith (hostTools::directRenderer(), midi, scratch.file ("linked.wav"), *setting, 512);
        ASSERT_EQ (linked.size(), static_cast<std::size_t> (numSamples));
        ASSERT_GT (*std::max_element (linked.begin(), linked.end()), 0.0f);

        const auto vst3 = renderWith (hostTools::renderer(), midi, scratch.file ("vst3.wav"), *setting, 512);
        EXPECT_EQ (firstDifference (vst3, linked), -1) << "the VST3 against the linked processor";

#ifdef BRINDLE_LV2_BUNDLE_PATH
        EXPECT_EQ (firstDifference (renderLv2 (*setting, 512), linked), -1) << "the LV2 against the linked processor";
        EXPECT_EQ (firstDifference (renderLv2 (*setting, 333), linked), -1) << "the LV2 in blocks of 333";
#endif
        EXPECT_EQ (firstDifference (renderWith (hostTools::renderer(), midi, scratch.file ("vst3.wav"), *setting, 333), linked), -1)
            << "the VST3 in blocks of 333";

        // At 50 Hz the same song plays otherwise: the tempo is what moved the ticks.
        auto fixed = *setting;
        fixed.values.front().second = 0.0f;
        EXPECT_NE (renderWith (hostTools::directRenderer(), midi, scratch.file ("fixed.wav"), fixed, 512), linked);
    }
}

TEST (TempoThroughBundles, TheGatesCycleLastsFiveTicksAtTheTempoOfEachMoment)
{
    // Note 60 sounds alone at 100 BPM until beat 3 (a tick of 1200 samples); note 62 from beat 3
    // to 9: at 100 BPM until beat 4 (a tick of 1200 samples), at 150
    // until beat 8 (800 samples), then at 80 (1500 samples). The gate's cycle is five ticks.
    hostTools::ScratchFolder scratch;
    const auto midi = scratch.file ("tempo.mid");
    writeSong (midi);
    const auto audio = renderWith (hostTools::directRenderer(), midi, scratch.file ("linked.wav"), gate, 512);
    ASSERT_EQ (audio.size(), static_cast<std::size_t> (numSamples));

    struct Span
    {
        double from, to;
        std::int64_t cycle;
    };
    for (const auto& span : { Span { 0.25, 2.9, 6000 }, Span { 4.25, 7.75, 4000 }, Span { 8.25, 8.9, 7500 } })
    {
        const auto cycles = gateCycles (audio, sampleAt (span.from), sampleAt (span.to));
        ASSERT_GE (cycles.size(), 1u) << "beats " << span.from << " to " << span.to;
        for (const auto cycle : cycles)
            EXPECT_NEAR (static_cast<double> (cycle), static_cast<double> (span.cycle), 200.0)
                << "beats " << span.from << " to " << span.to;
    }
}
