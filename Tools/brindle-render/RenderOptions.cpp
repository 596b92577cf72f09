#include "RenderOptions.h"

#include "RenderLimits.h"

#include "Data/FactoryBanks.h"

#include <cmath>

namespace
{
bool parseWholeNumber (const juce::String& text, int& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > 9 || ! trimmed.containsOnly ("0123456789"))
        return false;

    value = trimmed.getIntValue();
    return true;
}

// `--bank factory:NAME` takes a bank compiled into the plug-in instead of a file.
constexpr const char* factoryPrefix = "factory:";

juce::File pathArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}
} // namespace

juce::String RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options)
{
    bool outGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];

        if (option == "--help" || option == "-h")
        {
            options.help = true;
            return {};
        }

        if (option == "--list-banks")
        {
            options.listBanks = true;
            return {};
        }

        const bool takesValue = option == "--plugin" || option == "--midi" || option == "--out" || option == "--bank"
                             || option == "--sample" || option == "--ornament" || option == "--set"
                             || option == "--rate" || option == "--block" || option == "--tail"
                             || option == "--seconds" || option == "--bits";

        if (! takesValue)
            return "unknown option \"" + option + "\"";

        if (i + 1 >= arguments.size())
            return option + " needs a value";

        const auto value = arguments[++i];

        if (option == "--plugin")        options.plugin = pathArgument (value);
        else if (option == "--midi")     options.midi = pathArgument (value);
        else if (option == "--bank" && value.startsWith (factoryPrefix))
        {
            options.factoryBank = value.substring (juce::String (factoryPrefix).length());
            if (! factoryBanks::names().contains (options.factoryBank))
                return "--bank " + value + ": there is no factory bank \"" + options.factoryBank + "\" (--list-banks lists them)";
            options.bank.reset();
        }
        else if (option == "--bank")
        {
            options.bank = pathArgument (value);
            options.factoryBank.clear();
        }
        else if (option == "--sample")   options.sample = pathArgument (value);
        else if (option == "--ornament") options.ornament = pathArgument (value);
        else if (option == "--out")
        {
            options.out = pathArgument (value);
            outGiven = true;
        }
        else if (option == "--set")
        {
            Setting setting;
            const auto error = plainParameters::parseAssignment (value, setting.range, setting.plainValue);
            if (error.isNotEmpty())
                return error;

            options.settings.push_back (setting);
        }
        else if (option == "--rate")
        {
            // A whole number: the WAV header holds whole hertz, and the file must play at the rate rendered.
            double rate = 0.0;
            if (! plainParameters::parseNumber (value, rate) || rate != std::floor (rate) || rate < 8000.0 || rate > 768000.0)
                return "--rate needs a whole number of hertz from 8000 to 768000, got \"" + value + "\"";

            options.sampleRate = rate;
        }
        else if (option == "--block")
        {
            int size = 0;
            if (! parseWholeNumber (value, size) || size < 1 || size > 65536)
                return "--block needs a block size from 1 to 65536, got \"" + value + "\"";

            options.blockSize = size;
        }
        else if (option == "--tail")
        {
            double tail = 0.0;
            if (! plainParameters::parseNumber (value, tail) || tail < 0.0 || tail > 3600.0)
                return "--tail needs seconds from 0 to 3600, got \"" + value + "\"";

            options.tailSeconds = tail;
        }
        else if (option == "--seconds")
        {
            double seconds = 0.0;
            if (! plainParameters::parseNumber (value, seconds) || seconds <= 0.0
                || seconds > static_cast<double> (renderLimits::maxSeconds))
                return "--seconds needs a length above 0 and up to " + juce::String (renderLimits::maxSeconds)
                     + ", got \"" + value + "\"";

            options.seconds = seconds;
        }
        else if (option == "--bits")
        {
            int bits = 0;
            if (! parseWholeNumber (value, bits) || (bits != 16 && bits != 24 && bits != 32))
                return "--bits needs 16, 24 or 32, got \"" + value + "\"";

            options.bits = bits;
        }
    }

    if (! outGiven)
        return "--out FILE.wav is required";

    if (! options.midi && ! options.seconds)
        return "give --midi FILE.mid, --seconds S, or both";

    for (const auto& setting : options.settings)
        if (options.ornament && juce::String (setting.range.id) == "ornament" && setting.plainValue == 0.0)
            return "--ornament is refused with --set ornament=0: slot 0 plays no ornament, so it would not be heard";

    return {};
}

juce::String RenderOptions::usage (const juce::String& programName)
{
    return "Usage: " + programName + " --out FILE.wav [--midi FILE.mid] [options]\n"
           "\n"
           "Renders MIDI through the Brindle VST3 plug-in into a stereo WAV file.\n"
           "\n"
           "  --midi FILE.mid       standard MIDI file (format 0 or 1); tracks are merged, tempo changes honoured\n"
           "  --out FILE.wav        output file (required)\n"
           "  --bits 16|24|32       sample format: 16 or 24-bit integer, 32-bit float (default 32)\n"
           "  --plugin PATH         the .vst3 bundle to load (default: the one built next to this program)\n"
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
           "Parameter IDs: sample, ornament, perfectTune, envShape, envMode, manualEnvVal, ratioIdx, cmdType,\n"
           "cmdSpeed, cmdSteps, gateOn, gateOff, smpStartStep, ornStartStep, patternNoise, noteVol.\n"
           "A render lasts at most 24 hours; a MIDI file has at most 64 MiB and 10,000,000 events, at most 4096 of\n"
           "them in one block. Files past WAV's 4 GiB are written as RF64. The output is written beside FILE.wav\n"
           "and renamed over it once complete: a failed render leaves the old file as it was.\n"
           "Exit status: 0 on success, 1 when rendering fails, 2 for a command-line error or a limit.\n";
}
