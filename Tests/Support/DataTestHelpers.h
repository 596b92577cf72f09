/*
 * Builds whole-bank pictures for data tests. BankSnapshot::of reads every sample and ornament
 * name, loop point and step out of an InstrumentBank's tables. applyTo writes a snapshot back
 * through the bank's setters, and == or firstDifference compares two snapshots. patterned fills a
 * snapshot from a seeded juce::Random so a bank can be set from it, passed through another step
 * and snapshotted again for comparison. The remaining helpers check the line breaks of text and
 * give each test a throwaway folder whose listing can be inspected.
 */
#pragma once

#include "Bank/InstrumentBank.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>
#include <limits>

// Plain, copyable pictures of an instrument bank: tests set banks up from them and compare
// whole banks with them, so that "nothing else changed" is checked field by field.
namespace datatest
{
// The nine step fields of a sample, in document order.
enum SampleField { env, noise, val, maskT, maskN, maskE, opsVol, opsTone, opsEnv, numSampleFields };

struct SampleValues
{
    juce::String name;
    // Indexed [field][step], the field by SampleField; {} zero-fills every step, so a default
    // snapshot holds only zeros.
    std::array<std::array<int, bank::numSteps>, numSampleFields> fields {};
    int loopStart = 0, loopEnd = 0;

    bool operator== (const SampleValues& other) const
    {
        return name == other.name && fields == other.fields && loopStart == other.loopStart && loopEnd == other.loopEnd;
    }
};

struct OrnamentValues
{
    juce::String name;
    std::array<int, bank::numSteps> offsets {};
    int loopStart = 0, loopEnd = 0;

    bool operator== (const OrnamentValues& other) const
    {
        return name == other.name && offsets == other.offsets && loopStart == other.loopStart && loopEnd == other.loopEnd;
    }
};

// Turns a loop index into the unsigned subscript std::array takes, e.g. at (3) gives 3; it keeps
// the many casts below short.
inline std::size_t at (int i) { return static_cast<std::size_t> (i); }

struct BankSnapshot
{
    std::array<SampleValues, bank::numSamples> samples;
    std::array<OrnamentValues, bank::numOrnaments> ornaments;

    // Copies every slot, samples first and then ornaments; the three operation fields all come
    // from the one opsData table, picked by its third index.
    static BankSnapshot of (const InstrumentBank& source)
    {
        BankSnapshot snapshot;

        for (int s = 0; s < bank::numSamples; ++s)
        {
            auto& sample = snapshot.samples[at (s)];
            sample.name = source.sampleNames()[at (s)];
            sample.loopStart = source.tables().sampleLoopStart[at (s)];
            sample.loopEnd = source.tables().sampleLoopEnd[at (s)];

            for (int step = 0; step < bank::numSteps; ++step)
            {
                // The same two indices as size_t, reused for all nine reads of this step.
                const auto i = at (step), slot = at (s);
                sample.fields[env][i] = source.tables().envData[slot][i];
                sample.fields[noise][i] = source.tables().noiseData[slot][i];
                sample.fields[val][i] = source.tables().valData[slot][i];
                sample.fields[maskT][i] = source.tables().maskTData[slot][i];
                sample.fields[maskN][i] = source.tables().maskNData[slot][i];
                sample.fields[maskE][i] = source.tables().maskEData[slot][i];
                sample.fields[opsVol][i] = source.tables().opsData[slot][i][bank::opsVol];
                sample.fields[opsTone][i] = source.tables().opsData[slot][i][bank::opsTone];
                sample.fields[opsEnv][i] = source.tables().opsData[slot][i][bank::opsEnv];
            }
        }

        for (int o = 0; o < bank::numOrnaments; ++o)
        {
            auto& ornament = snapshot.ornaments[at (o)];
            ornament.name = source.ornamentNames()[at (o)];
            ornament.loopStart = source.tables().ornamentLoopStart[at (o)];
            ornament.loopEnd = source.tables().ornamentLoopEnd[at (o)];

            for (int step = 0; step < bank::numSteps; ++step)
                ornament.offsets[at (step)] = source.tables().ornData[at (o)][at (step)];
        }

        return snapshot;
    }

    // Writes through the bank's setters rather than its tables, so whatever a setter does to a
    // value is what a later of sees. The SampleField-to-stepField pairs below must match the table
    // reads in of, or a round trip would swap fields.
    void applyTo (InstrumentBank& target) const
    {
        for (int s = 0; s < bank::numSamples; ++s)
        {
            const auto& sample = samples[at (s)];
            const auto slot = at (s);
            // The setters take int, so the slot is cast back.
            target.setSampleName (static_cast<int> (slot), sample.name);
            target.setSampleLoopStart (static_cast<int> (slot), sample.loopStart);
            target.setSampleLoopEnd (static_cast<int> (slot), sample.loopEnd);

            for (int step = 0; step < bank::numSteps; ++step)
            {
                const auto i = at (step);
                target.setSampleStep (stepField::volume, static_cast<int> (slot), static_cast<int> (i), sample.fields[env][i]);
                target.setSampleStep (stepField::noise, static_cast<int> (slot), static_cast<int> (i), sample.fields[noise][i]);
                target.setSampleStep (stepField::toneOffset, static_cast<int> (slot), static_cast<int> (i), sample.fields[val][i]);
                target.setSampleStep (stepField::toneOn, static_cast<int> (slot), static_cast<int> (i), sample.fields[maskT][i]);
                target.setSampleStep (stepField::noiseOn, static_cast<int> (slot), static_cast<int> (i), sample.fields[maskN][i]);
                target.setSampleStep (stepField::envelopeOn, static_cast<int> (slot), static_cast<int> (i), sample.fields[maskE][i]);
                target.setSampleStep (stepField::volumeOperation, static_cast<int> (slot), static_cast<int> (i), sample.fields[opsVol][i]);
                target.setSampleStep (stepField::toneOperation, static_cast<int> (slot), static_cast<int> (i), sample.fields[opsTone][i]);
                target.setSampleStep (stepField::envelopeOperation, static_cast<int> (slot), static_cast<int> (i), sample.fields[opsEnv][i]);
            }
        }

        for (int o = 0; o < bank::numOrnaments; ++o)
        {
            const auto& ornament = ornaments[at (o)];
            target.setOrnamentName (o, ornament.name);
            target.setOrnamentLoopStart (o, ornament.loopStart);
            target.setOrnamentLoopEnd (o, ornament.loopEnd);

            for (int step = 0; step < bank::numSteps; ++step)
                target.setOrnamentStep (o, step, ornament.offsets[at (step)]);
        }
    }

