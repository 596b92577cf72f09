#pragma once

#include "Engine/BankTables.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

// The instruments of one plug-in instance: 16 samples and 17 ornament slots (slot 0 means
// no ornament), with their names. The tables are shared with the audio thread; the names
// and every operation here belong to the message thread.
class InstrumentBank : public BankTables
{
public:
    // `onDataChanged` is what markTrackerDataChanged runs: the owner stamps its state and
    // tells the host.
    explicit InstrumentBank (std::function<void()> onDataChanged = {});

    std::array<juce::String, bank::numSamples> sampleNames;
    std::array<juce::String, bank::numOrnaments> ornamentNames;

    static juce::String defaultSampleName (int slot);
    static juce::String defaultOrnamentName (int slot);

    // Slot numbers as the editor uses them, bounded to the tables.
    int currentSampleSlot() const noexcept;
    int currentOrnamentSlot() const noexcept;

    // A slot as a new bank has it: a reset's steps, the default name, the loop on step 0. No
    // change is marked: the caller's bulk change ends with markTrackerDataChanged.
    void resetSampleSlot (int slot);
    void resetOrnamentSlot (int slot);

    // Resets keep names and loop points and end with markTrackerDataChanged.
    void resetSample();
    void resetAllSamples();
    void resetOrnament();       // no data change while ornament 0 is current
    void resetAllOrnaments();   // ornament 0 is never touched

    // Ends every bulk change of the bank made here (resets, paste, file load): counts the
    // change and runs the owner's callback, which stamps the state and tells the host.
    void markTrackerDataChanged();

    // Counts a bulk change that the host must not hear of (a state the host handed over).
    // Any thread.
    void countChange() noexcept { changes.fetch_add (1, std::memory_order_relaxed); }

    // Advances with every bulk change; the window polls it to repaint what shows the bank.
    std::uint32_t changeCount() const noexcept { return changes.load (std::memory_order_relaxed); }

private:
    void clearOrnamentSteps (int slot) noexcept;

    std::function<void()> dataChanged;
    std::atomic<std::uint32_t> changes { 0 };
};
