// The factory banks compiled into the plug-in, read by the plug-in's own readers: that every
// one is accepted whole, that its names are usable, and that its ornaments do what their
// names say.

#include "Import/FactoryBanks.h"
#include "Documents/InstrumentDocuments.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

using datatest::at;
using datatest::BankSnapshot;

namespace
{
// Longest sample or ornament name the names test accepts, counted in characters by
// juce::String::length.
constexpr int nameLimit = 16;

// The bank as the reader leaves it in a fresh bank.
BankSnapshot readFactoryBank (const juce::String& name)
{
    // A default-constructed bank, so the snapshot holds what the factory load wrote plus whatever
    // that load leaves as it was, such as ornament 0.
    InstrumentBank bank;
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void; a failed load is
    // reported under the bank's name and the snapshot is still returned.
    EXPECT_TRUE (factoryBanks::load (bank, name)) << name;
    return BankSnapshot::of (bank);
}

// Offsets of steps first..last, as pitch classes.
std::set<int> pitchClasses (const datatest::OrnamentValues& ornament, int first, int last)
{
    // Folds each offset into 0..11 even when negative, since C++ % keeps the sign: -5 gives -5,
    // then 7, then 7; 14 gives 2. Both bounds are inclusive, so first == last reads one step.
    std::set<int> classes;
    for (int step = first; step <= last; ++step)
        classes.insert (((ornament.offsets[at (step)] % 12) + 12) % 12);
    return classes;
}

// What an arpeggio's name promises: its loop plays these pitch classes, and nothing else.
// Longer names first, so that "Major 7" is not taken for "Major".
struct Chord
{
    // Prefix the ornament name must start with, followed by a space.
    const char* name;
    // Compared as a whole set, so a chord tone that never sounds fails as surely as a foreign one.
    std::set<int> pitchClasses;
};

// Searched in this order by std::find_if, which stops at the first match.
const Chord chords[] {
    { "Major 7", { 0, 4, 7, 11 } }, { "Major 6", { 0, 4, 7, 9 } }, { "Major", { 0, 4, 7 } },
    { "Minor 7", { 0, 3, 7, 10 } }, { "Minor 6", { 0, 3, 7, 9 } }, { "Minor", { 0, 3, 7 } },
    { "Seventh", { 0, 4, 7, 10 } }, { "Sus2", { 0, 2, 7 } },        { "Sus4", { 0, 5, 7 } },
    { "Dim", { 0, 3, 6 } },         { "Aug", { 0, 4, 8 } },         { "Add9", { 0, 2, 4, 7 } },
    { "Power", { 0, 7 } },          { "Octave", { 0 } },
};

// One-shot pitch moves: played once, then the last offset holds (the loop is that one step),
// moving only in the direction the name says.
struct OneShot
{
    const char* word;
    // Multiplied by each step's change in offset; the product must not be negative, so a step that
    // holds its offset passes either way.
    int direction;   // -1 never rises, +1 never falls
};

// Matched by juce::String::contains, so a word anywhere in the name counts, and a name holding two
// of these words is checked once for each.
const OneShot oneShots[] {
    { "Drop", -1 }, { "Fall", -1 }, { "Dive", -1 }, { "Slap", -1 },
    { "Rise", +1 }, { "Launch", +1 }, { "Scoop", +1 }, { "Slide In", +1 },
};
} // namespace

TEST (FactoryBanks, ThereAreAtLeastEightAndEachIsADocumentTheBankReaderAccepts)
{
    const auto names = factoryBanks::names();
    ASSERT_GE (names.size(), 8);

    for (const auto& name : names)
    {
        const auto text = factoryBanks::document (name);
        ASSERT_TRUE (text.isNotEmpty()) << name;

        InstrumentBank bank;
        // Starts at a value other than none, so the check below fails if the reader leaves the
        // reason untouched.
        auto why = documents::RefusalReason::unreadable;
        EXPECT_TRUE (documents::readBankDocument (bank, text, why)) << name;
        EXPECT_EQ (why, documents::RefusalReason::none) << name;

        // The reader skips a list of the wrong length without refusing: each must hold exactly
        // 16 entries, every sample with its 64 volume steps, every ornament with its 64 offsets.
        const auto parsed = documents::parse (text);
        const auto* samples = parsed.getProperty ("samples", {}).getArray();
        const auto* ornaments = parsed.getProperty ("ornaments", {}).getArray();
        ASSERT_NE (samples, nullptr) << name;
        ASSERT_NE (ornaments, nullptr) << name;
        EXPECT_EQ (samples->size(), bank::numSamples) << name;
        // One entry fewer than the bank's ornament slots, since the document does not carry
        // ornament 0; loads fill slots 1 upward.
        EXPECT_EQ (ornaments->size(), bank::numOrnaments - 1) << name;

        // Nine per-step lists for each sample, checked here by length only; their values are
        // checked in the ranges test.
        for (const auto& sample : *samples)
            for (const auto* key : { "envData", "noiseData", "valData", "maskTData", "maskNData", "maskEData",
                                     "opsVolData", "opsToneData", "opsEnvData" })
                EXPECT_EQ (sample.getProperty (key, {}).size(), bank::numSteps) << name << " " << key;

        for (const auto& ornament : *ornaments)
            EXPECT_EQ (ornament.getProperty ("ornData", {}).size(), bank::numSteps) << name;
    }

    // An unknown name yields an empty document rather than some other bank.
    EXPECT_TRUE (factoryBanks::document ("no such bank").isEmpty());
}

