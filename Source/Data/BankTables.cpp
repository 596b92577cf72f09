/*
 * Puts one sample slot back to a reset's steps: envelope 15 on step 0 only, every other value 0,
 * all three masks 1.
 */
#include "BankTables.h"

void BankTables::resetSampleSteps (int slot) noexcept
{
    const auto s = static_cast<std::size_t> (bank::clampIndex (slot, bank::numSamples));

    for (std::size_t step = 0; step < bank::numSteps; ++step)
    {
        envData[s][step] = step == 0 ? 15 : 0;
        noiseData[s][step] = 0;
        valData[s][step] = 0;
        maskTData[s][step] = 1;
        maskNData[s][step] = 1;
        maskEData[s][step] = 1;

        for (auto& operation : opsData[s][step])
            operation = 0;
    }
}
