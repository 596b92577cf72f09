#pragma once

#include <array>

namespace psg
{
// Steps per second of every generator for a period of 1: the chip's clock divided by its
// internal prescaler.
constexpr double clockStepsPerSecond = 221675.0;

// Register widths: a period beyond its register wraps around it.
constexpr double tonePeriodRange = 4096.0;       // 12-bit tone period
constexpr double envelopePeriodRange = 65536.0;  // 16-bit envelope period
constexpr int noisePeriodRange = 32;             // 5-bit noise period, 0..31

// Volume 0..15 picks an entry of the output table; an amplitude 0..31 (a volume doubled, or an
// envelope level) plays entry amplitude / 2.
constexpr int volumeLevels = 16;
constexpr int maxVolume = volumeLevels - 1;
constexpr int amplitudeLevels = 2 * volumeLevels;
constexpr int maxAmplitude = amplitudeLevels - 1;

// Output level of the channel for amplitude index 0..15, on a logarithmic curve; index 0 is
// true silence. The steps are not even: 15 down to 10 lie 1.5 to 2 dB apart (-1.5, -3.0, -5.0,
// -7.0 and -9.0 dB below full), lower down mostly 3 to 4 dB (2.9 to 4.3), except 8 and 7, only
// 1.4 dB apart; index 1 is 37.9 dB below full.
constexpr std::array<double, volumeLevels> volumeTable {
    0.0,     0.01275, 0.01849, 0.02705, 0.03996, 0.05912, 0.08235, 0.13463,
    0.15857, 0.25491, 0.35613, 0.44696, 0.56411, 0.70833, 0.84222, 1.0
};

// Full-scale output: the table's 1.0 is played at a quarter of digital full scale.
constexpr double outputGain = 0.25;

constexpr int envelopeLevelCount = amplitudeLevels;   // 5-bit envelope level, 0..31
constexpr int envelopeCycleSteps = 64;    // a triangle repeats after 64 steps, a sawtooth after 32
constexpr int noiseRegisterModulus = 1 << 17;
constexpr int noiseRegisterSeed = 65535;
constexpr int noiseSequenceLength = 104039; // clocks before the register returns to the seed
} // namespace psg
