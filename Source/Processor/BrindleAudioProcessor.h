#pragma once

#include "Bank/EditHistory.h"
#include "Bank/InstrumentBank.h"
#include "Engine/EngineParameters.h"
#include "Engine/InstrumentSequencer.h"
#include "Engine/NoteInput.h"
#include "Engine/ParameterSnapshot.h"
#include "Import/BankLoads.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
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

    // One output value; see InstrumentSequencer::renderSample.
    float renderSample (double frequency, double gate, bool trigger, int sampleIndex, int ornamentIndex) noexcept;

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

    // Size of the editor the last time it was laid out; the next editor opens at this width.
    int editorWidth = 850;
    int editorHeight = 334;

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
    InstrumentSequencer sequencer { bank, currentSampleStep };
    NoteInput noteInput { currentSampleStep };

    // Every load of a file or a factory instrument into the bank: one history step each.
    BankLoads bankLoads { bank, editHistory };

    // Under LV2 the end of every gesture that changed a value also sends the state-changed
    // notification that bank edits send: once per gesture, not per value. It was needed while the
    // LV2 build was the framework's export, whose patch messages Ardour 7 never applied to its
    // controls; the LV2 wrapper's control ports now carry every move to the host, so it is
    // redundant there (and harmless). Other formats report parameter changes themselves.
    class GestureEndNotices final : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit GestureEndNotices (BrindleAudioProcessor& processorToWatch);
        ~GestureEndNotices() override;

    private:
        // Any thread (host automation arrives on the audio thread): only an atomic flag is set.
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

        BrindleAudioProcessor& processor;
        std::atomic<int> openGestures { 0 };
        std::atomic<bool> changedInGesture { false };
    };

    std::unique_ptr<GestureEndNotices> gestureEndNotices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindleAudioProcessor)
};
