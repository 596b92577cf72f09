#pragma once

#include "Processor/BrindleAudioProcessor.h"
#include "Support/DataTestHelpers.h"

// The instruments the committed fixtures were written from (WriteFixtures.cpp), so that a
// test can rebuild them and compare what a fixture loads as with what produced it. This
// header compiles against every build that wrote fixtures: it uses only what they all have.
namespace fixtures
{
inline constexpr int fullBankSeed = 1003;

// Every value away from its default and from its neighbours, names with characters beyond
// ASCII (é, U+1F3B9, U+1F3B5), quotation marks, '<' and a line break. A random value that
// happens to be the default is moved by one.
inline datatest::BankSnapshot fullBank()
{
    auto full = datatest::patterned (fullBankSeed);
    const auto defaults = datatest::BankSnapshot::of (InstrumentBank());
    const auto moveOffDefault = [] (int& value, int defaultValue) { value += value == defaultValue ? 1 : 0; };

    for (std::size_t slot = 0; slot < full.samples.size(); ++slot)
    {
        auto& sample = full.samples[slot];
        const auto& reset = defaults.samples[slot];
        moveOffDefault (sample.loopStart, reset.loopStart);
        moveOffDefault (sample.loopEnd, reset.loopEnd);

        for (std::size_t field = 0; field < sample.fields.size(); ++field)
            for (std::size_t step = 0; step < sample.fields[field].size(); ++step)
                moveOffDefault (sample.fields[field][step], reset.fields[field][step]);
    }

    for (std::size_t slot = 0; slot < full.ornaments.size(); ++slot)
    {
        auto& ornament = full.ornaments[slot];
        const auto& reset = defaults.ornaments[slot];
        moveOffDefault (ornament.loopStart, reset.loopStart);
        moveOffDefault (ornament.loopEnd, reset.loopEnd);

        for (std::size_t step = 0; step < ornament.offsets.size(); ++step)
            moveOffDefault (ornament.offsets[step], reset.offsets[step]);
    }

    return full;
}

// Each parameter at the end of its range farther from its default. The parameter is the
// processor's, so a build with fewer parameters sets fewer.
inline float valueAwayFromDefault (const juce::RangedAudioParameter& parameter)
{
    return parameter.getDefaultValue() < 0.5f ? 1.0f : 0.0f;
}

inline void setEveryParameterAwayFromDefault (BrindleAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (valueAwayFromDefault (*ranged));
}

// The window's size in a "full" fixture, away from the default 850 x 334 (the state records it
// from format version 3 on; earlier builds kept it but did not write it).
inline constexpr int fullWindowWidth = 1275;
inline constexpr int fullWindowHeight = 501;

// The instrument of a "full" fixture: the full bank and every parameter moved, ending like a
// file load (the change stamp goes into the parameter tree), and the window widened.
inline void makeFull (BrindleAudioProcessor& processor)
{
    fullBank().applyTo (processor.getBank());
    setEveryParameterAwayFromDefault (processor);
    processor.markTrackerDataChanged();
    processor.editorWidth = fullWindowWidth;
    processor.editorHeight = fullWindowHeight;
}

// Single documents come out of the full bank, from slots whose values are not the defaults.
inline constexpr int sampleSlot = 3;
inline constexpr int ornamentSlot = 5;
} // namespace fixtures
