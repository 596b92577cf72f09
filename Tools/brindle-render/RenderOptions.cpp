/*
 * Turns the renderer's arguments into a RenderOptions and builds its help text. parse walks the
 * arguments left to right. Each one must be a flag or name a row of valueOptions, whose reader
 * checks the following argument and stores it or returns a message. The first message ends the
 * parse. Once every argument is read, checkCombination refuses what only the whole command line
 * shows. usage lists the parameter table row by row through parameterEntry, so the help follows
 * the table without being edited.
 */
#include "RenderOptions.h"

#include "RenderLimits.h"

#include "Import/FactoryBanks.h"
#include "Engine/ParameterTable.h"

#include <cmath>

namespace
{
// Accepts only digits after trimming, so a sign fails ("-5", "+5") and "007" gives 7. The
// nine-digit cap keeps getIntValue within int: 999,999,999 is below 2^31 - 1.
bool parseWholeNumber (const juce::String& text, int& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > 9 || ! trimmed.containsOnly ("0123456789"))
        return false;

    value = trimmed.getIntValue();
    return true;
}

// A relative path is resolved against the working directory; an absolute one comes back as given.
juce::File pathArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

using Setting = RenderOptions::Setting;

// Each option that takes a value reads it into the options, or says what is wrong with it.
using ReadValue = juce::String (*) (const juce::String& value, RenderOptions& options);

// The setting is kept only when parseAssignment reports no error. A repeated --set for the same ID
// appends a second entry rather than replacing the first.
juce::String readSetting (const juce::String& value, RenderOptions& options)
{
    Setting setting;
    const auto error = plainParameters::parseAssignment (value, setting.range, setting.plainValue);
    if (error.isEmpty())
        options.settings.push_back (setting);
    return error;
}

juce::String readRate (const juce::String& value, RenderOptions& options)
{
    // A whole number: the WAV header holds whole hertz, and the file must play at the rate rendered.
    double rate = 0.0;
    // The floor comparison refuses a fractional rate such as "44100.5". Both bounds are inclusive.
    if (! plainParameters::parseNumber (value, rate) || rate != std::floor (rate) || rate < 8000.0 || rate > 768000.0)
        return "--rate needs a whole number of hertz from 8000 to 768000, got \"" + value + "\"";

    options.sampleRate = rate;
    return {};
}

juce::String readBlock (const juce::String& value, RenderOptions& options)
{
    int size = 0;
    // Both bounds are inclusive; "0" and anything over nine digits fail before the range check.
    if (! parseWholeNumber (value, size) || size < 1 || size > 65536)
        return "--block needs a block size from 1 to 65536, got \"" + value + "\"";

    options.blockSize = size;
    return {};
}

juce::String readTail (const juce::String& value, RenderOptions& options)
{
    double tail = 0.0;
    // A tail of 0 is allowed and renders nothing past the last MIDI event.
    if (! plainParameters::parseNumber (value, tail) || tail < 0.0 || tail > 3600.0)
        return "--tail needs seconds from 0 to 3600, got \"" + value + "\"";

    options.tailSeconds = tail;
    return {};
}

juce::String readSeconds (const juce::String& value, RenderOptions& options)
{
    double seconds = 0.0;
    // Unlike --tail, zero is refused here: a render must have a length. The upper bound is the
    // same 24-hour cap that applies to MIDI events.
    if (! plainParameters::parseNumber (value, seconds) || seconds <= 0.0
        || seconds > static_cast<double> (renderLimits::maxSeconds))
        return "--seconds needs a length above 0 and up to " + juce::String (renderLimits::maxSeconds) + ", got \""
             + value + "\"";

    options.seconds = seconds;
    return {};
}

juce::String readBits (const juce::String& value, RenderOptions& options)
{
    int bits = 0;
    if (! parseWholeNumber (value, bits) || (bits != 16 && bits != 24 && bits != 32))
        return "--bits needs 16, 24 or 32, got \"" + value + "\"";

    options.bits = bits;
    return {};
}

// One reader per member pointer, used for --plugin, --midi, --sample and --ornament. Only the path
// is stored here; whether the file exists is judged when it is read.
template <std::optional<juce::File> RenderOptions::*member>
juce::String readInputPath (const juce::String& value, RenderOptions& options)
{
    options.*member = pathArgument (value);
    return {};
}

// `--bank factory:NAME` takes a bank compiled into the plug-in instead of a file.
constexpr const char* factoryPrefix = "factory:";

