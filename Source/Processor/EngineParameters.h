#pragma once

// The sixteen parameter values as the audio thread reads them for one output sample: plain
// values in each parameter's own range (1..16 for the sample, 0 or 1 for a switch).
struct EngineParameters
{
    double sample = 1.0;
    double ornament = 0.0;
    double perfectTune = 1.0;
    double envShape = 4.0;
    double envMode = 0.0;
    double manualEnvVal = 0.0;
    double ratioIdx = 0.0;
    double cmdType = 0.0;
    double cmdSpeed = 0.0;
    double cmdSteps = 0.0;
    double gateOn = 0.0;
    double gateOff = 0.0;
    double smpStartStep = 0.0;
    double ornStartStep = 0.0;
    double patternNoise = 0.0;
    double noteVol = 15.0;
};

// A parameter or position as an integer: truncated toward zero, saturating at the ends of
// the int range instead of overflowing; NaN gives 0.
inline int truncateToInt (double value) noexcept
{
    if (! (value > -2147483648.0))   // also catches NaN
        return value != value ? 0 : -2147483647 - 1;
    if (value >= 2147483647.0)
        return 2147483647;
    return static_cast<int> (value);
}

// Modulation commands, numbered as the cmdType parameter.
enum class Command
{
    none = 0,
    toneDown = 1,
    toneUp = 2,
    tonePortamento = 3,
    envelopeDown = 4,
    envelopeUp = 5,
    gate = 6,
    sampleStartStep = 7,
    ornamentStartStep = 8
};
