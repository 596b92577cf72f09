#pragma once

#include "BankTables.h"

#include <array>
#include <cstddef>

// The nine step fields of a sample, one row each, in the order the documents write them: the
// property name, where the values live, and what a reset stores. A reader that finds a
// field's array missing stores the same default; "envData" leads, and a reader changes a
// sample's steps only when that array is complete, so its default is a reset's alone.
struct SampleField
{
    const char* key;
    bank::StepTable<bank::numSamples> BankTables::* table;   // null: one of the operations
    bank::Operation operation;                                // which one, when table is null
    int defaultValue;
    int firstStepDefault;                                     // a reset's value on step 0

    SharedValue& at (BankTables& tables, std::size_t slot, std::size_t step) const noexcept
    {
        return table != nullptr ? (tables.*table)[slot][step] : tables.opsData[slot][step][static_cast<std::size_t> (operation)];
    }

    const SharedValue& at (const BankTables& tables, std::size_t slot, std::size_t step) const noexcept
    {
        return table != nullptr ? (tables.*table)[slot][step] : tables.opsData[slot][step][static_cast<std::size_t> (operation)];
    }

    int resetValue (std::size_t step) const noexcept { return step == 0 ? firstStepDefault : defaultValue; }
};

inline constexpr std::array<SampleField, 9> sampleFields { {
    { "envData",     &BankTables::envData,   bank::opsVol,  0, 15 },   // volume 15 on step 0 only
    { "noiseData",   &BankTables::noiseData, bank::opsVol,  0, 0 },
    { "valData",     &BankTables::valData,   bank::opsVol,  0, 0 },
    { "maskTData",   &BankTables::maskTData, bank::opsVol,  1, 1 },    // every enable on
    { "maskNData",   &BankTables::maskNData, bank::opsVol,  1, 1 },
    { "maskEData",   &BankTables::maskEData, bank::opsVol,  1, 1 },
    { "opsVolData",  nullptr,                bank::opsVol,  0, 0 },
    { "opsToneData", nullptr,                bank::opsTone, 0, 0 },
    { "opsEnvData",  nullptr,                bank::opsEnv,  0, 0 },
} };
