#pragma once

#include <array>
#include <cstddef>

// The plug-in's parameters, declared once. The host-facing layout, the engine's per-sample
// values, the editor's control ranges and the renderer's --set checks are all derived from
// this table. Adding a parameter means a row here (its enumerator and ID beside it) plus the
// code that uses the value.

// Parameter IDs, as hosts, the editor and saved states know them.
namespace paramId
{
inline constexpr const char* sample = "sample";
inline constexpr const char* ornament = "ornament";
inline constexpr const char* perfectTune = "perfectTune";
inline constexpr const char* envShape = "envShape";
inline constexpr const char* envMode = "envMode";
inline constexpr const char* manualEnvVal = "manualEnvVal";
inline constexpr const char* ratioIdx = "ratioIdx";
inline constexpr const char* cmdType = "cmdType";
inline constexpr const char* cmdSpeed = "cmdSpeed";
inline constexpr const char* cmdSteps = "cmdSteps";
inline constexpr const char* gateOn = "gateOn";
inline constexpr const char* gateOff = "gateOff";
inline constexpr const char* smpStartStep = "smpStartStep";
inline constexpr const char* ornStartStep = "ornStartStep";
inline constexpr const char* patternNoise = "patternNoise";
inline constexpr const char* noteVol = "noteVol";
inline constexpr const char* bandLimited = "bandLimited";
inline constexpr const char* pitchBendRange = "pitchBendRange";
inline constexpr const char* velocityOn = "velocityOn";
inline constexpr const char* chordMode = "chordMode";
inline constexpr const char* chordSpeed = "chordSpeed";
inline constexpr const char* tickRate = "tickRate";
inline constexpr const char* vibratoDepth = "vibratoDepth";
inline constexpr const char* vibratoSpeed = "vibratoSpeed";
} // namespace paramId

// The rows of the table, in the order hosts list the parameters (their indices never move:
// hosts address automation by them).
enum class Param : std::size_t
{
    sample,
    ornament,
    perfectTune,
    envShape,
    envMode,
    manualEnvVal,
    ratioIdx,
    cmdType,
    cmdSpeed,
    cmdSteps,
    gateOn,
    gateOff,
    smpStartStep,
    ornStartStep,
    patternNoise,
    noteVol,
    bandLimited,
    pitchBendRange,
    velocityOn,
    chordMode,
    chordSpeed,
    tickRate,
    vibratoDepth,
    vibratoSpeed,
    count
};

inline constexpr std::size_t numParameters = static_cast<std::size_t> (Param::count);

// How a parameter's value reads as text.
enum class ValueText
{
    number,      // the decimal integer
    onOff,       // a switch with the framework's own "On"/"Off"
    listed,      // texts[value - minimum] (for a switch: off, on), the value clamped first
    hexDigit     // one upper-case hexadecimal digit
};

namespace paramTexts
{
inline constexpr const char* pitchModes[] { "Native Pitch", "Perfect Pitch" };
// The chip's envelope shape codes in hexadecimal; "F" holds the fixed volume.
inline constexpr const char* envelopeShapes[] { "8", "A", "C", "E", "F" };
// Envelope period to tone period.
inline constexpr const char* ratios[] { "1:1", "3:4", "1:2", "1:4", "3:1", "5:2", "2:1", "3:2" };
inline constexpr const char* commands[] { "No command", "Tone down", "Tone up", "Tone portamento",
                                          "Envelope down", "Envelope up", "Gate",
                                          "Sample start step", "Ornament start step" };
inline constexpr const char* offOn[] { "Off", "On" };
// How far the bend wheel reaches either way.
inline constexpr const char* bendRanges[] { "0 st",  "1 st",  "2 st",  "3 st",  "4 st",  "5 st",  "6 st",
                                            "7 st",  "8 st",  "9 st",  "10 st", "11 st", "12 st", "13 st",
                                            "14 st", "15 st", "16 st", "17 st", "18 st", "19 st", "20 st",
                                            "21 st", "22 st", "23 st", "24 st" };
// The order in which a chord's held keys take turns.
inline constexpr const char* chordOrders[] { "Off", "Up", "Down", "Up-Down", "As Played" };
// What paces the tick.
inline constexpr const char* tickRates[] { "50 Hz", "Host Tempo" };
} // namespace paramTexts

struct ParameterRow
{
    Param index;
    const char* id;
    const char* name;
    bool isSwitch;            // an on/off parameter (0 or 1); otherwise an integer
    int minimum;
    int maximum;
    int defaultValue;
    int versionHint;
    ValueText text;
    const char* const* texts; // for ValueText::listed: one per value from the minimum
    int numTexts;

    constexpr int numValues() const noexcept { return maximum - minimum + 1; }
};

