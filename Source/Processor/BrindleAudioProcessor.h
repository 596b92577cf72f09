#pragma once

#include "Bank/EditHistory.h"
#include "Bank/InstrumentBank.h"
#include "Documents/PluginState.h"
#include "Engine/EngineParameters.h"
#include "Engine/InstrumentSequencer.h"
#include "Engine/NoteInput.h"
#include "Engine/ParameterSnapshot.h"
#include "Import/BankLoads.h"
#include "SelectionFollower.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

// The plug-in's audio processor: one monophonic chip channel played from MIDI, shaped by the
// instrument bank. Owns the parameters, the bank, the note state and the sound engine.
class BrindleAudioProcessor : public juce::AudioProcessor
{
public:
    BrindleAudioProcessor();
    ~BrindleAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Stamps trackerDataVersion into the parameter tree and tells the host that the state
    // outside the parameters changed. Message thread only.
    void markTrackerDataChanged();

    InstrumentBank& getBank() noexcept                     { return bank; }
    const InstrumentBank& getBank() const noexcept         { return bank; }
    BankLoads& getBankLoads() noexcept                     { return bankLoads; }
    EditHistory& getEditHistory() noexcept                 { return editHistory; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    const NoteInput& getNoteInput() const noexcept         { return noteInput; }
    const InstrumentSequencer& getSequencer() const noexcept { return sequencer; }
    double getCurrentSampleRate() const noexcept           { return sampleRateHz; }

    // Size of the editor the last time it was laid out, or as the last restored state had it;
    // the next editor opens at this width, and the state carries it. Written by the editor on
    // the message thread and by a restore on whichever thread the host restores from.
    std::atomic<int> editorWidth { pluginState::WindowSize {}.width };
    std::atomic<int> editorHeight { pluginState::WindowSize {}.height };

    // Advances with every restored state, so that an open editor takes the size it brought.
    std::atomic<std::uint32_t> editorSizeRestores { 0 };

    // The folders the window's file dialogs last used for samples, ornaments and banks, so
    // that closing the window does not forget them.
    std::array<juce::File, 3> fileDialogFolders;

    // Play position of the sample for the editor: -1 when no note sounds.
    std::atomic<int> currentSampleStep { -1 };

private:
    // What the events stamped at one position asked for.
    struct EventsAtPosition
    {
        bool trigger = false;     // a note-on: the instrument starts at this sample
        bool soundOff = false;    // All Sound Off: the output stops at this sample
    };

    // The host's tempo for this block, 0 when it gives none.
    double hostTempo() const noexcept;

    // Handles the events stamped at `position`; returns the position of the next one.
    int handleMidiAt (juce::MidiBufferIterator& event, const juce::MidiBufferIterator& end, int position,
                      EventsAtPosition& asked) noexcept;
    static constexpr int noMoreEvents = std::numeric_limits<int>::max();

    InstrumentBank bank;

    // The window's edits of the bank, kept here so that they outlive the window.
    EditHistory editHistory { bank };

    // The cached raw-value pointer of every parameter, and their values for this sample.
    ParameterSnapshot parameterSnapshot;

    juce::AudioProcessorValueTreeState parameters;

    double sampleRateHz = 44100.0;
    InstrumentSequencer sequencer { bank.tables(), currentSampleStep };
    NoteInput noteInput { currentSampleStep };

    // Every load of a file or a factory instrument into the bank: one history step each.
    BankLoads bankLoads { bank, editHistory };

    // The bank's selection, kept on the Active Sample and Active Ornament parameters.
    SelectionFollower selection;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindleAudioProcessor)
};
