/*
 * Checks the plugin processor as a host uses it: its fixed identity, its parameters against
 * hostContract in order, range, text and stepping for the VST3 and LV2 wrappers, how it handles
 * odd buffer shapes and out-of-block events, what it does with unusable sample rates, and what
 * prepareToPlay resets. Most tests prepare a BrindleAudioProcessor, feed timed MIDI through
 * engine_test::render or processBlock, and compare output samples exactly. One test drives an
 * InstrumentSequencer by hand, one sample at a time, from perSample's parameter values and bank,
 * and requires the processor's block loop to match it sample for sample.
 */
#include "Support/ProcessorTestHelpers.h"
#include "Support/EngineFixtures.h"
#include "Support/HostContract.h"
#include "Engine/InstrumentSequencer.h"
#include "Engine/ParameterSnapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>

using engine_test::render;
using engine_test::setParameter;

namespace
{
// The largest absolute sample value, or 0 for an empty or silent vector.
float peak (const std::vector<float>& samples)
{
    float p = 0.0f;
    for (auto v : samples)
        p = std::max (p, std::abs (v));
    return p;
}
} // namespace

TEST (Processor, IdentityAndHostFacingProperties)
{
    BrindleAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Brindle");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.editorWidth, 850);
    EXPECT_EQ (processor.editorHeight, 334);
    // -1 before anything plays; the last test shows it at 0 or above while a note sounds and back
    // at -1 after prepareToPlay.
    EXPECT_EQ (processor.currentSampleStep.load(), -1);
}

TEST (Processor, ParametersInTableOrderWithTheirTexts)
{
    BrindleAudioProcessor processor;
    // Reached through the juce::AudioProcessor base, so the list is exactly what a host sees.
    const auto& parameters = static_cast<juce::AudioProcessor&> (processor).getParameters();
    const auto& contract = hostContract::parameters();

    // The counts must match before the loop, which then compares index by index, so order is
    // checked as well as content.
    ASSERT_EQ (parameters.size(), static_cast<int> (contract.size()));
    for (std::size_t i = 0; i < contract.size(); ++i)
    {
        const auto& expected = contract[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected.id) << i;
        EXPECT_EQ (p->getName (100), expected.name) << i;
        // The default is compared in plain units, converted back from the normalised 0 to 1 value.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), static_cast<float> (expected.defaultValue)) << expected.id;
        EXPECT_EQ (p->getNormalisableRange().start, static_cast<float> (expected.minimum)) << expected.id;
        EXPECT_EQ (p->getNormalisableRange().end, static_cast<float> (expected.maximum)) << expected.id;

        juce::StringArray shown, wanted;
        // Every integer from minimum to maximum inclusive; joining with "|" lets one failure show
        // the whole list of texts.
        for (int v = expected.minimum; v <= expected.maximum; ++v)
        {
            shown.add (p->getText (p->convertTo0to1 (static_cast<float> (v)), 100));
            wanted.add (hostContract::textOf (expected, v));
        }
        EXPECT_EQ (shown.joinIntoString ("|"), wanted.joinIntoString ("|")) << expected.id;
    }

    auto* shape = processor.getValueTreeState().getParameter ("envShape");
    // Parsing a lowercase "e" must give envShape the value 3.
    EXPECT_FLOAT_EQ (shape->convertFrom0to1 (shape->getValueForText ("e")), 3.0f);
}

// Hosts draw and automate a parameter by its step count: every integer value and nothing between,
// whichever format the processor is made for.
TEST (Processor, ParametersAreSteppedOverTheirWholeRangeInEveryFormat)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        // The wrapper type affects only the next processor constructed, and it is reset straight
        // afterwards so later processors are left out of it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        BrindleAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, wrapper);

        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto id = ranged->getParameterID();
            const auto* expected = hostContract::find (id);
            ASSERT_NE (expected, nullptr) << id;
            const auto& range = ranged->getNormalisableRange();

            EXPECT_TRUE (ranged->isDiscrete()) << id;
            // One step per integer in the inclusive range, for example 16 for a range of 0 to 15.
            EXPECT_EQ (ranged->getNumSteps(), static_cast<int> (range.end - range.start) + 1) << id;
        }
    }
}