TEST (FactoryBanks, NamesAreShortUniqueAndNotTheDefaults)
{
    for (const auto& name : factoryBanks::names())
    {
        const auto bank = readFactoryBank (name);
        std::set<juce::String> sampleNames, ornamentNames;

        // Three checks per slot: non-empty and within nameLimit, not the placeholder the bank
        // gives that slot, and not already seen in this bank, since std::set::insert reports a
        // repeat as false in .second.
        for (int slot = 0; slot < bank::numSamples; ++slot)
        {
            const auto& sampleName = bank.samples[at (slot)].name;
            EXPECT_TRUE (sampleName.isNotEmpty() && sampleName.length() <= nameLimit) << name << ": \"" << sampleName << "\"";
            EXPECT_NE (sampleName, InstrumentBank::defaultSampleName (slot)) << name;
            EXPECT_TRUE (sampleNames.insert (sampleName).second) << name << ": sample \"" << sampleName << "\" twice";
        }

        // Starts at 1: ornament 0 is not part of a factory bank, and a load leaves it as the bank
        // held it.
        for (int slot = 1; slot < bank::numOrnaments; ++slot)
        {
            const auto& ornamentName = bank.ornaments[at (slot)].name;
            EXPECT_TRUE (ornamentName.isNotEmpty() && ornamentName.length() <= nameLimit) << name << ": \"" << ornamentName << "\"";
            EXPECT_NE (ornamentName, InstrumentBank::defaultOrnamentName (slot)) << name;
            EXPECT_TRUE (ornamentNames.insert (ornamentName).second) << name << ": ornament \"" << ornamentName << "\" twice";
        }
    }
}

TEST (FactoryBanks, StepValuesAndLoopsLieWithinTheirRanges)
{
    for (const auto& name : factoryBanks::names())
    {
        const auto bank = readFactoryBank (name);

        for (int slot = 0; slot < bank::numSamples; ++slot)
        {
            const auto& sample = bank.samples[at (slot)];
            const auto where = name + " sample \"" + sample.name + "\"";
            // Loop bounds are inclusive steps: loopEnd may equal loopStart, a one-step loop, but
            // both must be valid step indices.
            EXPECT_TRUE (0 <= sample.loopStart && sample.loopStart <= sample.loopEnd && sample.loopEnd < bank::numSteps) << where;

            for (int step = 0; step < bank::numSteps; ++step)
            {
                // Reads one field at the current step; it captures step by reference, so it
                // follows the loop.
                const auto value = [&] (datatest::SampleField field) { return sample.fields[at (field)][at (step)]; };
                EXPECT_TRUE (value (datatest::env) >= 0 && value (datatest::env) <= 15) << where << " step " << step;
                EXPECT_TRUE (value (datatest::noise) >= 0 && value (datatest::noise) <= 31) << where << " step " << step;
                EXPECT_LE (std::abs (value (datatest::val)), 4095) << where << " step " << step;
                for (auto field : { datatest::maskT, datatest::maskN, datatest::maskE, datatest::opsTone, datatest::opsEnv })
                    EXPECT_TRUE (value (field) == 0 || value (field) == 1) << where << " step " << step;
                EXPECT_TRUE (value (datatest::opsVol) >= 0 && value (datatest::opsVol) <= 2) << where << " step " << step;
            }
        }

        for (int slot = 1; slot < bank::numOrnaments; ++slot)
        {
            const auto& ornament = bank.ornaments[at (slot)];
            const auto where = name + " ornament \"" + ornament.name + "\"";
            // ASSERT ends the whole test at the first ornament with bad loop bounds, whereas bad
            // sample bounds are only recorded and checking goes on.
            ASSERT_TRUE (0 <= ornament.loopStart && ornament.loopStart <= ornament.loopEnd && ornament.loopEnd < bank::numSteps) << where;

            // Steps past the loop's end never play: a figure written there would be lost.
            for (int step = 0; step < bank::numSteps; ++step)
            {
                // Every step, played or not, stays within 96 in either direction.
                EXPECT_LE (std::abs (ornament.offsets[at (step)]), 96) << where;
                if (step > ornament.loopEnd)
                {
                    EXPECT_EQ (ornament.offsets[at (step)], 0) << where << " plays no step " << step;
                }
            }
        }
    }
}

