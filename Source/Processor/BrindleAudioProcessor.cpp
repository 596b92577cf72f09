#include "BrindleAudioProcessor.h"

#include "Documents/PluginState.h"
#include "Parameters.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const auto& sampleParameter = rowOf (Param::sample);
static_assert (sampleParameter.maximum - sampleParameter.minimum + 1 == bank::numSamples,
               "every sample number selects a slot of the bank");
} // namespace

BrindleAudioProcessor::BrindleAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      bank ([this] { markTrackerDataChanged(); }),
      parameters (*this, nullptr, pluginState::parametersTag, createBrindleParameterLayout()),
      selection (*parameters.getParameter (idOf (Param::sample)), *parameters.getParameter (idOf (Param::ornament)), bank)
{
    std::array<const std::atomic<float>*, numParameters> sources {};
    for (const auto& row : parameterTable)
        sources[static_cast<std::size_t> (row.index)] = parameters.getRawParameterValue (row.id);
    parameterSnapshot.bind (sources);
}

BrindleAudioProcessor::~BrindleAudioProcessor() = default;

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

int BrindleAudioProcessor::getNumPrograms() { return 1; }
int BrindleAudioProcessor::getCurrentProgram() { return 0; }
void BrindleAudioProcessor::setCurrentProgram (int) {}
// Hosts list the single program by this name (a nameless entry fails VST3 validation).
const juce::String BrindleAudioProcessor::getProgramName (int) { return "Default"; }
void BrindleAudioProcessor::changeProgramName (int, const juce::String&) {}

int BrindleAudioProcessor::handleMidiAt (juce::MidiBufferIterator& event, const juce::MidiBufferIterator& end,
                                         int position, EventsAtPosition& asked) noexcept
{
    for (; event != end; ++event)
    {
        const auto metadata = *event;
        if (metadata.samplePosition != position)
            return metadata.samplePosition;

        switch (noteInput.handleMessage (metadata.data, metadata.numBytes))
        {
            case NoteInput::Effect::noteOn:
                asked.trigger = true;
                break;
            case NoteInput::Effect::soundOff:
                // A note struck before it at this sample is cut with the rest.
                asked = { false, true };
                break;
            case NoteInput::Effect::none:
                break;
        }
    }
    return noMoreEvents;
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
    auto nextEventAt = event != end ? (*event).samplePosition : noMoreEvents;

    int sampleIndex = 0, ornamentIndex = 0;
    const auto blockTempo = hostTempo();

    // The chip's generators, held in this loop while the registers stay the same; the output
    // switch chooses between the sampled and the band-limited output of each sample.
    auto run = sequencer.beginRun();

    for (int i = 0; i < numSamples; ++i)
    {
        // Every parameter is read afresh for every output sample.
        const auto parametersChanged = parameterSnapshot.refresh();
        const auto& values = parameterSnapshot.values();
        if (parametersChanged || i == 0)
        {
            // Sample numbers count from 1; the bank's slots from 0.
            sampleIndex = juce::jlimit (sampleParameter.minimum, sampleParameter.maximum,
                                        truncateToInt (values[Param::sample])) - sampleParameter.minimum;
            ornamentIndex = truncateToInt (values[Param::ornament]);
        }

        EventsAtPosition asked;
        if (i == nextEventAt)
        {
            // A key struck with chords on joins the keys held instead of starting a note.
            noteInput.setChords (chordOrderFrom (values[Param::chordMode]) != ChordOrder::off);
            nextEventAt = handleMidiAt (event, end, i, asked);
            if (asked.soundOff)
            {
                // Nothing plays on: the chip, the sequencer and the band-limited output's
                // pending steps start again from rest, as after prepareToPlay.
                sequencer.endRun (run);
                sequencer.reset();
                run = sequencer.beginRun();
            }
        }
        const auto trigger = asked.trigger;

        const SequencerInput input { values,         ! parametersChanged,    noteInput.frequency(),
                                     noteInput.gate(), trigger,            sampleIndex,
                                     ornamentIndex,  sampleRateHz,         noteInput.pitchBend(),
                                     noteInput.velocity(), &noteInput.heldKeys(), noteInput.modulation(),
                                     values[Param::tickRate] == 1.0 ? blockTempo : 0.0 };

        float value;
        if (sequencer.continuesRun (input))
        {
            value = sequencer.nextInRun (run, input.gate);
        }
        else
        {
            sequencer.endRun (run);
            // A copy for the call out of line: `input` itself never leaves this loop, so it
            // stays in registers on the per-sample path.
            const auto registerPassInput = input;
            value = sequencer.renderWithNewRegisters (registerPassInput);
            run = sequencer.beginRun();
        }

        if (left != nullptr)  left[i] = value;
        if (right != nullptr) right[i] = value;
    }

    sequencer.endRun (run);
}

double BrindleAudioProcessor::hostTempo() const noexcept
{
    // The tempo the host's play position gives for this block: a VST3 host's process context,
    // the LV2 wrapper's time position, a renderer's tempo map. None (the standalone, a host
    // without one) leaves the tick at 50 Hz even with Tick Rate at Host Tempo.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;

    return 0.0;
}

void BrindleAudioProcessor::markTrackerDataChanged()
{
    parameters.state.setProperty ("trackerDataVersion",
                                  static_cast<juce::int64> (juce::Time::getMillisecondCounter()), nullptr);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void BrindleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    pluginState::write (parameters, bank, { editorWidth.load(), editorHeight.load() }, destData);
}

void BrindleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    pluginState::WindowSize window;

    if (! pluginState::restore (parameters, bank, window, data, sizeInBytes))
        return;

    // The host replaced the instrument: the steps before it no longer apply.
    editHistory.requestClear();

    editorWidth.store (window.width);
    editorHeight.store (window.height);
    editorSizeRestores.fetch_add (1);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrindleAudioProcessor();
}
