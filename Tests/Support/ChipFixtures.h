#pragma once

// Register sets for driving the chip directly in the engine's tests (no JUCE).

#include "Engine/PsgRegisters.h"

namespace chip_test
{
// A pure square tone at full fixed volume: tone on, noise and envelope off.
inline PsgRegisters toneOnly (double period)
{
    PsgRegisters r;
    r.tonePeriod = period;
    r.toneEnabled = true;
    r.fixedAmplitude = 30;
    r.envelopeShape = EnvelopeShape::fixedVolume;
    return r;
}
} // namespace chip_test