    // Compares whole arrays, so one differing step anywhere makes the snapshots unequal; names
    // compare as juce::String.
    bool operator== (const BankSnapshot& other) const { return samples == other.samples && ornaments == other.ornaments; }
    bool operator!= (const BankSnapshot& other) const { return ! operator== (other); }

    // The first difference, for failure messages.
    juce::String firstDifference (const BankSnapshot& other) const
    {
        // Samples are checked before ornaments, so when both differ the answer names the sample,
        // e.g. "sample 2"; only the slot is given, not the field or step.
        for (int s = 0; s < bank::numSamples; ++s)
            if (! (samples[at (s)] == other.samples[at (s)]))
                return "sample " + juce::String (s);

        for (int o = 0; o < bank::numOrnaments; ++o)
            if (! (ornaments[at (o)] == other.ornaments[at (o)]))
                return "ornament " + juce::String (o);

        // Returned only when every slot is equal.
        return "none";
    }
};

// A bank in which every value differs from the defaults and from its neighbours, including
// values far outside the editor's ranges, so that a round trip that drops, swaps or clamps
// any field shows.
inline BankSnapshot patterned (int seed)
{
    BankSnapshot snapshot;
    // Equal seeds give the same sequence and so equal snapshots; adding or reordering a draw
    // changes every later value.
    juce::Random random (seed);

    for (int s = 0; s < bank::numSamples; ++s)
    {
        auto& sample = snapshot.samples[at (s)];
        // The name mixes multi-byte UTF-8, double quotes and angle brackets with the slot and
        // seed, so encoding and escaping are exercised and each name is distinct.
        sample.name = "S" + juce::String (s) + juce::String (juce::CharPointer_UTF8 (" \xc3\xa9 \xf0\x9f\x8e\xb9 \"q\" <")) + juce::String (seed) + ">";
        // nextInt (200) yields 0..199, so loop points span -100..99: a draw of 0 gives -100 and
        // 199 gives 99.
        sample.loopStart = random.nextInt (200) - 100;
        sample.loopEnd = random.nextInt (200) - 100;

        for (auto& field : sample.fields)
            for (auto& value : field)
                value = random.nextInt();
    }

    // Set after the random fill so both int extremes are present whatever the seed.
    snapshot.samples[0].fields[env][0] = std::numeric_limits<int>::min();
    snapshot.samples[0].fields[env][1] = std::numeric_limits<int>::max();

    for (int o = 0; o < bank::numOrnaments; ++o)
    {
        auto& ornament = snapshot.ornaments[at (o)];
        // The embedded newline checks that a name with a line break survives.
        ornament.name = "O" + juce::String (o) + juce::String (juce::CharPointer_UTF8 (" \xf0\x9f\x8e\xb5\n")) + juce::String (seed);
        ornament.loopStart = random.nextInt (200) - 100;
        ornament.loopEnd = random.nextInt (200) - 100;

        for (auto& value : ornament.offsets)
            value = random.nextInt();
    }

    return snapshot;
}

// True when the text has line breaks and every one of them is CR LF.
inline bool hasOnlyCrLfLineBreaks (const juce::String& text)
{
    // Scanned as UTF-8 bytes; CR and LF are single bytes there, so no byte of a multi-byte
    // character can be taken for them.
    const auto utf8 = std::string (text.toRawUTF8());
    bool any = false;

    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] == '\r')
        {
            // A CR at the end or before anything but LF fails: "a\rb" gives false.
            if (i + 1 >= utf8.size() || utf8[i + 1] != '\n')
                return false;

            any = true;
            // Skips the LF of the pair so it is not taken for a lone LF.
            ++i;
        }
        else if (utf8[i] == '\n')
        {
            // A lone LF fails anywhere, e.g. "a\r\nb\nc" gives false.
            return false;
        }
    }

    // Text without breaks gives false, e.g. "" or "abc"; "a\r\nb" gives true.
    return any;
}

// A folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("BrindleDataTests", {}))
    {
        folder.createDirectory();
    }

    // Removes the folder and everything in it when the object goes.
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};
// Every entry of the folder, hidden ones included, sorted: a temporary left behind shows here.
inline juce::StringArray entriesOf (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());
    // Passing false keeps the sort case-sensitive, so two listings of the same entries compare in
    // the same order.
    names.sort (false);
    return names;
}
} // namespace datatest
