/*
 * Checks the built VST3 bundle, loaded through hostedBrindle and rendered by OfflineRenderer,
 * against a separate direct-render executable and against itself. The parameterised test writes
 * one MIDI phrase, renders it directly with fixed 512-sample blocks and hosted with each case's
 * block pattern, and requires identical samples; the phrase settings must be applied on both
 * sides. The other tests render fresh instances with and without a mid-block parameter change,
 * across a saved and restored state, and sixteen at once from their own threads. Each of those is
 * compared with a render that needs no such handling.
 */
#include "Host/HostTools.h"
#include "Host/HostedBrindle.h"
#include "MidiSong.h"
#include "OfflineRenderer.h"
#include "PlainParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace
{
// Notes that start and stop inside blocks and across block boundaries, a stacked note that
// hands back to the held one, and a gap of silence.
const std::vector<hostTools::MidiNote> phrase {
    { 0.0, 0.5, 60 }, { 0.25, 0.5, 67 }, { 1.0, 0.3, 72 }, { 1.7, 0.6, 45 }, { 2.1, 0.2, 33 },
};
// Tempo given to writeMidiFile for placing the phrase; phraseSeconds cuts both renders to the same
// length.
constexpr double phraseBpm = 150.0;
constexpr double phraseSeconds = 1.2;

// Passed to the direct renderer's --set. renderHostedSong sets the same six values on the hosted
// instance, so changing one side alone makes the renders differ.
const juce::StringArray phraseSettings { "--set", "perfectTune=0", "--set", "envShape=2", "--set", "cmdType=1",
                                         "--set", "cmdSpeed=2", "--set", "cmdSteps=3", "--set", "noteVol=12" };

// Turns a comma list such as "1,7,512" into {1, 7, 512}, the block sizes handed to
// OfflineRenderer.
std::vector<int> blockList (const juce::String& text)
{
    std::vector<int> sizes;
    for (const auto& size : juce::StringArray::fromTokens (text, ",", ""))
        sizes.push_back (size.getIntValue());
    return sizes;
}

// Loads a fresh instance, applies the phrase settings and renders seconds × rate samples rounded,
// e.g. 1.2 × 22050 = 26460. On a failed load it records the failure and returns an empty buffer,
// so the caller's length check fails as well.
juce::AudioBuffer<float> renderHostedSong (const juce::File& midiFile, double rate, const std::vector<int>& blocks,
                                           double seconds)
{
    juce::String error;
    auto instance = hostedBrindle::load (rate, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    if (instance == nullptr)
        return {};

    hostedBrindle::setPlain (*instance, "perfectTune", 0);
    hostedBrindle::setPlain (*instance, "envShape", 2);
    hostedBrindle::setPlain (*instance, "cmdType", 1);
    hostedBrindle::setPlain (*instance, "cmdSpeed", 2);
    hostedBrindle::setPlain (*instance, "cmdSteps", 3);
    hostedBrindle::setPlain (*instance, "noteVol", 12);

    MidiSong song;
    EXPECT_EQ (MidiSong::load (midiFile, rate, song), "");
    return OfflineRenderer (blocks).render (*instance, rate, song.events,
                                            static_cast<int> (std::llround (seconds * rate)));
}

// One case: the sample rate for both renders and the hosted block sizes as a comma list.
struct RateAndBlocks
{
    double rate;
    const char* hostedBlocks;
};

// Lets googletest print a case readably in failure messages.
void PrintTo (const RateAndBlocks& value, std::ostream* stream)
{
    *stream << value.rate << " Hz, hosted blocks " << value.hostedBlocks;
}

class HostedMatchesDirect : public ::testing::TestWithParam<RateAndBlocks> {};

// The bundle, hosted through VST3, must sound exactly like the processor class linked in directly.
TEST_P (HostedMatchesDirect, SameSamplesForTheSameMidiAndParameters)
{
    const auto [rate, hostedBlocks] = GetParam();
    hostTools::ScratchFolder scratch;
    const auto midi = scratch.file ("phrase.mid");
    const auto direct = scratch.file ("direct.wav");
    hostTools::writeMidiFile (midi, phrase, phraseBpm);

    // The direct side always uses 512-sample blocks; only the hosted side takes the case's block
    // pattern.
    juce::StringArray arguments { "--midi", midi.getFullPathName(), "--out", direct.getFullPathName(),
                                  "--rate", juce::String (rate), "--block", "512", "--seconds", juce::String (phraseSeconds) };
    arguments.addArray (phraseSettings);
    const auto result = hostTools::run (hostTools::directRenderer(), arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto reference = hostTools::readWav (direct);
    // The WAV must be at the requested rate, or a sample-by-sample comparison would compare
    // different timings.
    ASSERT_EQ (reference.sampleRate, rate);

    const auto hosted = renderHostedSong (midi, rate, blockList (hostedBlocks), phraseSeconds);
    ASSERT_EQ (hosted.getNumSamples(), reference.audio.getNumSamples());
    // A clear signal is required so that two silent renders cannot pass as equal.
    EXPECT_GT (hosted.getMagnitude (0, 0, hosted.getNumSamples()), 0.05f);
    // firstMismatch gives -1 when no sample differs.
    EXPECT_EQ (hostedBrindle::firstMismatch (hosted, reference.audio), -1)
        << "hosted with blocks " << hostedBlocks << " at " << rate << " Hz differs from the direct render";
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, HostedMatchesDirect,
                          ::testing::Values (RateAndBlocks { 22050.0, "1" },
                                             RateAndBlocks { 44100.0, "7" },
                                             RateAndBlocks { 48000.0, "512" },
                                             RateAndBlocks { 88200.0, "4096" },
                                             RateAndBlocks { 96000.0, "1,7,512,4096,33,100" },
                                             RateAndBlocks { 192000.0, "4096,1,511,7,2048" }),
                          [] (const ::testing::TestParamInfo<RateAndBlocks>& param)
                          {
                              // Builds names such as 96000Hz_blocks_1_7_512_4096_33_100; commas
                              // are replaced because test names may hold only letters, digits and
                              // underscores.
                              return std::to_string (static_cast<int> (param.param.rate)) + "Hz_blocks_"
                                   + juce::String (param.param.hostedBlocks).replaceCharacter (',', '_').toStdString();
                          });

// A host that automates a parameter inside its block splits the block there (through VST3 a change
// arrives with the next process call); the change must be heard from exactly that sample. The
// global volume only scales the output, so the automated render must be the render with the old
// value up to the change and the render with the new value from it on.
TEST (HostAutomation, ChangeInsideABlockActsFromThatSampleOn)
{
    constexpr double rate = 48000.0;
    constexpr int length = 6000;
    // Two notes given as start, length and key; the first is held to the end of the render.
    const auto midi = hostedBrindle::midiFor ({ { 10, length, 57 }, { 2500, 1000, 64 } });
    // Dereferenced unchecked, so noteVol must be known to plainParameters.
    const auto range = *plainParameters::find ("noteVol");

    // Each render uses a fresh instance, so no state carries over between the three renders of a
    // case. change gives the sample and the plain value to switch to, which is converted to
    // normalised as a host sends it.
    const auto renderWith = [&] (double before, std::optional<std::pair<int, double>> change)
    {
        juce::String error;
        auto instance = hostedBrindle::load (rate, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance == nullptr)
            return juce::AudioBuffer<float>();

        hostedBrindle::setPlain (*instance, "noteVol", before);
        std::vector<ParameterChange> changes;
        if (change)
            changes.push_back ({ change->first, hostedBrindle::parameter (*instance, "noteVol"),
                                 plainParameters::toNormalised (range, change->second) });

        // With 512-sample blocks, 1500 falls inside the block starting at 1024. 1535 is that
        // block's last sample and 1536 the first of the next, while 1 is just after the start.
        return OfflineRenderer ({ 512 }).render (*instance, rate, midi, length, changes);
    };

    struct Case { double before; double after; int changeAt; };
    for (const auto& c : { Case { 15, 0, 1500 }, Case { 0, 9, 1500 }, Case { 15, 4, 1 }, Case { 6, 15, 1535 },
                           Case { 6, 15, 1536 }, Case { 3, 12, 4999 } })
    {
        SCOPED_TRACE ("from " + std::to_string (c.before) + " to " + std::to_string (c.after) + " at "
                      + std::to_string (c.changeAt));
        const auto oldValue = renderWith (c.before, std::nullopt);
        const auto newValue = renderWith (c.after, std::nullopt);
        const auto automated = renderWith (c.before, std::make_pair (c.changeAt, c.after));
        ASSERT_EQ (automated.getNumSamples(), length);

        // The expected buffer takes the old-value render before changeAt and the new-value render
        // from it on.
        juce::AudioBuffer<float> expected (2, length);
        for (int channel = 0; channel < 2; ++channel)
        {
            expected.copyFrom (channel, 0, oldValue, channel, 0, c.changeAt);
            expected.copyFrom (channel, c.changeAt, newValue, channel, c.changeAt, length - c.changeAt);
        }

        // Guards each case: if the splice equalled the old render, the change would be inaudible
        // and the main check would prove nothing.
        EXPECT_NE (hostedBrindle::firstMismatch (oldValue, expected), -1) << "the case shows no change";
        EXPECT_EQ (hostedBrindle::firstMismatch (automated, expected), -1);
    }
}

// What a host saves from one instance and restores into another must sound the same.
TEST (HostState, RestoredInstanceRendersTheSameAudio)
{
    constexpr double rate = 44100.0;
    juce::String error;
    auto original = hostedBrindle::load (rate, 256, error);
    auto restored = hostedBrindle::load (rate, 256, error);
    auto fresh = hostedBrindle::load (rate, 256, error);
    ASSERT_NE (fresh, nullptr) << error;

    hostedBrindle::setPlain (*original, "ratioIdx", 4);
    hostedBrindle::setPlain (*original, "noteVol", 11);
    hostedBrindle::setPlain (*original, "cmdType", 6);
    hostedBrindle::setPlain (*original, "gateOn", 2);
    hostedBrindle::setPlain (*original, "gateOff", 1);
    hostedBrindle::setPlain (*original, "patternNoise", 7);

    // Parameters set by a host reach the plug-in's own state with the next process call.
    juce::AudioBuffer<float> scratch (2, 16);
    juce::MidiBuffer none;
    // prepareToPlay comes first, then one 16-sample block with no MIDI, so the host-set values are
    // in the plug-in's state before it is read.
    original->prepareToPlay (rate, 256);
    original->processBlock (scratch, none);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    // More than eight bytes, so the saved state is not empty.
    ASSERT_GT (state.getSize(), 8u);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const auto midi = hostedBrindle::midiFor ({ { 0, 9000, 62 }, { 12000, 6000, 50 } });
    const auto a = OfflineRenderer ({ 256 }).render (*original, rate, midi, 20000);
    const auto b = OfflineRenderer ({ 256 }).render (*restored, rate, midi, 20000);
    // fresh keeps its defaults; it must differ from original, showing that the six values change
    // the sound.
    const auto c = OfflineRenderer ({ 256 }).render (*fresh, rate, midi, 20000);

    EXPECT_GT (a.getMagnitude (0, 0, 20000), 0.0f);
    EXPECT_EQ (hostedBrindle::firstMismatch (a, b), -1);
    EXPECT_NE (hostedBrindle::firstMismatch (a, c), -1) << "the state made no difference";

    // The restored instance must also report the same normalised value for each parameter that was
    // set.
    for (const auto* id : { "ratioIdx", "noteVol", "cmdType", "gateOn", "gateOff", "patternNoise" })
        EXPECT_EQ (hostedBrindle::parameter (*restored, id)->getValue(), hostedBrindle::parameter (*original, id)->getValue())
            << id;
}

// Sixteen instances in one process, rendered at once from their own threads, must not hear each
// other: each renders exactly what it renders alone.
TEST (HostInstances, SixteenInstancesRenderingAtOnceStayApart)
{
    constexpr double rate = 48000.0;
    constexpr int instancesCount = 16, length = 24000, block = 256;

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<juce::MidiBuffer> songs;
    juce::String error;

    for (int i = 0; i < instancesCount; ++i)
    {
        instances.push_back (hostedBrindle::load (rate, block, error));
        ASSERT_NE (instances.back(), nullptr) << error;
        auto& instance = *instances.back();
        // Each instance gets its own settings and notes. For i = 5: noteVol 9, perfectTune 1,
        // envShape 0, cmdType 2, cmdSpeed 2 and cmdSteps 5, with a key-55 note from 185 lasting
        // 11500 samples, then key 85 from 15000.
        hostedBrindle::setPlain (instance, "noteVol", 4 + (i % 12));
        hostedBrindle::setPlain (instance, "perfectTune", i % 2);
        hostedBrindle::setPlain (instance, "envShape", i % 5);
        hostedBrindle::setPlain (instance, "cmdType", i % 3);
        hostedBrindle::setPlain (instance, "cmdSpeed", 1 + i % 4);
        hostedBrindle::setPlain (instance, "cmdSteps", i);
        songs.push_back (hostedBrindle::midiFor ({ { 37 * i, 9000 + 500 * i, 40 + 3 * i }, { 15000, 5000, 90 - i } }));
    }

    // Reference renders, made one instance after another with a single block size.
    std::vector<juce::AudioBuffer<float>> alone;
    for (int i = 0; i < instancesCount; ++i)
        alone.push_back (OfflineRenderer ({ block }).render (*instances[static_cast<size_t> (i)], rate,
                                                            songs[static_cast<size_t> (i)], length));

    // Hosts prepare on the message thread and process on their audio threads; the message loop
    // keeps running meanwhile, since a hosted plug-in may need it.
    const OfflineRenderer renderer ({ block, 7, 1000 });
    for (auto& instance : instances)
        renderer.prepare (*instance, rate);

    // Sized before the threads start, so each thread writes only its own slot and the vector never
    // reallocates.
    std::vector<juce::AudioBuffer<float>> together (static_cast<size_t> (instancesCount));
    std::atomic<int> finished { 0 };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < together.size(); ++i)
    {
        // i is captured by value; everything else is captured by reference and outlives the
        // threads, which are joined below.
        threads.emplace_back ([&, i]
        {
            together[i] = renderer.process (*instances[i], songs[i], length);
            ++finished;
        });
    }

    // Polls the message loop in 5 ms slices until every thread has counted itself finished.
    while (finished.load() < instancesCount)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    for (auto& thread : threads)
        thread.join();

    // Released only after every thread has joined.
    for (auto& instance : instances)
        OfflineRenderer::release (*instance);

    for (int i = 0; i < instancesCount; ++i)
    {
        // A silent reference would make the equality check prove nothing.
        EXPECT_GT (alone[static_cast<size_t> (i)].getMagnitude (0, 0, length), 0.0f) << "instance " << i;
        EXPECT_EQ (hostedBrindle::firstMismatch (alone[static_cast<size_t> (i)], together[static_cast<size_t> (i)]), -1)
            << "instance " << i << " changed when rendered with the others";
    }
}
} // namespace
