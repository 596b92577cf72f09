#pragma once

// Envelope shapes, numbered as the envShape parameter numbers them ("8", "A", "C", "E", "F").
enum class EnvelopeShape
{
    sawtoothFalling = 0, // "8"
    triangleFalling,     // "A"
    sawtoothRising,      // "C"
    triangleRising,      // "E"
    fixedVolume          // "F": the envelope never drives the output
};

// Register values that the sequencer hands to the chip for one output sample.
struct PsgRegisters
{
    double tonePeriod = 1.0;       // > 0 and < psg::tonePeriodRange, may be fractional
    double noisePeriod = 0.0;      // normally 0..31; the chip clocks the noise at half this rate
    double envelopePeriod = 1.0;   // >= 1 and < psg::envelopePeriodRange, may be fractional
    EnvelopeShape envelopeShape = EnvelopeShape::fixedVolume;
    bool toneEnabled = false;
    bool noiseEnabled = false;
    bool envelopeEnabled = false;
    int fixedAmplitude = 0;        // 0..psg::maxAmplitude, used when the envelope does not drive the channel
    bool soundOn = true;           // the gate command's state: false silences the channel
};
