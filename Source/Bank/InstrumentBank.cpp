/*
 * Holds the sample and ornament tables and their names, with setters that bound the slot and step
 * they write to. Single-cell setters, setSampleSteps and the image writers change data without
 * notice. resetSample, resetAllSamples, resetOrnament and resetAllOrnaments end with
 * markTrackerDataChanged, which counts a change and then calls the callback given at construction.
 * setImageValue and setImageName write one entry back into the bank, in BankImage's flat order,
 * for the edit history.
 */
#include "InstrumentBank.h"

#include "BankImage.h"

namespace
{
// Out-of-range slots and steps go through bank::clampIndex instead of being rejected, so a bad
// index still writes into a slot within the tables.
std::size_t sampleIndex (int slot) noexcept   { return static_cast<std::size_t> (bank::clampIndex (slot, bank::numSamples)); }
std::size_t ornamentIndex (int slot) noexcept { return static_cast<std::size_t> (bank::clampIndex (slot, bank::numOrnaments)); }
std::size_t stepIndex (int step) noexcept     { return static_cast<std::size_t> (bank::clampIndex (step, bank::numSteps)); }
} // namespace

InstrumentBank::InstrumentBank (std::function<void()> onDataChanged)
    : dataChanged (std::move (onDataChanged))
{
    // Every slot starts from its reset state, with its default name and zero loop points.
    for (int slot = 0; slot < bank::numSamples; ++slot)
        resetSampleSlot (slot);

    for (int slot = 0; slot < bank::numOrnaments; ++slot)
        resetOrnamentSlot (slot);
}

juce::String InstrumentBank::defaultSampleName (int slot)
{
    return "Sample #" + juce::String (slot + 1);
}

juce::String InstrumentBank::defaultOrnamentName (int slot)
{
    // Ornament slot 0 is named DISABLED, and the others are numbered from their slot, so ornament
    // slot 3 is Ornament #3, while sample slot 3 is Sample #4.
    return slot == 0 ? juce::String ("DISABLED") : "Ornament #" + juce::String (slot);
}

void InstrumentBank::setSampleStep (const SampleField& field, int slot, int step, int value) noexcept
{
    field.at (cells, sampleIndex (slot), stepIndex (step)) = value;
}

void InstrumentBank::setOrnamentStep (int slot, int step, int value) noexcept
{
    cells.ornData[ornamentIndex (slot)][stepIndex (step)] = value;
}

void InstrumentBank::setSampleLoopStart (int slot, int step) noexcept   { cells.sampleLoopStart[sampleIndex (slot)] = step; }
void InstrumentBank::setSampleLoopEnd (int slot, int step) noexcept     { cells.sampleLoopEnd[sampleIndex (slot)] = step; }
void InstrumentBank::setOrnamentLoopStart (int slot, int step) noexcept { cells.ornamentLoopStart[ornamentIndex (slot)] = step; }
void InstrumentBank::setOrnamentLoopEnd (int slot, int step) noexcept   { cells.ornamentLoopEnd[ornamentIndex (slot)] = step; }

void InstrumentBank::setSampleName (int slot, const juce::String& name)   { samples[sampleIndex (slot)] = name; }
void InstrumentBank::setOrnamentName (int slot, const juce::String& name) { ornaments[ornamentIndex (slot)] = name; }

// Calls valueOf once for each field and step of the slot, field by field, overwriting all of the
// sample's step values. The loop points and name stay as they were.
void InstrumentBank::setSampleSteps (int slot, const std::function<int (const SampleField&, int)>& valueOf)
{
    const auto s = sampleIndex (slot);

    for (const auto& field : sampleFields)
        for (int step = 0; step < bank::numSteps; ++step)
            field.at (cells, s, static_cast<std::size_t> (step)) = valueOf (field, step);
}

void InstrumentBank::setImageValue (int index, int value) noexcept
{
    // The cell is this bank's own: only the lookup is shared with the image's const reads.
    const_cast<SharedValue&> (BankImage::valueIn (cells, index)) = value;
}

void InstrumentBank::setImageName (int index, const juce::String& name)
{
    // Names follow the image order, samples first and then ornaments, so index numSamples is
    // ornament 0.
    const auto i = bank::clampIndex (index, BankImage::numNames);

    if (i < bank::numSamples)
        setSampleName (i, name);
    else
        setOrnamentName (i - bank::numSamples, name);
}

void InstrumentBank::resetSampleSlot (int slot)
{
    cells.resetSampleSteps (slot);
    // The name is built from the clamped slot, so it matches the slot that setSampleName writes.
    setSampleName (slot, defaultSampleName (static_cast<int> (sampleIndex (slot))));
    setSampleLoopStart (slot, 0);
    setSampleLoopEnd (slot, 0);
}

void InstrumentBank::resetOrnamentSlot (int slot)
{
    clearOrnamentSteps (slot);
    setOrnamentName (slot, defaultOrnamentName (static_cast<int> (ornamentIndex (slot))));
    setOrnamentLoopStart (slot, 0);
    setOrnamentLoopEnd (slot, 0);
}

int InstrumentBank::currentSampleSlot() const noexcept
{
    return bank::clampIndex (selectedSample(), bank::numSamples);
}

int InstrumentBank::currentOrnamentSlot() const noexcept
{
    return bank::clampIndex (selectedOrnament(), bank::numOrnaments);
}

void InstrumentBank::clearOrnamentSteps (int slot) noexcept
{
    for (auto& offset : cells.ornData[ornamentIndex (slot)])
        offset = 0;
}

// Resets only the step values; unlike resetSampleSlot, this leaves the slot's name and loop points
// as they were.
void InstrumentBank::resetSample()
{
    cells.resetSampleSteps (currentSampleSlot());
    markTrackerDataChanged();
}

void InstrumentBank::resetAllSamples()
{
    for (int slot = 0; slot < bank::numSamples; ++slot)
        cells.resetSampleSteps (slot);

    markTrackerDataChanged();
}

void InstrumentBank::resetOrnament()
{
    // Ornament 0 is never cleared, and an out-of-range selection clears nothing, yet the change is
    // still marked.
    if (const auto slot = selectedOrnament(); slot > 0 && slot < bank::numOrnaments)
        clearOrnamentSteps (slot);

    markTrackerDataChanged();
}

void InstrumentBank::resetAllOrnaments()
{
    // Starts at 1, so ornament 0 keeps its steps.
    for (int slot = 1; slot < bank::numOrnaments; ++slot)
        clearOrnamentSteps (slot);

    markTrackerDataChanged();
}

void InstrumentBank::markTrackerDataChanged()
{
    // The count moves before the callback runs. The callback may be empty, so it is only called
    // when it is set.
    countChange();

    if (dataChanged)
        dataChanged();
}
