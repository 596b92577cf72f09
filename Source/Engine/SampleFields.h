#pragma once

#include "BankTables.h"

#include <array>
#include <cstddef>

// The nine step fields of a sample, one row each, in the order the documents write them: the
// property name, where the values live, what a reset stores, and the plug-in state's format
// version that first wrote the field. A reader that finds a field's array missing stores the
// same default; "envData" leads, and a reader changes a sample's steps only when that array
// is complete, so its default is a reset's alone.
//
// A field added later gets a row here with its default and the new format version (and
// pluginState::formatVersion moves to it): a state written before that version lacks the
// field and loads with the default, which must be the value that leaves such a state
// sounding as it did.
template <typename Tables>
struct BasicSampleField
{
    const char* key;
    bank::StepTable<bank::numSamples> Tables::* table;        // null: one of the operations
    bank::Operation operation;                                // which one, when table is null
    int defaultValue;
    int firstStepDefault;                                     // a reset's value on step 0
    int addedInVersion;                                       // 1: written since the first state

    SharedValue& at (Tables& tables, std::size_t slot, std::size_t step) const noexcept
    {
        return table != nullptr ? (tables.*table)[slot][step] : tables.opsData[slot][step][static_cast<std::size_t> (operation)];
    }

    const SharedValue& at (const Tables& tables, std::size_t slot, std::size_t step) const noexcept
    {
        return table != nullptr ? (tables.*table)[slot][step] : tables.opsData[slot][step][static_cast<std::size_t> (operation)];
    }

    int resetValue (std::size_t step) const noexcept { return step == 0 ? firstStepDefault : defaultValue; }
};

using SampleField = BasicSampleField<BankTables>;

inline constexpr std::array<SampleField, 9> sampleFields { {
    { "envData",     &BankTables::envData,   bank::opsVol,  0, 15, 1 },   // volume 15 on step 0 only
    { "noiseData",   &BankTables::noiseData, bank::opsVol,  0, 0,  1 },
    { "valData",     &BankTables::valData,   bank::opsVol,  0, 0,  1 },
    { "maskTData",   &BankTables::maskTData, bank::opsVol,  1, 1,  1 },   // every enable on
    { "maskNData",   &BankTables::maskNData, bank::opsVol,  1, 1,  1 },
    { "maskEData",   &BankTables::maskEData, bank::opsVol,  1, 1,  1 },
    { "opsVolData",  nullptr,                bank::opsVol,  0, 0,  1 },
    { "opsToneData", nullptr,                bank::opsTone, 0, 0,  1 },
    { "opsEnvData",  nullptr,                bank::opsEnv,  0, 0,  1 },
} };

// The rows by what they hold, for code that edits one field.
namespace stepField
{
inline constexpr const SampleField& volume = sampleFields[0];
inline constexpr const SampleField& noise = sampleFields[1];
inline constexpr const SampleField& toneOffset = sampleFields[2];
inline constexpr const SampleField& toneOn = sampleFields[3];
inline constexpr const SampleField& noiseOn = sampleFields[4];
inline constexpr const SampleField& envelopeOn = sampleFields[5];
inline constexpr const SampleField& volumeOperation = sampleFields[6];
inline constexpr const SampleField& toneOperation = sampleFields[7];
inline constexpr const SampleField& envelopeOperation = sampleFields[8];
} // namespace stepField

// A run of rows as the state reader takes them: the table above, or a copy that a test
// extends with a field of a later version. The reader checks and completes a state's samples
// by these rows' keys, defaults and versions; what it stores goes through the table above,
// the bank's own storage.
struct SampleFieldRows
{
    const SampleField* first;
    std::size_t count;

    const SampleField* begin() const noexcept { return first; }
    const SampleField* end() const noexcept   { return first + count; }
};

inline constexpr SampleFieldRows allSampleFields { sampleFields.data(), sampleFields.size() };

// A row of the table above over tables that extend the bank's (a test's copy of the table with
// one more field, stored in its own extension).
template <typename Wider>
constexpr BasicSampleField<Wider> widened (const SampleField& row) noexcept
{
    return { row.key, row.table, row.operation, row.defaultValue, row.firstStepDefault, row.addedInVersion };
}

// One sample's steps back to what a reset stores, row by row: the bank's reset passes the table
// above.
template <typename Tables, typename Rows>
void resetSteps (Tables& tables, std::size_t slot, const Rows& rows) noexcept
{
    for (std::size_t step = 0; step < bank::numSteps; ++step)
        for (const auto& field : rows)
            field.at (tables, slot, step) = field.resetValue (step);
}