TEST (FactoryBanks, ArpeggiosLoopTheChordTheirNameSays)
{
    // Counts arpeggios across all banks, so the final check fails if too few were found to check.
    int checked = 0;

    for (const auto& name : factoryBanks::names())
    {
        const auto bank = readFactoryBank (name);

        for (int slot = 1; slot < bank::numOrnaments; ++slot)
        {
            const auto& ornament = bank.ornaments[at (slot)];
            // Only names containing "Arp" are taken as arpeggios; contains is case-sensitive, so
            // "arp" in lower case is skipped.
            if (! ornament.name.contains ("Arp"))
                continue;

            const auto* chord = std::find_if (std::begin (chords), std::end (chords),
                                              [&] (const Chord& c) { return ornament.name.startsWith (juce::String (c.name) + " "); });
            ASSERT_NE (chord, std::end (chords)) << name << ": \"" << ornament.name << "\" names no chord this test knows";

            // Two checks: the loop alone must sound the chord exactly, and the whole played part,
            // lead-in steps before loopStart included, may add no foreign tone. For Minor, a loop
            // of 0, 3, 7 with a lead-in of 12 passes, since 12 folds to 0, but a lead-in of 2
            // fails.
            EXPECT_EQ (pitchClasses (ornament, ornament.loopStart, ornament.loopEnd), chord->pitchClasses)
                << name << ": \"" << ornament.name << "\" loops other notes than its chord";
            EXPECT_EQ (pitchClasses (ornament, 0, ornament.loopEnd), chord->pitchClasses)
                << name << ": \"" << ornament.name << "\" plays other notes than its chord";
            ++checked;
        }
    }

    // The arpeggio bank alone names fourteen chords.
    EXPECT_GE (checked, 14);
}

TEST (FactoryBanks, OneShotPitchMovesHoldTheirLastOffsetAndMoveOneWay)
{
    // Counts each pair of ornament and word checked; the final check needs only one.
    int checked = 0;

    for (const auto& name : factoryBanks::names())
    {
        const auto bank = readFactoryBank (name);

        for (int slot = 1; slot < bank::numOrnaments; ++slot)
        {
            const auto& ornament = bank.ornaments[at (slot)];

            for (const auto& oneShot : oneShots)
            {
                if (! ornament.name.contains (oneShot.word))
                    continue;

                const auto where = name + ": \"" + ornament.name + "\"";
                // A one-step loop means playback stays on the last offset once loopEnd is reached;
                // loopEnd above 0 asks for at least two played steps.
                EXPECT_EQ (ornament.loopStart, ornament.loopEnd) << where << " loops back";
                EXPECT_GT (ornament.loopEnd, 0) << where << " does not move";

                // For "Drop", offsets 0, -2, -5, -5 give changes -2, -3, 0, times -1 giving 2, 3,
                // 0, all passing; a later step up by 1 gives -1 and fails.
                for (int step = 1; step <= ornament.loopEnd; ++step)
                    EXPECT_GE ((ornament.offsets[at (step)] - ornament.offsets[at (step - 1)]) * oneShot.direction, 0)
                        << where << " turns back at step " << step;
                ++checked;
            }
        }
    }

    EXPECT_GT (checked, 0);
}

TEST (FactoryBanks, ListsNameTheSlotsAsTheBankReaderFillsThem)
{
    for (const auto& name : factoryBanks::names())
    {
        const auto bank = readFactoryBank (name);
        const auto samples = factoryBanks::sampleNames (name);
        const auto ornaments = factoryBanks::ornamentNames (name);
        // The name lists must match the reader's slots one to one, ornaments again without slot 0.
        ASSERT_EQ (samples.size(), bank::numSamples) << name;
        ASSERT_EQ (ornaments.size(), bank::numOrnaments - 1) << name;

        for (int slot = 0; slot < bank::numSamples; ++slot)
            EXPECT_EQ (samples[slot], bank.samples[at (slot)].name) << name;
        // List index is slot - 1, since ornament slot 1 is the list's first entry.
        for (int slot = 1; slot < bank::numOrnaments; ++slot)
            EXPECT_EQ (ornaments[slot - 1], bank.ornaments[at (slot)].name) << name;
    }

    // Unknown bank names give empty lists.
    EXPECT_TRUE (factoryBanks::sampleNames ("nothing").isEmpty());
    EXPECT_TRUE (factoryBanks::ornamentNames ("nothing").isEmpty());
}

