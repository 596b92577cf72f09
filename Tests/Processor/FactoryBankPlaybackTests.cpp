// Every sample of every factory bank played through the processor: a held note of one second
// must sound (a peak above a floor and a level that moves, not a constant) and stay below
// full scale, with the fixed volume ("F") and with an envelope shape driving the samples that
// enable the envelope.

#include "Import/FactoryBanks.h"
#include "Support/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
constexpr double rate = 48000.0;
constexpr int oneSecond = 48000;
constexpr int note = 48;   // inside every bank's range (drums and basses 36..60, the rest 48..84)

// Volume 7 of the chip's 16 levels is 0.034 at full scale; a quieter sound is not an instrument.
constexpr float peakFloor = 0.03f;
// A held level with no tone or noise enabled plays as a constant: that is no sound either.
constexpr double acLevelFloor = 0.004;

struct Levels
{
    float peak = 0.0f;
    double acRms = 0.0;   // RMS about the mean: the output is unipolar, its mean is no sound
};

Levels measure (const std::vector<float>& out)
{
    Levels levels;
    const auto mean = std::accumulate (out.begin(), out.end(), 0.0) / static_cast<double> (out.size());
    double squares = 0.0;

    for (auto v : out)
    {
        levels.peak = std::max (levels.peak, std::abs (v));
        const auto deviation = static_cast<double> (v) - mean;
        squares += deviation * deviation;
    }

    levels.acRms = std::sqrt (squares / static_cast<double> (out.size()));
    return levels;
}

Levels play (const juce::String& bankName, int slot, int envShape, bool bandLimited)
{
    BrindleAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    EXPECT_TRUE (factoryBanks::load (processor.getBank(), bankName));
    engine_test::setParameter (processor, idOf (Param::sample), static_cast<float> (slot + 1));
    engine_test::setParameter (processor, idOf (Param::envShape), static_cast<float> (envShape));
    engine_test::setParameter (processor, idOf (Param::bandLimited), bandLimited ? 1.0f : 0.0f);
    return measure (engine_test::render (processor, oneSecond, 512, { { 0, engine_test::noteOn (note) } }));
}
} // namespace

TEST (FactoryBankPlayback, EverySampleSoundsAndStaysBelowFullScale)
{
    constexpr int fixedVolume = 4, sawtooth = 0;
    const auto banks = factoryBanks::names();
    ASSERT_FALSE (banks.isEmpty());

    for (const auto& bankName : banks)
    {
        const auto sampleNames = factoryBanks::sampleNames (bankName);

        for (int slot = 0; slot < sampleNames.size(); ++slot)
        {
            for (const auto shape : { fixedVolume, sawtooth })
            {
                for (const auto bandLimited : { false, true })
                {
                    const auto levels = play (bankName, slot, shape, bandLimited);
                    const auto where = bankName + " \"" + sampleNames[slot] + "\", envShape " + juce::String (shape)
                                     + (bandLimited ? ", band-limited" : "");
                    EXPECT_GT (levels.peak, peakFloor) << where;
                    EXPECT_LT (levels.peak, 1.0f) << where;
                    EXPECT_GT (levels.acRms, acLevelFloor) << where;
                }
            }
        }
    }
}
