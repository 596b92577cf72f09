/*
 * Clamps the slot into 0..15, then resets that sample's step fields through resetSteps.
 */
#include "BankTables.h"

#include "SampleFields.h"

void BankTables::resetSampleSteps (int slot) noexcept
{
    const auto s = static_cast<std::size_t> (bank::clampIndex (slot, bank::numSamples));

    resetSteps (*this, s, sampleFields);
}
