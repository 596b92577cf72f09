#include "InstrumentBank.h"

InstrumentBank::InstrumentBank (std::function<void()> onDataChanged)
    : dataChanged (std::move (onDataChanged))
{
    for (int slot = 0; slot < bank::numSamples; ++slot)
        resetSampleSlot (slot);

    for (int slot = 0; slot < bank::numOrnaments; ++slot)
        resetOrnamentSlot (slot);

    currentSample = 0;
    currentOrnament = 0;
}

juce::String InstrumentBank::defaultSampleName (int slot)
{
    return "Sample #" + juce::String (slot + 1);
}

juce::String InstrumentBank::defaultOrnamentName (int slot)
{
    return slot == 0 ? juce::String ("DISABLED") : "Ornament #" + juce::String (slot);
}

void InstrumentBank::resetSampleSlot (int slot)
{
    const auto s = static_cast<std::size_t> (bank::clampIndex (slot, bank::numSamples));
    resetSampleSteps (slot);
    sampleNames[s] = defaultSampleName (static_cast<int> (s));
    sampleLoopStart[s] = 0;
    sampleLoopEnd[s] = 0;
}

void InstrumentBank::resetOrnamentSlot (int slot)
{
    const auto o = static_cast<std::size_t> (bank::clampIndex (slot, bank::numOrnaments));
    clearOrnamentSteps (slot);
    ornamentNames[o] = defaultOrnamentName (static_cast<int> (o));
    ornamentLoopStart[o] = 0;
    ornamentLoopEnd[o] = 0;
}

int InstrumentBank::currentSampleSlot() const noexcept
{
    return bank::clampIndex (currentSample.load(), bank::numSamples);
}

int InstrumentBank::currentOrnamentSlot() const noexcept
{
    return bank::clampIndex (currentOrnament.load(), bank::numOrnaments);
}

void InstrumentBank::clearOrnamentSteps (int slot) noexcept
{
    for (auto& offset : ornData[static_cast<std::size_t> (bank::clampIndex (slot, bank::numOrnaments))])
        offset = 0;
}

void InstrumentBank::resetSample()
{
    resetSampleSteps (currentSampleSlot());
    markTrackerDataChanged();
}

void InstrumentBank::resetAllSamples()
{
    for (int slot = 0; slot < bank::numSamples; ++slot)
        resetSampleSteps (slot);

    markTrackerDataChanged();
}

void InstrumentBank::resetOrnament()
{
    if (const auto slot = currentOrnament.load(); slot > 0 && slot < bank::numOrnaments)
        clearOrnamentSteps (slot);

    markTrackerDataChanged();
}

void InstrumentBank::resetAllOrnaments()
{
    for (int slot = 1; slot < bank::numOrnaments; ++slot)
        clearOrnamentSteps (slot);

    markTrackerDataChanged();
}

void InstrumentBank::markTrackerDataChanged()
{
    countChange();

    if (dataChanged)
        dataChanged();
}
