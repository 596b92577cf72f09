// The wheel, velocities and a host's panic through every built format: the renderer hosting the
// VST3 bundle (JUCE's VST3 hosting, which sends controllers and the wheel through the plug-in's
// MIDI mapping), the LV2 bundle in a lilv host (MIDI on an atom port, each message at its frame),
// and the processor linked in directly. All three must play the same phrases sample for sample.
#include "Host/HostTools.h"

#ifdef BRINDLE_LV2_BUNDLE_PATH
#include "Lv2TestHost.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr int samplesPerTick = 25;   // 960 ticks a beat at 120 BPM and 48 kHz

struct Timed
{
    int tick;
    juce::MidiMessage message;
};

juce::MidiMessage bend (int value, int channel = 1) { return juce::MidiMessage::pitchWheel (channel, value); }
juce::MidiMessage on (int note, int velocity, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity));
}
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }
juce::MidiMessage cc (int number, int value, int channel = 1) { return juce::MidiMessage::controllerEvent (channel, number, value); }

// Phrases one after another. A host carries the wheel as a normalised value and JUCE's VST3 wrapper
// turns it back by truncation, so 16376..16382 arrive one step higher; the phrases keep clear of
// them (docs/DEVELOPING.md).
std::vector<Timed> phrases()
{
    std::vector<Timed> events;
    const auto add = [&events] (int tick, juce::MidiMessage message) { events.push_back ({ tick, std::move (message) }); };

    // Full up, full down, centre, on a held note.
    add (0, on (60, 100));
    add (40, bend (16383));
    add (120, bend (0, 2));
    add (200, bend (8192, 16));
    add (300, off (60));

    // The wheel moving every 4 ticks (2 ms), over a rising and falling sweep.
    add (400, on (57, 80));
    for (int i = 0; i < 120; ++i)
        add (404 + 4 * i, bend ((i * 1237) % 16376));
    add (900, off (57));

    // Several changes inside one block of 512 samples (ticks 1000..1020 lie in one).
    add (990, on (64, 127));
    for (const auto& [tick, value] : { std::pair { 1001, 9000 }, { 1003, 2000 }, { 1007, 15000 }, { 1013, 8192 } })
        add (tick, bend (value, 3));
    add (1100, off (64));

    // Notes struck while bent, soft and loud, stacked: the lower note sounds again with its own velocity.
    add (1200, bend (3000));
    add (1220, on (48, 30));
    add (1300, on (55, 1));
    add (1380, on (62, 64, 9));
    add (1460, off (62, 9));
    add (1540, off (55));
    add (1620, off (48));

    // A host's panic: All Notes Off on another channel, Reset All Controllers, All Sound Off, and
    // controllers that change nothing.
    add (1700, on (50, 110));
    add (1720, on (53, 90));
    add (1760, cc (123, 0, 7));
    add (1800, on (58, 70));
    add (1840, cc (64, 127));
    add (1860, cc (7, 10));
    add (1880, bend (14000));
    add (1920, cc (121, 0, 12));
    add (1960, cc (120, 0));
    add (2000, on (45, 100));
    add (2060, cc (1, 127));
    add (2100, off (45));
    return events;
}

constexpr int lengthTicks = 2400;   // 1.25 s
constexpr int numSamples = lengthTicks * samplesPerTick;

struct Setting
{
    int range;
    bool velocity;
    bool bandLimited;
};

// Parameter values by ID, as --set gives them to the renderers and the LV2 host to its control ports.
using Values = std::vector<std::pair<const char*, int>>;

Values valuesOf (const Setting& s)
{
    return { { "pitchBendRange", s.range }, { "velocityOn", s.velocity ? 1 : 0 }, { "bandLimited", s.bandLimited ? 1 : 0 } };
}

juce::StringArray setArguments (const Values& values)
{
    juce::StringArray arguments;
    for (const auto& [id, value] : values)
        arguments.addArray ({ "--set", juce::String (id) + "=" + juce::String (value) });
    return arguments;
}

std::vector<float> leftOf (const juce::AudioBuffer<float>& audio)
{
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

std::vector<float> renderWith (const juce::File& program, const juce::File& midi, const juce::File& out, const Values& values,
                               int blockSize)
{
    auto arguments = setArguments (values);
    arguments.addArray ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--bits", "32",
                          "--rate", juce::String (static_cast<int> (rate)), "--block", juce::String (blockSize),
                          "--seconds", juce::String (numSamples / rate, 6) });
    const auto result = hostTools::run (program, arguments);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return leftOf (hostTools::readWav (out).audio);
}