TEST (Processor, SilenceWithoutANoteAndTheSameSignalOnBothChannels)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // The first block has no note, so the output must be pure silence.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    // The note-on falls at offset 10, so samples 0 to 9 must stay silent, as the last loop checks.
    midi.addEvent (engine_test::noteOn (60), 10);
    processor.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f) << "sound before the note-on at " << i;
}

TEST (Processor, OddBuffersAreHandled)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;
    midi.addEvent (engine_test::noteOn (60), 0);

    juce::AudioBuffer<float> empty (2, 0);
    // Zero-length and zero-channel buffers only need to be processed without failing; their output
    // is not checked.
    processor.processBlock (empty, midi);

    juce::AudioBuffer<float> noChannels (0, 64);
    processor.processBlock (noChannels, midi);

    // A mono buffer gets the signal; channels beyond the second stay silent; inputs are cleared.
    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    processor.processBlock (mono, midi);
    EXPECT_GT (mono.getMagnitude (0, 0, 256), 0.0f);

    juce::AudioBuffer<float> wide (4, 256);
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (wide.getWritePointer (ch), 0.7f, 256);
    processor.processBlock (wide, midi);
    EXPECT_EQ (wide.getMagnitude (2, 0, 256), 0.0f);
    EXPECT_EQ (wide.getMagnitude (3, 0, 256), 0.0f);
    // Channel 0 must hold the signal, no louder than the 0.25 full level, and not the 0.7 fill.
    EXPECT_LE (wide.getMagnitude (0, 0, 256), 0.25f);
}

TEST (Processor, TheSignalDoesNotDependOnHowTheHostCutsItsBuffers)
{
    // Noise and a fast envelope keep every generator busy; the reference renders in blocks of
    // 512, the other in uneven blocks, some without channels (its generators must still run).
    auto prepare = [] (BrindleAudioProcessor& p)
    {
        setParameter (p, idOf (Param::envShape), 1);
        setParameter (p, idOf (Param::envMode), 1);
        setParameter (p, idOf (Param::manualEnvVal), 3);
        auto& bank = p.getBank();
        bank.setSampleStep (stepField::envelopeOn, 0, 0, 1);
        bank.setSampleStep (stepField::noise, 0, 0, 1);
        // Parameters and bank are set before prepareToPlay, which keeps them, so both processors
        // start from the same settings.
        p.prepareToPlay (48000.0, 512);
    };

    BrindleAudioProcessor reference, cut;
    prepare (reference);
    prepare (cut);

    const int total = 6000;
    const std::vector<engine_test::TimedMessage> events { { 3, engine_test::noteOn (50) },
                                                          { 2500, engine_test::noteOn (57) },
                                                          { 4100, engine_test::noteOff (57) } };
    const auto expected = render (reference, total, 512, events);

    // The eight sizes cycle with the channel counts at the same index; a zero-channel block must
    // still advance the generators, or the following blocks would drift from the reference.
    const int blockSizes[] = { 1, 7, 300, 1000, 2, 513, 64, 1111 };
    const int channelCounts[] = { 2, 1, 0, 2, 2, 0, 1, 2 };
    juce::MidiBuffer midi;
    int start = 0;
    // k wraps modulo the eight entries until total samples are covered.
    for (std::size_t k = 0; start < total; k = (k + 1) % std::size (blockSizes))
    {
        // The last block is cut short so the run ends at exactly total samples.
        const auto length = std::min (blockSizes[k], total - start);
        juce::AudioBuffer<float> buffer (channelCounts[k], length);
        midi.clear();
        for (const auto& e : events)
            if (e.position >= start && e.position < start + length)
                midi.addEvent (e.message, e.position - start);

        cut.processBlock (buffer, midi);
        // Blocks without channels have nothing to compare, only time to advance.
        for (int i = 0; channelCounts[k] > 0 && i < length; ++i)
            ASSERT_EQ (buffer.getSample (0, i), expected[static_cast<std::size_t> (start + i)]) << "sample " << start + i;
        start += length;
    }
    EXPECT_GT (peak (expected), 0.0f);
}

