#include "BankTables.h"

#include "SampleFields.h"

void BankTables::resetSampleSteps (int slot) noexcept
{
    const auto s = static_cast<std::size_t> (bank::clampIndex (slot, bank::numSamples));

    for (std::size_t step = 0; step < bank::numSteps; ++step)
        for (const auto& field : sampleFields)
            field.at (*this, s, step) = field.resetValue (step);
}