#ifdef BRINDLE_LV2_BUNDLE_PATH
std::vector<float> renderLv2 (const std::vector<Timed>& events, const Values& values, std::uint32_t blockSize)
{
    Lv2TestHost lv2 { BRINDLE_LV2_BUNDLE_PATH, BRINDLE_LV2_URI, rate };
    EXPECT_EQ (lv2.error(), "");
    for (const auto& [id, value] : values)
        lv2.setControl (id, static_cast<float> (value));

    std::vector<float> played;
    for (int start = 0; start < numSamples; start += static_cast<int> (blockSize))
    {
        const auto frames = std::min<std::uint32_t> (blockSize, static_cast<std::uint32_t> (numSamples - start));
        for (const auto& e : events)
        {
            const auto at = e.tick * samplesPerTick;
            if (at >= start && at < start + static_cast<int> (frames))
                lv2.sendMidi ({ e.message.getRawData(), e.message.getRawData() + e.message.getRawDataSize() },
                              static_cast<std::uint32_t> (at - start));
        }
        const auto block = lv2.run (frames);
        played.insert (played.end(), block.begin(), block.end());
    }
    return played;
}
#endif

int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return -2;
    const auto at = std::mismatch (a.begin(), a.end(), b.begin());
    return at.first == a.end() ? -1 : static_cast<int> (at.first - a.begin());
}
} // namespace

TEST (KeyboardThroughBundles, TheVst3TheLv2AndTheLinkedProcessorPlayTheWheelVelocitiesAndPanicAlike)
{
    hostTools::ScratchFolder scratch;
    const auto events = phrases();
    juce::MidiMessageSequence track;
    for (const auto& e : events)
        track.addEvent (e.message, e.tick);
    const auto midi = scratch.file ("phrases.mid");
    hostTools::writeMidiFile (midi, track, bpm);

    std::vector<float> plainAtRangeZero;
    for (const auto range : { 0, 2, 12, 24 })
    {
        for (const auto velocity : { false, true })
        {
            const Setting setting { range, velocity, (range / 2 + (velocity ? 1 : 0)) % 2 == 1 };
            SCOPED_TRACE (juce::String ("range ") + juce::String (range) + (velocity ? ", velocity on" : ", velocity off")
                          + (setting.bandLimited ? ", band-limited" : ""));

            const auto linked = renderWith (hostTools::directRenderer(), midi, scratch.file ("linked.wav"), valuesOf (setting), 512);
            ASSERT_EQ (linked.size(), static_cast<std::size_t> (numSamples));
            ASSERT_GT (*std::max_element (linked.begin(), linked.end()), 0.0f);

            const auto vst3 = renderWith (hostTools::renderer(), midi, scratch.file ("vst3.wav"), valuesOf (setting), 512);
            EXPECT_EQ (firstDifference (vst3, linked), -1) << "the VST3 against the linked processor";

#ifdef BRINDLE_LV2_BUNDLE_PATH
            EXPECT_EQ (firstDifference (renderLv2 (events, valuesOf (setting), 512), linked), -1) << "the LV2 against the linked processor";
#endif

            // The wheel and the velocities are heard where they should be: range 0 with velocity off
            // plays as if neither were there, every other setting differs from that.
            if (range == 0 && ! velocity)
            {
                plainAtRangeZero = linked;
            }
            else if (! setting.bandLimited)
            {
                EXPECT_NE (linked, plainAtRangeZero);
            }
        }
    }
}

// Odd block lengths, and a block longer than a wheel's run of changes: the split the renderer makes
// at each controller leaves the sound as it is.
TEST (KeyboardThroughBundles, BlockSizesChangeNothing)
{
    hostTools::ScratchFolder scratch;
    juce::MidiMessageSequence track;
    for (const auto& e : phrases())
        track.addEvent (e.message, e.tick);
    const auto midi = scratch.file ("phrases.mid");
    hostTools::writeMidiFile (midi, track, bpm);

    const Setting setting { 12, true, true };
    const auto reference = renderWith (hostTools::directRenderer(), midi, scratch.file ("reference.wav"), valuesOf (setting), 512);
    for (const auto blockSize : { 1, 333, 4096 })
    {
        EXPECT_EQ (firstDifference (renderWith (hostTools::renderer(), midi, scratch.file ("vst3.wav"), valuesOf (setting), blockSize), reference), -1)
            << "VST3 in blocks of " << blockSize;
#ifdef BRINDLE_LV2_BUNDLE_PATH
        EXPECT_EQ (firstDifference (renderLv2 (phrases(), valuesOf (setting), static_cast<std::uint32_t> (std::min (blockSize, 1024))), reference), -1)
            << "LV2 in blocks of " << blockSize;
#endif
    }
}

