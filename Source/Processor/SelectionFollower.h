#pragma once

#include "Bank/InstrumentBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Keeps the bank's selection (the sample and ornament the window shows and edits) on the
// Active Sample and Active Ornament parameters, and is its one writer: the window's knobs, the
// host's automation and a restored state all move the parameters, and the selection follows.
// The parameters tell their listeners on whichever thread set them, the audio thread
// included, so following them is two relaxed stores and nothing else.
class SelectionFollower final : private juce::AudioProcessorParameter::Listener
{
public:
    SelectionFollower (juce::RangedAudioParameter& sampleParameter, juce::RangedAudioParameter& ornamentParameter,
                       InstrumentBank& bankToSelectIn);
    ~SelectionFollower() override;

private:
    void parameterValueChanged (int, float) override  { follow(); }
    void parameterGestureChanged (int, bool) override {}

    // Both values are read from the parameters themselves: the framework's own listener, which
    // updates the raw values, may be told after this one.
    void follow() noexcept;

    juce::RangedAudioParameter& sample;
    juce::RangedAudioParameter& ornament;
    InstrumentBank& bank;

    JUCE_DECLARE_NON_COPYABLE (SelectionFollower)
};
