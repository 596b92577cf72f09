#pragma once

// What hosts rely on: the plug-in's parameters in the order hosts list them (before the bypass
// parameter the VST3 wrapper adds), with their IDs, names, plain ranges, defaults and the texts
// hosts show. Written out by hand on purpose, never derived from Source/Processor/ParameterTable.h:
// the tests compare it with that table, the linked processor and the hosted bundle, so a changed
// row fails until this contract is changed with it, deliberately.

#include <juce_core/juce_core.h>

#include <vector>

namespace hostContract
{
enum class Kind
{
    integer,
    toggle   // a switch: 0 or 1, a toggle for LV2 hosts
};

struct Parameter
{
    const char* id;
    const char* name;
    Kind kind;
    int minimum;
    int maximum;
    int defaultValue;
    std::vector<const char*> texts; // one per plain value from the minimum; empty: the decimal number
    int recallValue;                // a value away from the default, which the recall tests set
};

// clang-format off
inline const std::vector<Parameter>& parameters()
{
    static const std::vector<Parameter> contract {
        { "sample",       "Active Sample",          Kind::integer, 1, 16,    1,  {}, 7 },
        { "ornament",     "Active Ornament",        Kind::integer, 0, 16,    0,  {}, 3 },
        { "perfectTune",  "Native/Perfect Pitch",   Kind::toggle,  0, 1,     1,  { "Native Pitch", "Perfect Pitch" }, 0 },
        { "envShape",     "Envelope/Tone",          Kind::integer, 0, 4,     4,  { "8", "A", "C", "E", "F" }, 2 },
        { "envMode",      "Manual Envelope Toggle", Kind::toggle,  0, 1,     0,  { "Off", "On" }, 1 },
        { "manualEnvVal", "Manual Envelope Value",  Kind::integer, 0, 65535, 0,  {}, 1234 },
        { "ratioIdx",     "Ratio",                  Kind::integer, 0, 7,     0,  { "1:1", "3:4", "1:2", "1:4", "3:1", "5:2", "2:1", "3:2" }, 5 },
        { "cmdType",      "Command",                Kind::integer, 0, 8,     0,
          { "No command", "Tone down", "Tone up", "Tone portamento", "Envelope down", "Envelope up", "Gate",
            "Sample start step", "Ornament start step" }, 6 },
        { "cmdSpeed",     "Command Speed",          Kind::integer, 0, 15,    0,  {}, 9 },
        { "cmdSteps",     "Command Steps",          Kind::integer, 0, 255,   0,  {}, 77 },
        { "gateOn",       "Gate Sound On",          Kind::integer, 0, 15,    0,  {}, 3 },
        { "gateOff",      "Gate Sound Off",         Kind::integer, 0, 15,    0,  {}, 4 },
        { "smpStartStep", "Sample Start Step",      Kind::integer, 0, 63,    0,  {}, 10 },
        { "ornStartStep", "Ornament Start Step",    Kind::integer, 0, 63,    0,  {}, 20 },
        { "patternNoise", "Global Noise",           Kind::integer, 0, 31,    0,  {}, 13 },
        { "noteVol",      "Global Volume",          Kind::integer, 0, 15,    15,
          { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F" }, 6 },
        { "bandLimited",  "Band-Limited Output",    Kind::toggle,  0, 1,     0,  { "Off", "On" }, 1 },
        { "pitchBendRange", "Pitch Bend Range",     Kind::integer, 0, 24,    0,
          { "0 st", "1 st", "2 st", "3 st", "4 st", "5 st", "6 st", "7 st", "8 st", "9 st", "10 st", "11 st", "12 st",
            "13 st", "14 st", "15 st", "16 st", "17 st", "18 st", "19 st", "20 st", "21 st", "22 st", "23 st", "24 st" }, 7 },
        { "velocityOn",   "Velocity",               Kind::toggle,  0, 1,     0,  { "Off", "On" }, 1 },
        { "chordMode",    "Chord",                  Kind::integer, 0, 4,     0,  { "Off", "Up", "Down", "Up-Down", "As Played" }, 3 },
        { "chordSpeed",   "Chord Speed",            Kind::integer, 1, 16,    1,  {}, 3 },
        { "tickRate",     "Tick Rate",              Kind::toggle,  0, 1,     0,  { "50 Hz", "Host Tempo" }, 1 },
        { "vibratoDepth", "Vibrato Depth",          Kind::integer, 0, 100,   0,  {}, 40 },
        { "vibratoSpeed", "Vibrato Speed",          Kind::integer, 2, 64,    8,  {}, 12 },
    };
    return contract;
}
// clang-format on

// The parameter with this ID, or nullptr.
inline const Parameter* find (const juce::String& id)
{
    for (const auto& parameter : parameters())
        if (id == parameter.id)
            return &parameter;
    return nullptr;
}

// The text a host shows for a plain value of the range.
inline juce::String textOf (const Parameter& parameter, int plainValue)
{
    if (parameter.texts.empty())
        return juce::String (plainValue);
    return parameter.texts.at (static_cast<std::size_t> (plainValue - parameter.minimum));
}

// The normalised value (0..1) hosts send for a plain value.
inline float toNormalised (const Parameter& parameter, double plainValue)
{
    return static_cast<float> ((plainValue - parameter.minimum) / (parameter.maximum - parameter.minimum));
}
} // namespace hostContract