// A file path and a factory name exclude each other: each branch clears the other, so the last
// --bank given wins.
juce::String readBank (const juce::String& value, RenderOptions& options)
{
    if (! value.startsWith (factoryPrefix))
    {
        options.bank = pathArgument (value);
        options.factoryBank.clear();
        return {};
    }

    // The name is stored before it is checked; on an unknown name the error ends the parse anyway.
    options.factoryBank = value.substring (juce::String (factoryPrefix).length());
    options.bank.reset();
    if (! factoryBanks::names().contains (options.factoryBank))
        return "--bank " + value + ": there is no factory bank \"" + options.factoryBank + "\" (--list-banks lists them)";
    return {};
}

juce::String readOut (const juce::String& value, RenderOptions& options)
{
    options.out = pathArgument (value);
    return {};
}

struct ValueOption
{
    const char* name;
    ReadValue read;
};

// Lookup is a linear, case-sensitive exact match on the name. A new option taking a value needs
// only a row here and a reader.
constexpr ValueOption valueOptions[] {
    { "--plugin", readInputPath<&RenderOptions::plugin> },
    { "--midi", readInputPath<&RenderOptions::midi> },
    { "--out", readOut },
    { "--bank", readBank },
    { "--sample", readInputPath<&RenderOptions::sample> },
    { "--ornament", readInputPath<&RenderOptions::ornament> },
    { "--set", readSetting },
    { "--rate", readRate },
    { "--block", readBlock },
    { "--tail", readTail },
    { "--seconds", readSeconds },
    { "--bits", readBits },
};

const ValueOption* findValueOption (const juce::String& name)
{
    for (const auto& option : valueOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// What no single option can check: the ones required, and the ones that exclude each other.
juce::String checkCombination (const RenderOptions& options)
{
    // Any --out names a file: a path taken from the working directory is never empty.
    if (options.out == juce::File())
        return "--out FILE.wav is required";

    // Without either, nothing decides how long the render lasts.
    if (! options.midi && ! options.seconds)
        return "give --midi FILE.mid, --seconds S, or both";

    // Only an explicit --set ornament=0 is refused. When the plug-in's state selects ornament 0,
    // applyInstrumentDocuments puts the document into slot 1 and selects it instead.
    for (const auto& setting : options.settings)
        if (options.ornament && juce::String (setting.range.id) == "ornament" && setting.plainValue == 0.0)
            return "--ornament is refused with --set ornament=0: slot 0 plays no ornament, so it would not be heard";

    return {};
}

// The unit a listed parameter's texts put after each number ("0 st".."24 st"), or nothing
// when any text says more than its number.
juce::String unitOfTexts (const ParameterRow& row)
{
    // Example: minimum 0 with texts "0 st", "1 st" … gives first "0" and unit " st", and every
    // text i must equal (minimum + i) + unit. A text without the leading number, such as "Off",
    // yields an empty unit, so no unit is returned.
    if (row.numTexts == 0)
        return {};

    const auto first = juce::String (row.minimum);
    const auto unit = juce::String (row.texts[0]).fromFirstOccurrenceOf (first, false, false);
    for (int i = 0; i < row.numTexts; ++i)
        if (unit.isEmpty() || juce::String (row.texts[i]) != juce::String (row.minimum + i) + unit)
            return {};
    return unit;
}

// What a parameter's values mean, where they mean more than their number.
juce::StringArray valueMeanings (const ParameterRow& row)
{
    juce::StringArray meanings;
    // A listed parameter with a shared unit gets one summary; otherwise each value is spelled out
    // as "N=text".
    if (const auto unit = unitOfTexts (row); row.text == ValueText::listed && unit.isNotEmpty())
        meanings.add ("shown as \"N" + unit + "\"");
    else if (row.text == ValueText::listed)
        for (int i = 0; i < row.numTexts; ++i)
            meanings.add (juce::String (row.minimum + i) + "=" + row.texts[i]);
    else if (row.text == ValueText::onOff)
        meanings.add ("0=Off, 1=On");
    else if (row.text == ValueText::hexDigit)
        meanings.add ("shown as one hexadecimal digit");
    return meanings;
}

// A parameter of the table as the help lists it: ID, range, default, name and what the values
// mean, wrapped under the name where they run past the help's width.
juce::String parameterEntry (const ParameterRow& row)
{
    // Columns are fixed: ID padded to 16, range to 9, default to 4. The indent has the length of
    // that prefix, so wrapped meanings line up under the name.
    constexpr int width = 104;
    const auto range = juce::String (row.minimum) + ".." + juce::String (row.maximum);
    auto line = "  " + juce::String (row.id).paddedRight (' ', 16) + range.paddedRight (' ', 9) + "default "
              + juce::String (row.defaultValue).paddedRight (' ', 4);
    const auto indent = juce::String::repeatedString (" ", line.length());
    line << row.name;

    const auto meanings = valueMeanings (row);
    juce::String entry;
    for (int i = 0; i < meanings.size(); ++i)
    {
        const auto piece = (i == 0 ? ": " : ", ") + meanings[i];
        // The first meaning always joins the name's line, so that line may pass the width. Each
        // later meaning that would pass it starts a new indented line.
        if (i > 0 && line.length() + piece.length() > width)
        {
            entry << line << ",\n";
            line = indent + meanings[i];
        }
        else
            line << piece;
    }
    return entry + line + "\n";
}

// The plug-in's parameters, one entry per row of its table: a new row is listed with no more ado.
juce::String parameterList()
{
    juce::String list;
    for (const auto& row : parameterTable)
        list << parameterEntry (row);
    return list;
}
} // namespace

// The options are not reset first: later values overwrite earlier ones and settings accumulate.
juce::String RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];

        // --help and --list-banks return at once. Arguments after them are not read, and
        // checkCombination is skipped.
        if (name == "--help" || name == "-h")
        {
            options.help = true;
            return {};
        }

        if (name == "--list-banks")
        {
            options.listBanks = true;
            return {};
        }

        const auto* option = findValueOption (name);
        if (option == nullptr)
            return "unknown option \"" + name + "\"";

        // The last argument names an option but has nothing after it.
        if (i + 1 >= arguments.size())
            return name + " needs a value";

        // The ++i consumes the value, so a value beginning with "--" is taken as the value, not as
        // the next option.
        if (const auto error = option->read (arguments[++i], options); error.isNotEmpty())
            return error;
    }

    return checkCombination (options);
}

