// The bend wheel and velocity played through the processor, as a host sends them.

#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using engine_test::TimedMessage;

constexpr double rate = 44100.0;

juce::MidiMessage bendTo (int value, int channel = 1)
{
    return juce::MidiMessage::pitchWheel (channel, value);
}

juce::MidiMessage strike (int note, int velocity, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity));
}

// A plain square wave at a fixed level: tone only, no noise, no envelope.
void makePlainTone (BrindleAudioProcessor& processor)
{
    auto& bank = processor.getBank();
    bank.setSampleStep (stepField::noiseOn, 0, 0, 0);
    bank.setSampleStep (stepField::envelopeOn, 0, 0, 0);
    bank.setSampleStep (stepField::volume, 0, 0, 15);
}

std::vector<float> play (const std::vector<TimedMessage>& events, int numSamples,
                         const std::vector<std::pair<const char*, float>>& settings = {}, bool plainTone = false,
                         int blockSize = 512)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    if (plainTone)
        makePlainTone (processor);
    for (const auto& [id, value] : settings)
        engine_test::setParameter (processor, id, value);
    return engine_test::render (processor, numSamples, blockSize, events);
}

// Rising edges of the output, a square wave's cycles.
int risingEdges (const std::vector<float>& out, std::size_t from)
{
    int edges = 0;
    for (auto i = std::max<std::size_t> (from, 1); i < out.size(); ++i)
        edges += out[i - 1] <= 0.0f && out[i] > 0.0f ? 1 : 0;
    return edges;
}

// A phrase with notes of every kind of velocity and the wheel moving, also inside blocks.
std::vector<TimedMessage> phraseWithWheel()
{
    return {
        { 0, bendTo (12000) },       { 10, strike (60, 3) },       { 700, bendTo (0, 5) },
        { 3000, strike (67, 127) },  { 5000, bendTo (16383) },     { 9000, engine_test::noteOff (67) },
        { 9100, bendTo (9000, 16) }, { 12000, engine_test::noteOff (60) }, { 12500, strike (48, 64) },
        { 15000, bendTo (8192) },    { 17000, strike (72, 1) },   { 21000, bendTo (100) },
    };
}

std::vector<TimedMessage> withoutWheelAndAtFullVelocity (std::vector<TimedMessage> events)
{
    events.erase (std::remove_if (events.begin(), events.end(), [] (const TimedMessage& e) { return e.message.isPitchWheel(); }),
                  events.end());
    for (auto& e : events)
        if (e.message.isNoteOn())
            e.message = strike (e.message.getNoteNumber(), 127, e.message.getChannel());
    return events;
}
} // namespace

TEST (KeyboardPlayback, AtTheirDefaultsBendAndVelocityChangeNoSample)
{
    const auto events = phraseWithWheel();
    const auto plain = withoutWheelAndAtFullVelocity (events);

    const std::vector<std::vector<std::pair<const char*, float>>> instruments {
        {},
        { { idOf (Param::cmdType), 3.0f }, { idOf (Param::cmdSpeed), 1.0f }, { idOf (Param::cmdSteps), 5.0f }, { idOf (Param::perfectTune), 0.0f } },
        { { idOf (Param::cmdType), 1.0f }, { idOf (Param::cmdSpeed), 2.0f }, { idOf (Param::cmdSteps), 9.0f }, { idOf (Param::bandLimited), 1.0f } },
        { { idOf (Param::envShape), 2.0f }, { idOf (Param::ratioIdx), 5.0f }, { idOf (Param::noteVol), 9.0f } },
    };
    for (std::size_t i = 0; i < instruments.size(); ++i)
        EXPECT_EQ (play (events, 26000, instruments[i]), play (plain, 26000, instruments[i])) << "instrument " << i;
}

TEST (KeyboardPlayback, BentDownByTheWholeRangeSoundsAsTheNoteThatFarBelow)
{
    // In "Perfect Pitch" a bend of whole octaves halves or quarters the period exactly: the
    // render is the lower note's, sample for sample. The wheel is down before the note starts.
    for (const auto& [range, note] : { std::pair { 12, 72 }, std::pair { 24, 84 } })
    {
        const auto bentDown = play ({ { 0, bendTo (0) }, { 5, strike (note, 100) } }, 20000,
                                    { { idOf (Param::pitchBendRange), static_cast<float> (range) } });
        const auto lower = play ({ { 5, strike (60, 100) } }, 20000);
        EXPECT_EQ (bentDown, lower) << "range " << range;
        EXPECT_NE (bentDown, play ({ { 5, strike (note, 100) } }, 20000)) << "range " << range;
    }
}