TEST (Processor, TheBlockLoopRendersWhatThePerSamplePathRenders)
{
    // The block loop keeps the chip's generators to itself between register changes; the
    // per-sample path leaves them in the chip. Notes, a parameter change and bank edits
    // between blocks must come out identical on both.
    BrindleAudioProcessor blockwise, perSample;
    for (auto* p : { &blockwise, &perSample })
    {
        setParameter (*p, idOf (Param::envShape), 3);
        setParameter (*p, idOf (Param::cmdType), 1);
        setParameter (*p, idOf (Param::cmdSpeed), 2);
        setParameter (*p, idOf (Param::cmdSteps), 3);
        auto& bank = p->getBank();
        for (std::size_t n = 0; n < 8; ++n)
        {
            bank.setSampleStep (stepField::volume, 0, static_cast<int> (n), static_cast<int> (15 - n));
            bank.setSampleStep (stepField::envelopeOn, 0, static_cast<int> (n), static_cast<int> (n % 2));
            bank.setSampleStep (stepField::noise, 0, static_cast<int> (n), static_cast<int> (n));
        }
        bank.setSampleLoopEnd (0, 7);
        p->prepareToPlay (44100.0, 512);
    }

    const std::vector<engine_test::TimedMessage> events { { 5, engine_test::noteOn (45) },
                                                          { 3000, engine_test::noteOn (52) },
                                                          { 3001, engine_test::noteOff (45) },
                                                          { 7000, engine_test::noteOff (52) },
                                                          { 7400, engine_test::noteOn (40) } };
    // The per-sample path: the engine's sequencer, one call a sample, on perSample's parameters
    // and bank.
    std::array<const std::atomic<float>*, numParameters> sources {};
    // Each slot is filled by row.index with perSample's raw value, so the snapshot sees the
    // parameter change made at sample 4000.
    for (const auto& row : parameterTable)
        sources[static_cast<std::size_t> (row.index)] = perSample.getValueTreeState().getRawParameterValue (row.id);
    ParameterSnapshot snapshot;
    snapshot.bind (sources);
    // playStep is shared by the hand-driven sequencer and its NoteInput.
    std::atomic<int> playStep { -1 };
    InstrumentSequencer sequencer (perSample.getBank().tables(), playStep);
    NoteInput notes (playStep);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 400);
    int compared = 0, sounding = 0;

    for (int start = 0; start < 9200; start += 400)
    {
        // At 4000 both processors get the same envShape change and bank edit between blocks, and
        // the hand-driven path reads perSample's copies.
        if (start == 4000)
            for (auto* p : { &blockwise, &perSample })
            {
                setParameter (*p, idOf (Param::envShape), 0);
                p->getBank().setSampleStep (stepField::volume, 0, 3, 2);
            }

        midi.clear();
        for (const auto& e : events)
            if (e.position >= start && e.position < start + 400)
                midi.addEvent (e.message, e.position - start);
        // Blockwise renders the whole 400-sample block first; the loop below then rebuilds it one
        // sample at a time and compares.
        blockwise.processBlock (buffer, midi);

        for (int i = 0; i < 400; ++i)
        {
            // trigger is set when any event at this exact sample is a note-on by NoteInput's
            // reckoning, and the OR keeps it set once found.
            bool trigger = false;
            for (const auto& e : events)
                if (e.position == start + i)
                    trigger = notes.handleMessage (e.message.getRawData(), e.message.getRawDataSize())
                                  == NoteInput::Effect::noteOn
                              || trigger;

            // refresh reports whether any parameter changed, and its negation is passed to
            // renderSample in the second field.
            const auto changed = snapshot.refresh();
            const auto expected = sequencer.renderSample (
                { snapshot.values(), ! changed, notes.frequency(), notes.gate(), trigger, 0, 0, 44100.0 });
            ASSERT_EQ (buffer.getSample (0, i), expected) << "sample " << start + i;
            ++compared;
            sounding += expected > 0.0f ? 1 : 0;
        }
    }
    // All 9200 samples must have been compared, and over 1000 must sound, so matching silence
    // cannot pass alone.
    EXPECT_EQ (compared, 9200);
    EXPECT_GT (sounding, 1000);
}

