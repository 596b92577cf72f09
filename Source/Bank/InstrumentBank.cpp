#include "InstrumentBank.h"

InstrumentBank::InstrumentBank (std::function<void()> onDataChanged)
    : dataChanged (std::move (onDataChanged))
{
    for (int slot = 0; slot < bank::numSamples; ++slot)
    {
        resetSampleSteps (slot);
        sampleNames[static_cast<std::size_t> (slot)] = defaultSampleName (slot);
        sampleLoopStart[static_cast<std::size_t> (slot)] = 0;
        sampleLoopEnd[static_cast<std::size_t> (slot)] = 0;
    }

    for (int slot = 0; slot < bank::numOrnaments; ++slot)
    {
        clearOrnamentSteps (slot);
        ornamentNames[static_cast<std::size_t> (slot)] = defaultOrnamentName (slot);
        ornamentLoopStart[static_cast<std::size_t> (slot)] = 0;
        ornamentLoopEnd[static_cast<std::size_t> (slot)] = 0;
    }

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