namespace
{
// Chords and the modulation wheel: a chord struck at once, keys joining and leaving mid-cycle, a
// held chord of sixteen keys, the wheel moving under them on several channels, soft and loud keys.
std::vector<Timed> chordPhrases()
{
    std::vector<Timed> events;
    const auto add = [&events] (int tick, juce::MidiMessage message) { events.push_back ({ tick, std::move (message) }); };

    add (0, on (64, 100));
    add (0, on (60, 40));
    add (0, on (67, 127));
    add (150, on (72, 90, 2));
    add (260, off (64));
    add (330, off (67));
    add (420, off (60));
    add (500, off (72, 2));

    // The wheel up and down while a chord plays (3 to 4 moves in one block of 512 samples too).
    add (560, on (48, 110));
    add (561, on (52, 70));
    add (562, on (55, 30));
    for (int i = 0; i < 60; ++i)
        add (600 + 7 * i, cc (1, (i * 37) % 128, 1 + i % 3));
    add (1000, off (52));
    add (1010, off (48));
    add (1020, off (55));

    // Sixteen keys at once, a seventeenth struck while they are held, then all released by the host.
    for (int k = 0; k < 16; ++k)
        add (1100 + k, on (40 + 2 * k, 20 + 6 * k));
    add (1300, on (90, 127));
    add (1400, cc (1, 127));
    add (1700, cc (123, 0));
    add (1800, on (57, 100));
    add (1900, cc (121, 0));
    add (2000, off (57));
    return events;
}
} // namespace

TEST (KeyboardThroughBundles, ChordsAndTheVibratoPlayAlikeInEveryFormat)
{
    hostTools::ScratchFolder scratch;
    const auto events = chordPhrases();
    juce::MidiMessageSequence track;
    for (const auto& e : events)
        track.addEvent (e.message, e.tick);
    const auto midi = scratch.file ("chords.mid");
    hostTools::writeMidiFile (midi, track, bpm);

    const std::vector<Values> settings {
        {},   // every new parameter at its default: the chord's keys play last-note first, the wheel nothing
        { { "chordMode", 1 }, { "chordSpeed", 1 } },
        { { "chordMode", 2 }, { "chordSpeed", 3 }, { "velocityOn", 1 }, { "vibratoDepth", 100 }, { "vibratoSpeed", 2 } },
        { { "chordMode", 3 }, { "chordSpeed", 2 }, { "vibratoDepth", 60 }, { "vibratoSpeed", 9 }, { "perfectTune", 0 },
          { "pitchBendRange", 12 } },
        { { "chordMode", 4 }, { "chordSpeed", 16 }, { "velocityOn", 1 }, { "vibratoDepth", 25 }, { "vibratoSpeed", 64 },
          { "bandLimited", 1 }, { "cmdType", 3 }, { "cmdSpeed", 1 }, { "cmdSteps", 40 } },
        { { "vibratoDepth", 100 }, { "vibratoSpeed", 8 } },
    };

    std::vector<std::vector<float>> heard;
    for (const auto& values : settings)
    {
        SCOPED_TRACE (setArguments (values).joinIntoString (" ").toStdString());
        const auto linked = renderWith (hostTools::directRenderer(), midi, scratch.file ("linked.wav"), values, 512);
        ASSERT_EQ (linked.size(), static_cast<std::size_t> (numSamples));
        ASSERT_GT (*std::max_element (linked.begin(), linked.end()), 0.0f);

        EXPECT_EQ (firstDifference (renderWith (hostTools::renderer(), midi, scratch.file ("vst3.wav"), values, 512), linked), -1)
            << "the VST3 against the linked processor";
#ifdef BRINDLE_LV2_BUNDLE_PATH
        EXPECT_EQ (firstDifference (renderLv2 (events, values, 512), linked), -1) << "the LV2 against the linked processor";
#endif
        heard.push_back (linked);
    }

    // Each setting is heard: no two of them play the same.
    for (std::size_t a = 0; a < heard.size(); ++a)
        for (std::size_t b = a + 1; b < heard.size(); ++b)
            EXPECT_NE (heard[a], heard[b]) << "settings " << a << " and " << b;
}
