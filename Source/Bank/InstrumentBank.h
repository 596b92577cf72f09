#pragma once

#include "Engine/BankTables.h"
#include "Engine/SampleFields.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

// The instruments of one plug-in instance: 16 samples and 17 ornament slots (slot 0 means
// no ornament), with their names. The tables are shared with the audio thread, which reads
// them through tables(); every write goes through an operation here, on the message thread.
// Operations bound the slot and the step they are given to the tables, as the readers do.
class InstrumentBank
{
public:
    // `onDataChanged` is what markTrackerDataChanged runs: the owner stamps its state and
    // tells the host.
    explicit InstrumentBank (std::function<void()> onDataChanged = {});

    // What the sequencer plays and the window shows.
    const BankTables& tables() const noexcept                                   { return cells; }
    const std::array<juce::String, bank::numSamples>& sampleNames() const noexcept     { return samples; }
    const std::array<juce::String, bank::numOrnaments>& ornamentNames() const noexcept { return ornaments; }

    static juce::String defaultSampleName (int slot);
    static juce::String defaultOrnamentName (int slot);

    // Single values, stored as given (readers bound what they index with). None of these marks
    // a change: the edit that makes them ends with markTrackerDataChanged, once.
    void setSampleStep (const SampleField& field, int slot, int step, int value) noexcept;
    void setOrnamentStep (int slot, int step, int value) noexcept;
    void setSampleLoopStart (int slot, int step) noexcept;
    void setSampleLoopEnd (int slot, int step) noexcept;
    void setOrnamentLoopStart (int slot, int step) noexcept;
    void setOrnamentLoopEnd (int slot, int step) noexcept;
    void setSampleName (int slot, const juce::String& name);
    void setOrnamentName (int slot, const juce::String& name);

    // Every step of one sample, field by field: `valueOf` gives each field's value at a step.
    void setSampleSteps (int slot, const std::function<int (const SampleField&, int step)>& valueOf);

    // An entry by its index in a BankImage (the history writes back what it recorded).
    void setImageValue (int index, int value) noexcept;
    void setImageName (int index, const juce::String& name);

    // The sample and ornament the window shows and edits, as the Active Sample and Active
    // Ornament parameters choose them: the processor, which owns the parameters, is the one
    // caller of these two. Any thread; the values are kept as given.
    void selectSample (int sample) noexcept      { currentSample.store (sample, std::memory_order_relaxed); }
    void selectOrnament (int ornament) noexcept  { currentOrnament.store (ornament, std::memory_order_relaxed); }
    int selectedSample() const noexcept     { return currentSample.load (std::memory_order_relaxed); }
    int selectedOrnament() const noexcept   { return currentOrnament.load (std::memory_order_relaxed); }

    // The selection as slot numbers, bounded to the tables.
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

    BankTables cells;
    std::array<juce::String, bank::numSamples> samples;
    std::array<juce::String, bank::numOrnaments> ornaments;
    std::atomic<int> currentSample { 0 };    // 0..15 when the parameter chose it
    std::atomic<int> currentOrnament { 0 };  // 0..16, 0 = no ornament

    std::function<void()> dataChanged;
    std::atomic<std::uint32_t> changes { 0 };
};
