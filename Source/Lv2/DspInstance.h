#pragma once

#include "HostTime.h"
#include "MessageThread.h"
#include "PortLayout.h"
#include "Processor/BrindleAudioProcessor.h"

#include <lv2/atom/forge.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace lv2Wrapper
{
// One instance of the plug-in in an LV2 host: the processor, fed from the ports.
//
// Control ports: each block compares every port with the value it held at the last block; only a
// port that changed is applied, so a value the processor changed itself (its window, a restored
// state) stands until the host moves that port. The audio thread writes a changed value into the
// parameter and the raw value the processor reads (atomics only); while a window is open, the
// message thread then tells the parameter's listeners (the window's controls) and brings the
// parameter tree up to date; a save brings the tree up to date first in any case.
class DspInstance final : private juce::AudioProcessorListener, private juce::Timer
{
public:
    DspInstance (double sampleRate, int maximumBlockLength, const LV2_URID_Map& map);
    ~DspInstance() override;

    void connect (std::uint32_t port, void* data) noexcept;
    void activate();
    void run (std::uint32_t numFrames) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    BrindleAudioProcessor& getProcessor() noexcept { return *processor; }

    // The value the host last put on a parameter's port, as this instance read it in a block (the
    // default before the first), or as the window took it (takePortValue).
    float lastPortValue (Param parameter) const noexcept;

    // The window learnt from the host that a port holds `portValue` and gave it to the processor:
    // from the next block on, the port holding that value is no change.
    void takePortValue (Param parameter, float portValue) noexcept;

    // While a window is open, the parameters' listeners (its controls) are told of port changes
    // the audio thread applied, 30 times a second.
    void setWindowOpen (bool open);

    // The window holds a parameter in a gesture: until it lets go, port values that lag behind
    // its own writes are not applied.
    void setWindowGesture (Param parameter, bool held) noexcept;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void timerCallback() override;

    void applyChangedPorts() noexcept;
    void writeNotices() noexcept;

    // Brings the parameter tree (and, with `notify`, the parameters' listeners) up to the values
    // the audio thread applied. Called with catchUpMutex held.
    void catchUp (bool notify);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<MessageThread> messageThread;
    std::unique_ptr<BrindleAudioProcessor> processor;

    LV2_URID_Map map;
    HostTime hostTime { map };
    LV2_URID midiEvent, atomSequence, atomString, atomInt, stateChanged, stateKey, programKey;
    LV2_Atom_Forge forge {};

    std::array<const float*, numParameters> parameterPorts {};
    const LV2_Atom_Sequence* eventPort = nullptr;
    LV2_Atom_Sequence* noticePort = nullptr;
    std::array<float*, lv2Ports::numAudioOutputs> audioPorts {};

    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<std::atomic<float>*, numParameters> rawValues {};
    std::array<float, numParameters> portValuesSeen {};
    std::array<std::atomic<float>, numParameters> portValuesShared {};
    std::array<std::atomic<float>, numParameters> portValuesTaken {}; // NaN: none
    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread exchanges these");
    std::atomic<bool> anyTaken { false };
    std::array<std::atomic<bool>, numParameters> windowGestures {};
    std::array<std::atomic<bool>, numParameters> treeBehind {}, listenersBehind {};
    std::atomic<bool> anyBehind { false };
    std::atomic<bool> stateChangedPending { false };
    std::mutex catchUpMutex;

    juce::MidiBuffer midi;
    int maximumBlock;

    JUCE_DECLARE_NON_COPYABLE (DspInstance)
};
} // namespace lv2Wrapper
