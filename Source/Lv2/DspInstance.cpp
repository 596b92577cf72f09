#include "DspInstance.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lv2Wrapper
{
namespace
{
// MIDI bytes one block (one piece of a longer run) may carry into the processor, reserved up
// front: the audio thread never grows the buffer, so events beyond this are dropped.
constexpr int midiBytesPerBlock = 64 * 1024;
constexpr int bytesPerMidiEvent = 8; // the buffer's own header of an event: position and size

std::unique_ptr<BrindleAudioProcessor> createProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    std::unique_ptr<BrindleAudioProcessor> processor (static_cast<BrindleAudioProcessor*> (createPluginFilter()));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

std::string uriWith (const char* suffix)
{
    return std::string (BRINDLE_LV2_URI) + suffix;
}
} // namespace

DspInstance::DspInstance (double sampleRate, int maximumBlockLength, const LV2_URID_Map& uridMap)
    : processor (createProcessor()),
      map (uridMap),
      maximumBlock (std::max (1, maximumBlockLength))
{
    const auto mapUri = [this] (const char* uri) { return map.map (map.handle, uri); };
    midiEvent = mapUri (LV2_MIDI__MidiEvent);
    atomSequence = mapUri (LV2_ATOM__Sequence);
    atomString = mapUri (LV2_ATOM__String);
    atomInt = mapUri (LV2_ATOM__Int);
    stateChanged = mapUri (LV2_STATE__StateChanged);
    stateKey = mapUri (uriWith (lv2Ports::stateKeySuffix).c_str());
    programKey = mapUri (uriWith (lv2Ports::programKeySuffix).c_str());
    lv2_atom_forge_init (&forge, &map);

    auto& tree = processor->getValueTreeState();
    for (const auto& row : parameterTable)
    {
        const auto index = static_cast<std::size_t> (row.index);
        parameters[index] = tree.getParameter (row.id);
        rawValues[index] = tree.getRawParameterValue (row.id);
        jassert (parameters[index] != nullptr && rawValues[index] != nullptr);
        // A port still at the default is not a change: a state restored before the first block
        // (a session saved without port values) keeps its values.
        portValuesSeen[index] = static_cast<float> (row.defaultValue);
        portValuesShared[index].store (portValuesSeen[index]);
        portValuesTaken[index].store (std::numeric_limits<float>::quiet_NaN());
    }

    processor->setPlayHead (&hostTime);
    processor->setPlayConfigDetails (0, static_cast<int> (lv2Ports::numAudioOutputs), sampleRate, maximumBlock);
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);
    processor->prepareToPlay (sampleRate, maximumBlock);
    midi.ensureSize (static_cast<std::size_t> (midiBytesPerBlock));
    processor->addListener (this);
}

DspInstance::~DspInstance()
{
    stopTimer();
    processor->removeListener (this);
    processor->releaseResources();
    processor->setPlayHead (nullptr);
}

void DspInstance::connect (std::uint32_t port, void* data) noexcept
{
    if (port < lv2Ports::numParameterPorts)
        parameterPorts[port] = static_cast<const float*> (data);
    else if (port == lv2Ports::eventInput)
        eventPort = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == lv2Ports::noticeOutput)
        noticePort = static_cast<LV2_Atom_Sequence*> (data);
    else if (port >= lv2Ports::firstAudioOutput && port < lv2Ports::numPorts)
        audioPorts[port - lv2Ports::firstAudioOutput] = static_cast<float*> (data);
}

void DspInstance::activate()
{
    processor->prepareToPlay (processor->getSampleRate(), maximumBlock);
}

float DspInstance::lastPortValue (Param parameter) const noexcept
{
    return portValuesShared[static_cast<std::size_t> (parameter)].load();
}

void DspInstance::setWindowOpen (bool open)
{
    // The catch-up only matters to listeners, which are the window's controls (a save catches
    // up by itself): without a window the message thread has no reason to wake.
    if (open)
        startTimerHz (30);
    else
        stopTimer();
}

void DspInstance::setWindowGesture (Param parameter, bool held) noexcept
{
    windowGestures[static_cast<std::size_t> (parameter)].store (held);
}

void DspInstance::takePortValue (Param parameter, float portValue) noexcept
{
    if (std::isnan (portValue))
        return;
    portValuesTaken[static_cast<std::size_t> (parameter)].store (portValue);
    anyTaken.store (true);
}

void DspInstance::applyChangedPorts() noexcept
{
    // Values the window has already given the processor count as seen: the port holding one of
    // them is no change, so a state restored since stands until the host moves the port again.
    if (anyTaken.exchange (false))
    {
        for (std::size_t index = 0; index < numParameters; ++index)
        {
            const auto taken = portValuesTaken[index].exchange (std::numeric_limits<float>::quiet_NaN());
            if (std::isnan (taken))
                continue;
            portValuesSeen[index] = taken;
            portValuesShared[index].store (taken);
        }
    }

    auto changed = false;

    for (std::size_t index = 0; index < numParameters; ++index)
    {
        const auto* port = parameterPorts[index];
        if (port == nullptr)
            continue;

        const auto value = *port;
        if (std::memcmp (&value, &portValuesSeen[index], sizeof (float)) == 0)
            continue;

        portValuesSeen[index] = value;
        portValuesShared[index].store (value);

        // The window's own writes come back on the port a block or more later; while it holds the
        // control, what comes back is older than what it shows.
        if (windowGestures[index].load())
            continue;

        const auto plain = lv2Ports::plainValueOf (parameterTable[index], value);
        if (rawValues[index]->load() == plain)
            continue;

        auto* parameter = parameters[index];
        parameter->setValue (parameter->convertTo0to1 (plain));
        rawValues[index]->store (plain);
        treeBehind[index].store (true);
        listenersBehind[index].store (true);
        changed = true;
    }

    if (changed)
        anyBehind.store (true);
}