// The limits in the closing paragraph are literal text and are not read from renderLimits.
juce::String RenderOptions::usage (const juce::String& programName)
{
    return "Usage: " + programName + " --out FILE.wav [--midi FILE.mid] [options]\n"
           "\n"
           "Renders MIDI through the Brindle VST3 plug-in into a stereo WAV file.\n"
           "\n"
           "  --midi FILE.mid       standard MIDI file (format 0 or 1); tracks are merged, tempo changes honoured\n"
           "  --out FILE.wav        output file (required)\n"
           "  --bits 16|24|32       sample format: 16 or 24-bit integer, 32-bit float (default 32)\n"
           "  --plugin PATH         the .vst3 bundle to load (default: the one built beside this program in a\n"
           "                        build tree, else /usr/lib/vst3/Brindle.vst3, else ~/.vst3/Brindle.vst3)\n"
           "  --bank FILE.brall     bank document applied through the plug-in's state before rendering\n"
           "  --bank factory:NAME   one of the factory banks instead (see --list-banks)\n"
           "  --list-banks          lists the factory banks with their samples and ornaments\n"
           "  --sample FILE.brsmp   sample document loaded into the active sample slot\n"
           "  --ornament FILE.brorn ornament document loaded into the active ornament slot; with no ornament\n"
           "                        selected it goes into slot 1 and selects it\n"
           "  --set ID=VALUE        parameter by ID as a plain value in its range, repeatable\n"
           "                        (e.g. --set cmdType=3 --set perfectTune=0)\n"
           "  --rate HZ             sample rate, a whole number (default 48000)\n"
           "  --block N             block size (default 512)\n"
           "  --tail SECONDS        length rendered after the last MIDI event (default 1)\n"
           "  --seconds S           render S seconds instead, rounded to whole samples (up to 86400)\n"
           "  --help                this text\n"
           "\n"
           "Parameters for --set ID=VALUE (range, default, name, what the values mean):\n"
         + parameterList()
         + "\n"
           "A render lasts at most 24 hours; a MIDI file has at most 64 MiB and 10,000,000 events, at most 4096 of\n"
           "them in one block. From 4 GiB of audio on the file is RF64. The output is written beside FILE.wav\n"
           "and renamed over it once complete: a failed render leaves the old file as it was.\n"
           "Exit status: 0 on success, 1 when rendering fails, 2 for a command-line error or a limit.\n";
}
