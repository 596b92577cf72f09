#pragma once

#include "Bank/InstrumentBank.h"

#include <juce_core/juce_core.h>

// The factory banks compiled into the plug-in: bank documents (.brall) made by
// scripts/factory-banks.py into Resources/Factory/, one per bank, named after their files
// ("drums" for drums.brall). They are read with the same readers as a file the musician
// loads, so a bank the readers refuse shows in the tests, not in the musician's hands.
//
// The loads change the bank's tables and names only, exactly as the document readers do; a
// plug-in's bank is loaded through BankLoads, which makes each load one step of the history
// and tells the host. Message thread, like every other writer of the bank.
namespace factoryBanks
{
// The factory banks' names, sorted.
juce::StringArray names();

// The bank's document text as it was compiled in; empty for a name that is not a factory bank.
juce::String document (const juce::String& name);

// Replaces samples 0..15 and ornaments 1..16 (names included) with the factory bank's, as
// Load All does; ornament 0 and the current slots stay. False, with nothing changed, for an
// unknown name.
bool load (InstrumentBank& bank, const juce::String& name);

// The names of the bank's 16 samples (element i is sample slot i) and of its 16 ornaments
// (element i is ornament slot i + 1); empty for an unknown name.
juce::StringArray sampleNames (const juce::String& name);
juce::StringArray ornamentNames (const juce::String& name);

// Copies one sample of a factory bank (slot 0..15 there) into `targetSlot` (0..15), with its
// name, steps and loop; or one ornament (slot 1..16 there) into `targetSlot` (0..16, slot 0
// included, as a loaded ornament file may go there). False, with nothing changed, for an
// unknown bank or a slot out of range.
bool loadSample (InstrumentBank& bank, const juce::String& name, int factorySlot, int targetSlot);
bool loadOrnament (InstrumentBank& bank, const juce::String& name, int factorySlot, int targetSlot);
} // namespace factoryBanks
