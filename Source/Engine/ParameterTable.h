#pragma once

#include <array>
#include <cstddef>

// The plug-in's parameters, declared once. The host-facing layout, the engine's per-sample
// values, the editor's control ranges and the renderer's --set checks are all derived from
// this table. Adding a parameter means one row in BRINDLE_PARAMETER_ROWS plus the code that
// uses the value.

// Every parameter, one row each, in the order hosts list them (their indices never move: hosts
// address automation by them). The row's first field is at once the parameter's enumerator in
// Param and its ID, as hosts, the editor and saved states know it, so the two cannot drift apart;
// the rest is made by the helpers in `detail` below (integer, listed, onOff).
// clang-format off
#define BRINDLE_PARAMETER_ROWS(row) \
    row (sample,         integer ("Active Sample",          1, 16,    1,  0)) \
    row (ornament,       integer ("Active Ornament",        0, 16,    0,  0)) \
    row (perfectTune,    listed  ("Native/Perfect Pitch",   true,     1,  0, paramTexts::pitchModes)) \
    row (envShape,       listed  ("Envelope/Tone",          false,    4,  1, paramTexts::envelopeShapes)) \
    row (envMode,        onOff   ("Manual Envelope Toggle", 0, 0)) \
    row (manualEnvVal,   integer ("Manual Envelope Value",  0, 65535, 0,  0)) \
    row (ratioIdx,       listed  ("Ratio",                  false,    0,  1, paramTexts::ratios)) \
    row (cmdType,        listed  ("Command",                false,    0,  1, paramTexts::commands)) \
    row (cmdSpeed,       integer ("Command Speed",          0, 15,    0,  0)) \
    row (cmdSteps,       integer ("Command Steps",          0, 255,   0,  0)) \
    row (gateOn,         integer ("Gate Sound On",          0, 15,    0,  0)) \
    row (gateOff,        integer ("Gate Sound Off",         0, 15,    0,  0)) \
    row (smpStartStep,   integer ("Sample Start Step",      0, 63,    0,  0)) \
    row (ornStartStep,   integer ("Ornament Start Step",    0, 63,    0,  0)) \
    row (patternNoise,   integer ("Global Noise",           0, 31,    0,  0)) \
    row (noteVol,        integer ("Global Volume",          0, 15,    15, 1, ValueText::hexDigit)) \
    row (bandLimited,    listed  ("Band-Limited Output",    true,     0,  2, paramTexts::offOn)) \
    row (pitchBendRange, listed  ("Pitch Bend Range",   false,    0,  3, paramTexts::bendRanges)) \
    row (velocityOn,     listed  ("Velocity",               true,     0,  3, paramTexts::offOn)) \
    row (chordMode,      listed  ("Chord",                  false,    0,  4, paramTexts::chordOrders)) \
    row (chordSpeed,     integer ("Chord Speed",            1, 16,    1,  4)) \
    row (tickRate,       listed  ("Tick Rate",              true,     0,  4, paramTexts::tickRates)) \
    row (vibratoDepth,   integer ("Vibrato Depth",          0, 100,   0,  4)) \
    row (vibratoSpeed,   integer ("Vibrato Speed",          2, 64,    8,  4))
// clang-format on

enum class Param : std::size_t
{
#define BRINDLE_PARAMETER_ENUMERATOR(name, make) name,
    BRINDLE_PARAMETER_ROWS (BRINDLE_PARAMETER_ENUMERATOR)
#undef BRINDLE_PARAMETER_ENUMERATOR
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
constexpr ParameterRow listed (const char* name, bool isSwitch, int defaultValue, int versionHint,
                                const char* const (&texts)[size])
{
    return { Param::count, nullptr, name, isSwitch, 0, static_cast<int> (size) - 1, defaultValue, versionHint,
             ValueText::listed, texts, static_cast<int> (size) };
}

constexpr ParameterRow integer (const char* name, int minimum, int maximum, int defaultValue, int versionHint,
                                 ValueText text = ValueText::number)
{
    return { Param::count, nullptr, name, false, minimum, maximum, defaultValue, versionHint, text, nullptr, 0 };
}

// A switch shown with the framework's own "On"/"Off".
constexpr ParameterRow onOff (const char* name, int defaultValue, int versionHint)
{
    return { Param::count, nullptr, name, true, 0, 1, defaultValue, versionHint, ValueText::onOff, nullptr, 0 };
}

constexpr ParameterRow named (Param index, const char* id, ParameterRow row)
{
    row.index = index;
    row.id = id;
    return row;
}
} // namespace detail

inline constexpr std::array<ParameterRow, numParameters> parameterTable {
#define BRINDLE_PARAMETER_ROW(name, make) detail::named (Param::name, #name, detail::make),
    BRINDLE_PARAMETER_ROWS (BRINDLE_PARAMETER_ROW)
#undef BRINDLE_PARAMETER_ROW
};

constexpr const ParameterRow& rowOf (Param parameter) noexcept
{
    return parameterTable[static_cast<std::size_t> (parameter)];
}

// The parameter's ID, as hosts, the editor and saved states know it.
constexpr const char* idOf (Param parameter) noexcept
{
    return rowOf (parameter).id;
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

// The command a cmdType value selects. Only the exact numbers select one; anything else
// (which the integer parameter never sends) selects none, as a comparison with each would.
constexpr Command commandFrom (double value) noexcept
{
    for (int code = 1; code <= static_cast<int> (Command::ornamentStartStep); ++code)
        if (value == static_cast<double> (code))
            return static_cast<Command> (code);
    return Command::none;
}