TEST (KeyboardPlayback, TheMeasuredPitchFollowsTheWheel)
{
    // A plain tone sounds an octave below its note: note 57 (220 Hz) gives 110 Hz cycles.
    const int seconds = 2;
    const auto numSamples = static_cast<int> (rate) * seconds;
    const struct
    {
        int range, value;
        bool perfect;
    } cases[] {
        { 12, 16383, true }, { 12, 0, true }, { 7, 12288, true }, { 2, 8192, true }, { 24, 16383, false }, { 5, 3000, false },
    };

    for (const auto& c : cases)
    {
        const auto out = play ({ { 0, bendTo (c.value) }, { 0, strike (57, 100) } }, numSamples,
                               { { idOf (Param::pitchBendRange), static_cast<float> (c.range) },
                                 { idOf (Param::perfectTune), c.perfect ? 1.0f : 0.0f } },
                               true);
        const auto semitones = c.range * (c.value - 8192.0) / 8192.0;
        auto period = 221675.0 / 220.0;
        if (! c.perfect)
            period = std::floor (std::floor (period) * std::pow (2.0, -semitones / 12.0));
        else
            period *= std::pow (2.0, -semitones / 12.0);
        const auto expectedCycles = 221675.0 / (2.0 * period) * seconds;
        EXPECT_NEAR (risingEdges (out, 0), expectedCycles, 1.0)
            << "range " << c.range << ", bend " << c.value << (c.perfect ? ", Perfect" : ", Native");
    }
}

TEST (KeyboardPlayback, TheBendActsAtItsOwnSampleInsideABlock)
{
    const std::vector<TimedMessage> events { { 0, strike (64, 100) }, { 1337, bendTo (15000) } };
    const std::vector<std::pair<const char*, float>> range { { idOf (Param::pitchBendRange), 12.0f } };

    const auto inOneBlock = play (events, 4096, range, true, 4096);
    const auto sampleBySample = play (events, 4096, range, true, 1);
    EXPECT_EQ (inOneBlock, sampleBySample);

    // Nothing before the bend's sample differs from the unbent note; the bend is heard after it.
    const auto unbent = play ({ events.front() }, 4096, range, true, 4096);
    const auto firstDifference = std::mismatch (inOneBlock.begin(), inOneBlock.end(), unbent.begin()).first - inOneBlock.begin();
    EXPECT_GE (firstDifference, 1337);
    EXPECT_LT (firstDifference, 1337 + 300);
}

TEST (KeyboardPlayback, VelocityScalesTheLevelAsGlobalVolumeDoes)
{
    const auto noteAt = [] (int velocity) { return std::vector<TimedMessage> { { 0, strike (60, velocity) } }; };
    const std::pair<const char*, float> on { idOf (Param::velocityOn), 1.0f };

    // 127 is full: the note sounds as with the switch off.
    EXPECT_EQ (play (noteAt (127), 20000, { on }, true), play (noteAt (127), 20000, {}, true));

    // 64 of 127 at step volume 15 is level floor (15 x 64 / 127) = 7: Global Volume 7's level.
    EXPECT_EQ (play (noteAt (64), 20000, { on }, true), play (noteAt (64), 20000, { { idOf (Param::noteVol), 7.0f } }, true));

    // Velocity 1 scales every level to 0.
    const auto softest = play (noteAt (1), 20000, { on }, true);
    EXPECT_TRUE (std::all_of (softest.begin(), softest.end(), [] (float v) { return v == 0.0f; }));
    const auto ignored = play (noteAt (1), 20000, {}, true);
    EXPECT_GT (*std::max_element (ignored.begin(), ignored.end()), 0.0f);
}