TEST (Processor, EventsStampedOutsideTheBlockAreNeverHandled)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Offsets -5, 64 (one past the last index of a 64-sample block) and 1000 all lie outside the
    // block.
    midi.addEvent (engine_test::noteOn (60), -5);
    midi.addEvent (engine_test::noteOn (62), 64);
    midi.addEvent (engine_test::noteOn (64), 1000);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_FALSE (processor.getNoteInput().isNoteActive());
    // The processor reads the MIDI buffer without removing events from it.
    EXPECT_EQ (midi.getNumEvents(), 3) << "the MIDI buffer is left as it was";
}

TEST (Processor, NoteOnAndOffAtOnePositionRestartAndSilenceInTheSameSample)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    // A note-on and note-off at the same offset cancel within that sample, so nothing sounds and
    // the gate ends at 0.
    const auto out = render (processor, 2000, 64, { { 3, engine_test::noteOn (60) }, { 3, engine_test::noteOff (60) } });
    EXPECT_EQ (peak (out), 0.0f);
    EXPECT_EQ (processor.getSequencer().getState().lastGate, 0.0);
}

TEST (Processor, UnusableSampleRatesKeepTheLastValidRate)
{
    BrindleAudioProcessor processor;
    // Before any prepareToPlay the processor already reports 44100.
    EXPECT_EQ (processor.getCurrentSampleRate(), 44100.0);

    // Zero, negative, NaN and infinite rates are all rejected.
    for (double bad : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity() })
    {
        processor.prepareToPlay (bad, 512);
        EXPECT_EQ (processor.getCurrentSampleRate(), 44100.0) << bad;
        // After a rejected rate, a note still renders finite and audible output at the rate it
        // kept.
        const auto out = render (processor, 4000, 512, { { 0, engine_test::noteOn (60) } });
        for (auto v : out)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_GT (peak (out), 0.0f);
    }

    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.getCurrentSampleRate(), 96000.0);
    // The fallback is the last valid rate, 96000 here, not the initial 44100.
    processor.prepareToPlay (0.0, 512);
    EXPECT_EQ (processor.getCurrentSampleRate(), 96000.0);
}

TEST (Processor, PrepareToPlayResetsTheEngineButNotTheBankOrParameters)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    // A bank edit and a parameter change made before the notes; both must survive the second
    // prepareToPlay.
    processor.getBank().setSampleStep (stepField::volume, 3, 5, 9);
    setParameter (processor, idOf (Param::noteVol), 7.0f);
    render (processor, 5000, 512, { { 0, engine_test::noteOn (60) } });
    ASSERT_TRUE (processor.getNoteInput().isNoteActive());
    ASSERT_GE (processor.currentSampleStep.load(), 0);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_FALSE (processor.getNoteInput().isNoteActive());
    EXPECT_EQ (processor.getNoteInput().getCurrentNote(), -1);
    EXPECT_EQ (processor.currentSampleStep.load(), -1);
    // The tone base returns to 0, the starting point the portamento test glides from.
    EXPECT_EQ (processor.getSequencer().getState().toneBase, 0.0);
    // The bank edit from before is still in the tables.
    EXPECT_EQ (processor.getBank().tables().envData[3][5].get(), 9);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue (idOf (Param::noteVol))->load(), 7.0f);
}

