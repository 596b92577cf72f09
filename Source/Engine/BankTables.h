#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// A 32-bit bank value shared between the message thread (editing) and the audio thread
// (playback). Each value is read and written whole; no ordering between values is needed,
// so relaxed accesses suffice and compile to plain loads and stores.
class SharedValue
{
public:
    SharedValue() noexcept = default;
    SharedValue (const SharedValue&) = delete;
    SharedValue& operator= (const SharedValue&) = delete;

    int get() const noexcept            { return value.load (std::memory_order_relaxed); }
    void set (int newValue) noexcept    { value.store (newValue, std::memory_order_relaxed); }

    operator int() const noexcept       { return get(); }
    SharedValue& operator= (int newValue) noexcept { set (newValue); return *this; }

private:
    std::atomic<std::int32_t> value { 0 };
};

namespace bank
{
constexpr int numSamples = 16;
constexpr int numOrnaments = 17;   // slot 0 stands for "no ornament"
constexpr int numSteps = 64;
constexpr int maxOrnamentOffset = 96;   // semitones either way

// Index of an operation inside a step's opsData triple.
enum Operation
{
    opsVol = 0,   // 0 none, 1 volume down per tick, 2 volume up per tick
    opsTone = 1,  // 1: valData accumulates per tick
    opsEnv = 2,   // 1: noiseData accumulates into the noise or the envelope period
    numOperations = 3
};

template <std::size_t Slots>
using StepTable = std::array<std::array<SharedValue, numSteps>, Slots>;

using OperationTable = std::array<std::array<std::array<SharedValue, numOperations>, numSteps>, numSamples>;

// Bounds a slot or step before it indexes a table.
constexpr int clampIndex (int index, int size) noexcept
{
    return index < 0 ? 0 : (index >= size ? size - 1 : index);
}
} // namespace bank

// The numeric part of the instrument bank: fixed tables of 32-bit values that the
// sequencer reads on the audio thread while the editor may write single values. Values are
// stored as given, without range checks; readers bound what they index with.
struct BankTables
{
    bank::StepTable<bank::numSamples> envData;     // volume 0..15
    bank::StepTable<bank::numSamples> noiseData;   // noise period 0..31, or a signed 5-bit delta
    bank::OperationTable opsData;                  // per step: opsVol, opsTone, opsEnv
    bank::StepTable<bank::numSamples> valData;     // tone-period offset -4095..4095
    bank::StepTable<bank::numSamples> maskTData;   // tone enable 0/1
    bank::StepTable<bank::numSamples> maskNData;   // noise enable 0/1
    bank::StepTable<bank::numSamples> maskEData;   // envelope enable 0/1
    bank::StepTable<bank::numOrnaments> ornData;   // semitone offset -96..96
    std::array<SharedValue, bank::numSamples> sampleLoopStart, sampleLoopEnd;
    std::array<SharedValue, bank::numOrnaments> ornamentLoopStart, ornamentLoopEnd;

    // Step data of one sample back to its defaults: volume 15 on step 0, every enable on.
    void resetSampleSteps (int slot) noexcept;
};