void DspInstance::writeNotices() noexcept
{
    if (noticePort == nullptr)
        return;

    // The host offers the port's capacity in the atom's size; the sequence is written over it.
    const auto capacity = noticePort->atom.size;
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (noticePort), capacity + sizeof (LV2_Atom));
    LV2_Atom_Forge_Frame sequence;
    if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
        return;

    if (stateChangedPending.exchange (false))
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, stateChanged);
        lv2_atom_forge_pop (&forge, &object);
    }

    lv2_atom_forge_pop (&forge, &sequence);
}

void DspInstance::run (std::uint32_t numFrames) noexcept
{
    applyChangedPorts();

    std::array<float*, lv2Ports::numAudioOutputs> channels {};
    auto numChannels = 0;
    for (auto* port : audioPorts)
        if (port != nullptr)
            channels[static_cast<std::size_t> (numChannels++)] = port;

    // The processor was prepared for the host's largest block; a longer run is rendered in
    // pieces of at most that length, each with the MIDI events that fall into it. A piece also
    // ends where the host's tempo changes, since the processor asks for it once a block.
    const auto* event = eventPort != nullptr ? lv2_atom_sequence_begin (&eventPort->body) : nullptr;
    const auto isEnd = [this] (const LV2_Atom_Event* e)
    { return e == nullptr || lv2_atom_sequence_is_end (&eventPort->body, eventPort->atom.size, e); };
    const auto total = static_cast<std::int64_t> (numFrames);
    // Events outside the run count at its first or last frame.
    const auto frameOf = [total] (const LV2_Atom_Event* e) { return std::clamp<std::int64_t> (e->time.frames, 0, total - 1); };

    for (std::int64_t start = 0; start < total;)
    {
        auto length = static_cast<int> (std::min<std::int64_t> (maximumBlock, total - start));

        for (const auto* ahead = event; ! isEnd (ahead); ahead = lv2_atom_sequence_next (ahead))
        {
            const auto frame = frameOf (ahead);
            if (frame >= start + length)
                break;
            if (frame > start && hostTime.tempoIn (*ahead))
            {
                length = static_cast<int> (frame - start);
                break;
            }
        }

        midi.clear();
        auto bytes = 0;
        for (; ! isEnd (event); event = lv2_atom_sequence_next (event))
        {
            const auto frame = frameOf (event);
            if (frame >= start + length)
                break;

            if (const auto tempo = hostTime.tempoIn (*event))
            {
                hostTime.setTempo (*tempo);
                continue;
            }

            if (event->body.type != midiEvent || event->body.size == 0)
                continue;

            const auto size = static_cast<int> (event->body.size);
            bytes += size + bytesPerMidiEvent;
            if (bytes > midiBytesPerBlock)
                continue;

            // An event out of order, earlier than this piece, plays at its start.
            midi.addEvent (event + 1, size, static_cast<int> (std::max<std::int64_t> (frame - start, 0)));
        }

        std::array<float*, lv2Ports::numAudioOutputs> piece {};
        for (auto channel = 0; channel < numChannels; ++channel)
            piece[static_cast<std::size_t> (channel)] = channels[static_cast<std::size_t> (channel)] + start;

        juce::AudioBuffer<float> buffer (piece.data(), numChannels, length);
        processor->processBlock (buffer, midi);
        start += length;
    }

    writeNotices();
}

void DspInstance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Bank edits: the host learns of them only from this notice, and marks its session modified.
    if (details.nonParameterStateChanged)
        stateChangedPending.store (true);
}

void DspInstance::timerCallback()
{
    if (! anyBehind.load())
        return;

    const std::lock_guard<std::mutex> lock (catchUpMutex);
    catchUp (true);
}

void DspInstance::catchUp (bool notify)
{
    if (notify)
        anyBehind.store (false);

    auto& tree = processor->getValueTreeState();
    for (const auto& row : parameterTable)
    {
        const auto index = static_cast<std::size_t> (row.index);
        if (treeBehind[index].exchange (false))
            tree.state.getChildWithProperty ("id", row.id).setProperty ("value", rawValues[index]->load(), nullptr);

        if (notify && listenersBehind[index].exchange (false))
            parameters[index]->sendValueChangedMessageToListeners (parameters[index]->getValue());
    }
}

LV2_State_Status DspInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock block;
    const std::lock_guard<std::mutex> lock (catchUpMutex);
    // A port change the message thread has not caught up with yet still belongs in the state.
    catchUp (false);

    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status DspInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;

    // The bundle's one preset names a program; the processor has only the one.
    if (const auto* program = retrieve (handle, programKey, &size, &type, &flags);
        program != nullptr && type == atomInt && size == sizeof (std::int32_t))
    {
        std::int32_t index;
        std::memcpy (&index, program, sizeof (index));
        processor->setCurrentProgram (index);
        return LV2_STATE_SUCCESS;
    }

    const auto* data = retrieve (handle, stateKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The string comes with its terminating zero, or without it.
    const auto* text = static_cast<const char*> (data);
    const auto length = static_cast<int> (strnlen (text, size));
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, length)))
        return LV2_STATE_ERR_UNKNOWN;

    const std::lock_guard<std::mutex> lock (catchUpMutex);
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    return LV2_STATE_SUCCESS;
}
} // namespace lv2Wrapper
