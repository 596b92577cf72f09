#include "BrindleAudioProcessor.h"

#include "Data/PluginState.h"
#include "Parameters.h"
#include "Editor/BrindleAudioProcessorEditor.h"

#include <cmath>

namespace
{
double load (const std::atomic<float>* value, double fallback) noexcept
{
    return value != nullptr ? static_cast<double> (value->load (std::memory_order_relaxed)) : fallback;
}

int truncateIndex (double value) noexcept
{
    return std::isfinite (value) ? static_cast<int> (juce::jlimit (-1.0e9, 1.0e9, value)) : 0;
}
} // namespace

BrindleAudioProcessor::BrindleAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      bank ([this] { markTrackerDataChanged(); }),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    raw.perfectTune = parameters.getRawParameterValue (paramId::perfectTune);
    raw.patternNoise = parameters.getRawParameterValue (paramId::patternNoise);
    raw.envShape = parameters.getRawParameterValue (paramId::envShape);
    raw.ratioIdx = parameters.getRawParameterValue (paramId::ratioIdx);
    raw.noteVol = parameters.getRawParameterValue (paramId::noteVol);
    raw.cmdType = parameters.getRawParameterValue (paramId::cmdType);
    raw.cmdSpeed = parameters.getRawParameterValue (paramId::cmdSpeed);
    raw.cmdSteps = parameters.getRawParameterValue (paramId::cmdSteps);
    raw.gateOn = parameters.getRawParameterValue (paramId::gateOn);
    raw.gateOff = parameters.getRawParameterValue (paramId::gateOff);
    raw.smpStartStep = parameters.getRawParameterValue (paramId::smpStartStep);
    raw.ornStartStep = parameters.getRawParameterValue (paramId::ornStartStep);
    raw.envMode = parameters.getRawParameterValue (paramId::envMode);
    raw.manualEnvVal = parameters.getRawParameterValue (paramId::manualEnvVal);
    raw.sample = parameters.getRawParameterValue (paramId::sample);
    raw.ornament = parameters.getRawParameterValue (paramId::ornament);
}

BrindleAudioProcessor::~BrindleAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrindleAudioProcessor::createParameterLayout()
{
    return createBrindleParameterLayout();
}

const juce::String BrindleAudioProcessor::getName() const { return "Brindle"; }

void BrindleAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A host that announces no usable rate keeps the last one: the generators divide by it.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        sampleRateHz = sampleRate;

    sequencer.reset();
    noteInput.reset();
    currentSampleStep.store (-1);
}

void BrindleAudioProcessor::releaseResources() {}

double BrindleAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrindleAudioProcessor::acceptsMidi() const { return true; }
bool BrindleAudioProcessor::producesMidi() const { return false; }
bool BrindleAudioProcessor::isMidiEffect() const { return false; }
bool BrindleAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* BrindleAudioProcessor::createEditor()
{
    return new BrindleAudioProcessorEditor (*this);
}

int BrindleAudioProcessor::getNumPrograms() { return 1; }
int BrindleAudioProcessor::getCurrentProgram() { return 0; }
void BrindleAudioProcessor::setCurrentProgram (int) {}
const juce::String BrindleAudioProcessor::getProgramName (int) { return {}; }
void BrindleAudioProcessor::changeProgramName (int, const juce::String&) {}

EngineParameters BrindleAudioProcessor::readParameters() const noexcept
{
    EngineParameters p;
    p.sample = load (raw.sample, p.sample);
    p.ornament = load (raw.ornament, p.ornament);
    p.perfectTune = load (raw.perfectTune, p.perfectTune);
    p.envShape = load (raw.envShape, p.envShape);
    p.envMode = load (raw.envMode, p.envMode);
    p.manualEnvVal = load (raw.manualEnvVal, p.manualEnvVal);
    p.ratioIdx = load (raw.ratioIdx, p.ratioIdx);
    p.cmdType = load (raw.cmdType, p.cmdType);
    p.cmdSpeed = load (raw.cmdSpeed, p.cmdSpeed);
    p.cmdSteps = load (raw.cmdSteps, p.cmdSteps);
    p.gateOn = load (raw.gateOn, p.gateOn);
    p.gateOff = load (raw.gateOff, p.gateOff);
    p.smpStartStep = load (raw.smpStartStep, p.smpStartStep);
    p.ornStartStep = load (raw.ornStartStep, p.ornStartStep);
    p.patternNoise = load (raw.patternNoise, p.patternNoise);
    p.noteVol = load (raw.noteVol, p.noteVol);
    return p;
}

float BrindleAudioProcessor::renderSample (double frequency, double gate, bool trigger, int sampleIndex,
                                           int ornamentIndex) noexcept
{
    return sequencer.renderSample (readParameters(), frequency, gate, trigger, sampleIndex, ornamentIndex,
                                   sampleRateHz);
}

void BrindleAudioProcessor::handleMidiAt (juce::MidiBufferIterator& event, const juce::MidiBufferIterator& end,
                                          int position, bool& trigger) noexcept
{
    for (; event != end && (*event).samplePosition == position; ++event)
    {
        const auto metadata = *event;
        trigger = noteInput.handleMessage (metadata.data, metadata.numBytes) || trigger;
    }
}

void BrindleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples <= 0)
        return;

    buffer.clear();

    float* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // The buffer is sorted by position: events stamped before the block are never handled,
    // and those at or beyond its end are never reached.
    auto event = midiMessages.cbegin();
    const auto end = midiMessages.cend();
    while (event != end && (*event).samplePosition < 0)
        ++event;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = load (raw.sample, 1.0);
        const auto sampleIndex = juce::jlimit (0, 15, truncateIndex (sample) - 1);
        const auto ornamentIndex = truncateIndex (load (raw.ornament, 0.0));

        bool trigger = false;
        handleMidiAt (event, end, i, trigger);

        const auto value = renderSample (noteInput.frequency(), noteInput.gate(), trigger, sampleIndex, ornamentIndex);

        if (left != nullptr)  left[i] = value;
        if (right != nullptr) right[i] = value;
    }
}

void BrindleAudioProcessor::markTrackerDataChanged()
{
    parameters.state.setProperty ("trackerDataVersion",
                                  static_cast<juce::int64> (juce::Time::getMillisecondCounter()), nullptr);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void BrindleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    pluginState::write (*this, destData);
}

void BrindleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    pluginState::restore (*this, data, sizeInBytes);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrindleAudioProcessor();
}