namespace detail
{
// Listed parameters count from 0: a value is the index of its text.
template <std::size_t size>
constexpr ParameterRow listed (Param index, const char* id, const char* name, bool isSwitch, int defaultValue,
                                int versionHint, const char* const (&texts)[size])
{
    return { index, id, name, isSwitch, 0, static_cast<int> (size) - 1, defaultValue, versionHint,
             ValueText::listed, texts, static_cast<int> (size) };
}

constexpr ParameterRow integer (Param index, const char* id, const char* name, int minimum, int maximum,
                                 int defaultValue, int versionHint, ValueText text = ValueText::number)
{
    return { index, id, name, false, minimum, maximum, defaultValue, versionHint, text, nullptr, 0 };
}
} // namespace detail

// clang-format off
inline constexpr std::array<ParameterRow, numParameters> parameterTable {
    detail::integer (Param::sample,       paramId::sample,       "Active Sample",          1, 16,    1,  0),
    detail::integer (Param::ornament,     paramId::ornament,     "Active Ornament",        0, 16,    0,  0),
    detail::listed  (Param::perfectTune,  paramId::perfectTune,  "Native/Perfect Pitch",   true,     1,  0, paramTexts::pitchModes),
    detail::listed  (Param::envShape,     paramId::envShape,     "Envelope/Tone",          false,    4,  1, paramTexts::envelopeShapes),
    ParameterRow   { Param::envMode,     paramId::envMode,      "Manual Envelope Toggle", true, 0, 1, 0, 0, ValueText::onOff, nullptr, 0 },
    detail::integer (Param::manualEnvVal, paramId::manualEnvVal, "Manual Envelope Value",  0, 65535, 0,  0),
    detail::listed  (Param::ratioIdx,     paramId::ratioIdx,     "Ratio",                  false,    0,  1, paramTexts::ratios),
    detail::listed  (Param::cmdType,      paramId::cmdType,      "Command",                false,    0,  1, paramTexts::commands),
    detail::integer (Param::cmdSpeed,     paramId::cmdSpeed,     "Command Speed",          0, 15,    0,  0),
    detail::integer (Param::cmdSteps,     paramId::cmdSteps,     "Command Steps",          0, 255,   0,  0),
    detail::integer (Param::gateOn,       paramId::gateOn,       "Gate Sound On",          0, 15,    0,  0),
    detail::integer (Param::gateOff,      paramId::gateOff,      "Gate Sound Off",         0, 15,    0,  0),
    detail::integer (Param::smpStartStep, paramId::smpStartStep, "Sample Start Step",      0, 63,    0,  0),
    detail::integer (Param::ornStartStep, paramId::ornStartStep, "Ornament Start Step",    0, 63,    0,  0),
    detail::integer (Param::patternNoise, paramId::patternNoise, "Global Noise",           0, 31,    0,  0),
    detail::integer (Param::noteVol,      paramId::noteVol,      "Global Volume",          0, 15,    15, 1, ValueText::hexDigit),
    detail::listed  (Param::bandLimited,  paramId::bandLimited,  "Band-Limited Output",    true,     0,  2, paramTexts::offOn),
    detail::listed  (Param::pitchBendRange, paramId::pitchBendRange, "Pitch Bend Range",   false,    0,  3, paramTexts::bendRanges),
    detail::listed  (Param::velocityOn,   paramId::velocityOn,   "Velocity",               true,     0,  3, paramTexts::offOn),
    detail::listed  (Param::chordMode,    paramId::chordMode,    "Chord",                  false,    0,  4, paramTexts::chordOrders),
    detail::integer (Param::chordSpeed,   paramId::chordSpeed,   "Chord Speed",            1, 16,    1,  4),
    detail::listed  (Param::tickRate,     paramId::tickRate,     "Tick Rate",              true,     0,  4, paramTexts::tickRates),
    detail::integer (Param::vibratoDepth, paramId::vibratoDepth, "Vibrato Depth",          0, 100,   0,  4),
    detail::integer (Param::vibratoSpeed, paramId::vibratoSpeed, "Vibrato Speed",          2, 64,    8,  4),
};
// clang-format on

constexpr const ParameterRow& rowOf (Param parameter) noexcept
{
    return parameterTable[static_cast<std::size_t> (parameter)];
}

// Every row sits at its own enumerator.
constexpr bool rowsInEnumOrder() noexcept
{
    for (std::size_t i = 0; i < numParameters; ++i)
        if (static_cast<std::size_t> (parameterTable[i].index) != i)
            return false;
    return true;
}
static_assert (rowsInEnumOrder(), "parameterTable rows must follow the order of Param");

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

// The command a cmdType value selects. Only the exact numbers select one; anything else
// (which the integer parameter never sends) selects none, as a comparison with each would.
constexpr Command commandFrom (double value) noexcept
{
    for (int code = 1; code <= static_cast<int> (Command::ornamentStartStep); ++code)
        if (value == static_cast<double> (code))
            return static_cast<Command> (code);
    return Command::none;
}