TEST (FactoryBanks, LoadingOneSampleOrOrnamentChangesThatSlotAlone)
{
    const auto name = factoryBanks::names()[0];
    const auto factory = readFactoryBank (name);
    // Starting contents for every case; each expectation is this snapshot with exactly one slot
    // replaced.
    const auto before = datatest::patterned (7);

    struct Case
    {
        bool sample;
        int factorySlot, targetSlot;
    };
    // Factory and target slots need not match: both ends of the sample range, a same-slot load,
    // and ornament loads into the last slot, out of it, and into ornament 0, which whole-bank
    // loads leave alone.
    const Case cases[] { { true, 0, 15 }, { true, 15, 0 }, { true, 6, 6 },
                         { false, 1, 16 }, { false, 16, 1 }, { false, 5, 0 } };

    for (const auto& c : cases)
    {
        InstrumentBank bank;
        before.applyTo (bank);
        // A copy of the snapshot; only its target slot is then replaced.
        auto expected = before;

        if (c.sample)
        {
            ASSERT_TRUE (factoryBanks::loadSample (bank, name, c.factorySlot, c.targetSlot));
            expected.samples[at (c.targetSlot)] = factory.samples[at (c.factorySlot)];
        }
        else
        {
            ASSERT_TRUE (factoryBanks::loadOrnament (bank, name, c.factorySlot, c.targetSlot));
            expected.ornaments[at (c.targetSlot)] = factory.ornaments[at (c.factorySlot)];
        }

        const auto after = BankSnapshot::of (bank);
        EXPECT_TRUE (after == expected) << (c.sample ? "sample " : "ornament ") << c.factorySlot << " into " << c.targetSlot
                                        << ": " << after.firstDifference (expected);
    }
}

TEST (FactoryBanks, RefusedLoadsLeaveTheBankAsItWas)
{
    const auto name = factoryBanks::names()[0];
    const auto before = datatest::patterned (11);

    // std::function lets lambdas with and without captures share one array type; those capturing
    // name by reference read the local above.
    const std::function<bool (InstrumentBank&)> loads[] {
        // Refused factory slots are 16 and -1 for samples and 0 and 17 for ornaments; refused
        // targets are sample 16 and ornaments 17 and -1, while ornament target 0 is accepted in
        // the single-slot test.
        [] (InstrumentBank& b) { return factoryBanks::load (b, "no such bank"); },
        [] (InstrumentBank& b) { return factoryBanks::load (b, ""); },
        [&] (InstrumentBank& b) { return factoryBanks::loadSample (b, name, 16, 0); },
        [&] (InstrumentBank& b) { return factoryBanks::loadSample (b, name, -1, 0); },
        [&] (InstrumentBank& b) { return factoryBanks::loadSample (b, name, 0, 16); },
        [] (InstrumentBank& b) { return factoryBanks::loadSample (b, "no such bank", 0, 0); },
        [&] (InstrumentBank& b) { return factoryBanks::loadOrnament (b, name, 0, 1); },
        [&] (InstrumentBank& b) { return factoryBanks::loadOrnament (b, name, 17, 1); },
        [&] (InstrumentBank& b) { return factoryBanks::loadOrnament (b, name, 1, 17); },
        [&] (InstrumentBank& b) { return factoryBanks::loadOrnament (b, name, 1, -1); },
    };

    for (std::size_t i = 0; i < std::size (loads); ++i)
    {
        InstrumentBank bank;
        before.applyTo (bank);
        // Each case gets a fresh bank with the same contents, so a case that wrote partly cannot
        // spoil the next.
        EXPECT_FALSE (loads[i] (bank)) << "case " << i;
        EXPECT_TRUE (BankSnapshot::of (bank) == before) << "case " << i;
    }
}

TEST (FactoryBanks, LoadingABankReplacesSamplesAndOrnamentsButNotOrnamentZero)
{
    const auto before = datatest::patterned (3);

    for (const auto& name : factoryBanks::names())
    {
        InstrumentBank bank;
        before.applyTo (bank);
        ASSERT_TRUE (factoryBanks::load (bank, name));

        auto expected = readFactoryBank (name);
        // Bank loads keep the ornament 0 of the bank they load into, so the expectation takes it
        // from the starting contents; everything else must equal a load into a fresh bank.
        expected.ornaments[0] = before.ornaments[0];
        const auto after = BankSnapshot::of (bank);
        EXPECT_TRUE (after == expected) << name << ": " << after.firstDifference (expected);
    }
}