TEST (KeyboardPlayback, ANoteThatSoundsAgainAfterTheUpperOneKeepsItsOwnVelocity)
{
    const std::vector<TimedMessage> events { { 0, strike (60, 127) },
                                             { 4000, strike (64, 1) },
                                             { 8000, engine_test::noteOff (64) } };
    const auto out = play (events, 12000, { { idOf (Param::velocityOn), 1.0f } }, true);
    const auto peak = [&out] (std::size_t from, std::size_t to) {
        return *std::max_element (out.begin() + static_cast<std::ptrdiff_t> (from), out.begin() + static_cast<std::ptrdiff_t> (to));
    };
    const auto full = peak (0, 4000);
    EXPECT_GT (full, 0.0f);
    EXPECT_EQ (peak (4001, 8000), 0.0f) << "velocity 1 is silent";
    EXPECT_EQ (peak (8001, 12000), full) << "note 60 sounds again at the velocity it was struck with";
}

namespace
{
juce::MidiMessage controller (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

// Two keys held and the wheel bent, on the band-limited output (whose pending steps outlast a
// note-off by a few samples), then one message at `panicAt`, inside a block.
constexpr int panicAt = 6001;
std::vector<TimedMessage> heldKeysThen (std::vector<juce::MidiMessage> atPanic)
{
    std::vector<TimedMessage> events { { 0, bendTo (12000, 3) }, { 10, strike (60, 100) }, { 2000, strike (64, 50, 2) } };
    for (auto& message : atPanic)
        events.push_back ({ panicAt, std::move (message) });
    return events;
}

const std::vector<std::pair<const char*, float>> panicInstrument {
    { idOf (Param::bandLimited), 1.0f }, { idOf (Param::pitchBendRange), 12.0f }, { idOf (Param::velocityOn), 1.0f }
};
} // namespace

TEST (KeyboardPlayback, AHostsPanicActsAtItsSample)
{
    constexpr int length = 12000;
    const auto render = [] (std::vector<juce::MidiMessage> atPanic) {
        return play (heldKeysThen (std::move (atPanic)), length, panicInstrument);
    };
    const auto noteOffs = render ({ engine_test::noteOff (60), engine_test::noteOff (64, 2) });
    const auto untouched = render ({});

    // All Notes Off, on any channel and with any value, releases the keys as their note-offs do.
    EXPECT_EQ (render ({ controller (123, 0) }), noteOffs);
    EXPECT_EQ (render ({ controller (123, 127, 16) }), noteOffs);

    // The band-limited output still plays out the steps pending at a note-off...
    const auto tail = std::find_if (noteOffs.begin() + panicAt, noteOffs.end(), [] (float v) { return v != 0.0f; });
    EXPECT_NE (tail, noteOffs.end()) << "the test needs a tail after the note-offs";
    // ...which All Sound Off cuts: from its sample on, nothing plays.
    const auto soundOff = render ({ controller (120, 0, 7) });
    EXPECT_TRUE (std::equal (soundOff.begin(), soundOff.begin() + panicAt, untouched.begin()));
    EXPECT_TRUE (std::all_of (soundOff.begin() + panicAt, soundOff.end(), [] (float v) { return v == 0.0f; }));

    // Reset All Controllers centres the wheel and leaves the keys held.
    EXPECT_EQ (render ({ controller (121, 0, 9) }), render ({ bendTo (8192) }));
    EXPECT_NE (render ({ controller (121, 0, 9) }), untouched);

    // Every other controller changes nothing: the sustain pedal, volume, modulation, omni off.
    for (const auto number : { 64, 7, 1, 124, 127 })
        EXPECT_EQ (render ({ controller (number, 127) }), untouched) << "controller " << number;
}

TEST (KeyboardPlayback, AfterAllSoundOffTheInstrumentStartsAsFromRest)
{
    // Everything after All Sound Off sounds as a freshly prepared instrument playing the same
    // notes: the chip's phase, the noise register and the tick start again.
    constexpr int after = 9000;
    auto events = heldKeysThen ({ controller (120, 0) });
    const std::vector<TimedMessage> later { { 700, strike (55, 90) }, { 5000, bendTo (3000) }, { 7000, strike (67, 20) } };
    for (const auto& e : later)
        events.push_back ({ panicAt + e.position, e.message });

    const auto whole = play (events, panicAt + after, panicInstrument);
    auto fresh = later;
    fresh.insert (fresh.begin(), { 0, bendTo (12000) });   // the wheel stays where it was
    const auto fromRest = play (fresh, after, panicInstrument);
    ASSERT_GT (*std::max_element (fromRest.begin(), fromRest.end()), 0.0f);
    EXPECT_TRUE (std::equal (whole.begin() + panicAt, whole.end(), fromRest.begin()));
}
