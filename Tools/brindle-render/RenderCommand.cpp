/*
 * Runs the renderer from arguments to exit status. run parses the options, answers --help and
 * --list-banks directly, and otherwise calls render. render checks everything it can before
 * loading the plug-in: the output against every input, the MIDI song, the render length, the
 * events per block and the WAV size and free space. Only then does it read the instrument files,
 * load and set up the processor, and open the output. Each step returns a Failure carrying a
 * message and status, and the first one ends the run. report prints it, adding a --help hint only
 * for usage errors.
 */
#include "RenderCommand.h"

#include "MidiSong.h"
#include "OfflineRenderer.h"
#include "OutputFile.h"
#include "RenderLimits.h"
#include "StateDocuments.h"
#include "WavStreamWriter.h"

#include "Import/FactoryBanks.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
// Status 1 is for failures at run time and status 2 for bad usage; only status 2 makes report
// point to --help.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// Renders shorter than this many seconds of audio finish too fast for a progress bar to help.
constexpr double progressBarMinimumSeconds = 5.0;

juce::String dbText (double gain)
{
    // The -1000 floor applies only to positive gains; zero prints "-inf dBFS". Example: a gain of
    // 0.5 prints "-6.0 dBFS".
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -1000.0), 1) + " dBFS"
                      : juce::String ("-inf dBFS");
}

juce::String secondsText (double seconds)
{
    // Three decimals: 1.5 prints "1.500 s".
    return juce::String (seconds, 3) + " s";
}

void drawProgress (std::int64_t done, std::int64_t total)
{
    constexpr int width = 40;
    // A total of zero counts as finished. Example: done 250 of 1000 gives 0.25, which is 10 '#'
    // and "25%".
    const auto fraction = total > 0 ? static_cast<double> (done) / static_cast<double> (total) : 1.0;
    const auto filled = static_cast<int> (fraction * width);
    // "\r" returns to the start of the line, so each call overwrites the previous bar.
    std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
              << std::string (static_cast<size_t> (width - filled), '-') << "] "
              << static_cast<int> (fraction * 100.0) << "%" << std::flush;

    // At the end the bar is blanked out. It is 1 + 40 + 2 + 4 = 47 characters at "100%", and width
    // + 8 = 48 spaces cover it.
    if (done >= total)
        std::cerr << "\r" << std::string (width + 8, ' ') << "\r" << std::flush;
}

// Peak and RMS of the stereo output, gathered block by block.
class Levels
{
public:
    void add (const float* left, const float* right, int numFrames) noexcept
    {
        const float* channels[] { left, right };
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[channel], numFrames);
            // The minimum is negated so that a negative swing counts toward the peak as much as a
            // positive one.
            peak = std::max ({ peak, -range.getStart(), range.getEnd() });
            squares[channel] += sumOfSquares (channels[channel], numFrames);
        }
        frames += numFrames;
    }

    double getPeak() const noexcept { return peak; }

    // Both channels together: the root of the mean of the two channels' mean squares.
    double getRms() const noexcept
    {
        // With no frames added the RMS is 0, which dbText prints as "-inf dBFS".
        if (frames == 0)
            return 0.0;
        const auto n = static_cast<double> (frames);
        // Example: a left mean square of 0.25 and a right one of 0 give sqrt(0.125), about 0.354.
        return std::sqrt ((squares[0] / n + squares[1] / n) / 2.0);
    }

private:
    // Four running sums, so that the additions do not wait for each other.
    static double sumOfSquares (const float* samples, int numFrames) noexcept
    {
        double lanes[4] {};
        int i = 0;
        // Frames are taken in groups of four. With 10 frames this loop runs twice, and the loop
        // below adds the last 2 frames into lane 0.
        for (; i + 4 <= numFrames; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] += static_cast<double> (samples[i + lane]) * static_cast<double> (samples[i + lane]);
        for (; i < numFrames; ++i)
            lanes[0] += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    // Kept as float because it comes from the samples; getPeak widens it to double.
    float peak = 0.0f;
    double squares[2] {};
    // Counts frames per channel, not samples, so getRms divides each channel's sum by the same
    // number.
    std::int64_t frames = 0;
};

// Each factory bank with its slots numbered as --set sample=N and --set ornament=N take them.
juce::String factoryBankList()
{
    const auto numbered = [] (const juce::StringArray& names)
    {
        juce::StringArray items;
        // Slots are numbered from 1, as --set takes them: names {a, b} give "1 a, 2 b".
        for (int i = 0; i < names.size(); ++i)
            items.add (juce::String (i + 1) + " " + names[i]);
        return items.joinIntoString (", ");
    };

    juce::String text;
    for (const auto& name : factoryBanks::names())
        text << name << "\n  samples:   " << numbered (factoryBanks::sampleNames (name))
             << "\n  ornaments: " << numbered (factoryBanks::ornamentNames (name)) << "\n";
    return text;
}

std::vector<juce::File> inputsOf (const RenderOptions& options, const std::optional<PluginLocation>& plugin)
{
    std::vector<juce::File> inputs;
    // Every file the run reads, plus the plug-in bundle, goes to OutputFile::check so that the
    // output cannot be one of them.
    for (const auto& input : { options.midi, options.bank, options.sample, options.ornament })
        if (input)
            inputs.push_back (*input);
    if (plugin)
        inputs.push_back (plugin->bundle);
    return inputs;
}

// Why a run stops, and the exit status it stops with.
struct Failure
{
    juce::String message;
    // Unless a step says otherwise, a failure is a run-time one.
    int status = exitFailure;
};

using MaybeFailure = std::optional<Failure>;

MaybeFailure readSong (const RenderOptions& options, MidiSong& song)
{
    // Without --midi the song stays empty; this is not an error.
    if (! options.midi)
        return std::nullopt;

    auto refusal = MidiSong::Refusal::none;
    // Only a song past the renderer's limits counts as a usage error (status 2); any other load
    // error gives status 1.
    if (const auto error = MidiSong::load (*options.midi, options.sampleRate, song, &refusal); error.isNotEmpty())
        return Failure { error, refusal == MidiSong::Refusal::pastLimit ? exitUsage : exitFailure };
    return std::nullopt;
}

// The whole length is known, and checked, before anything is rendered: --seconds, or the song and
// its tail.
MaybeFailure measureLength (const RenderOptions& options, const MidiSong& song, std::int64_t& numSamples)
{
    // The rate is cut to whole hertz for the limit and the messages.
    const auto rate = static_cast<std::int64_t> (options.sampleRate);

    if (options.seconds)
    {
        // Rounded to the nearest sample. 1.5 s at 48000 Hz gives 72000; 0.00001 s at 44100 Hz
        // gives 0.441, which rounds to 0 and is refused.
        numSamples = std::llround (*options.seconds * options.sampleRate);
        if (numSamples == 0)
            return Failure { "--seconds " + juce::String (*options.seconds) + " is less than one sample at "
                                 + juce::String (rate) + " Hz",
                             exitUsage };
        return std::nullopt;
    }

    // The +1 includes the sample of the last event. Example: a last event at sample 47999 with a 2
    // s tail at 48000 Hz gives 48000 + 96000 = 144000.
    numSamples = song.lastEventSample + 1 + std::llround (options.tailSeconds * options.sampleRate);
    if (numSamples > renderLimits::maxSeconds * rate)
        return Failure { "the last MIDI event at " + secondsText (static_cast<double> (song.lastEventSample) / options.sampleRate)
                             + " and the " + secondsText (options.tailSeconds) + " tail run past the renderer's limit of "
                             + renderLimits::maxSecondsText,
                         exitUsage };
    return std::nullopt;
}

MaybeFailure checkEventsPerBlock (const RenderOptions& options, const MidiSong& song)
{
    // Events are counted per block of the size the renderer will use, so the check matches the
    // blocks that are actually rendered.
    const auto busiest = song.events.busiestBlock (options.blockSize);
    if (busiest.numEvents <= renderLimits::maxEventsPerBlock)
        return std::nullopt;

    return Failure { options.midi->getFullPathName() + " is refused: " + juce::String (static_cast<juce::int64> (busiest.numEvents))
                         + " of its events fall into the " + juce::String (options.blockSize) + "-sample block at "
                         + secondsText (static_cast<double> (busiest.start) / options.sampleRate) + ", past the renderer's limit of "
                         + juce::String (static_cast<juce::int64> (renderLimits::maxEventsPerBlock)) + " per block",
                     exitUsage };
}

// The WAV file must be one the writer can label, and fit on the disk.
MaybeFailure checkWavFile (const RenderOptions& options, const juce::File& resolved, std::int64_t numSamples)
{
    // Refused as bad usage, because changing the length by a few samples avoids the problem.
    if (! WavStreamWriter::canWrite (numSamples, options.bits))
        return Failure { "--out " + options.out.getFullPathName() + " is refused: " + juce::String (numSamples) + " samples of "
                             + juce::String (options.bits) + "-bit stereo come within 96 bytes under 4 GiB, where the WAV "
                               "writer's RIFF size overflows before it switches to RF64; render a few samples more or fewer",
                         exitUsage };

    const auto fileBytes = WavStreamWriter::fileSize (numSamples, options.bits);
    // The volume is taken from the resolved target, the file a symbolic link names, since that is
    // where the data goes.
    const auto freeBytes = resolved.getParentDirectory().getBytesFreeOnVolume();
    // A free size of 0 is treated as unknown, and the check is skipped.
    if (freeBytes > 0 && fileBytes > freeBytes)
        return Failure { "cannot write " + options.out.getFullPathName() + ": it needs "
                             + juce::String (static_cast<double> (fileBytes) / 1.0e6, 1) + " MB and the disk has "
                             + juce::String (static_cast<double> (freeBytes) / 1.0e6, 1) + " MB free",
                         exitFailure };
    return std::nullopt;
}

// The --set values, and the ornament slot a lone ornament document went into, as changes at the
// start of the render.
MaybeFailure parameterChanges (juce::AudioProcessor& processor, const RenderOptions& options, const DocumentSlots& slots,
                               std::vector<ParameterChange>& changes)
{
    // A table ID that the loaded processor does not show is a run-time failure, not bad usage.
    const auto missing = [] (const juce::String& id) { return Failure { "the plug-in has no parameter \"" + id + "\"", exitFailure }; };

    for (const auto& setting : options.settings)
    {
        // findOn accepts either the string ID or the 31-bit number the VST3 wrapper derives from
        // it.
        auto* parameter = plainParameters::findOn (processor, setting.range.id);
        if (parameter == nullptr)
            return missing (setting.range.id);

        // Offset 0 applies the change before the first sample is rendered.
        changes.push_back ({ 0, parameter, plainParameters::toNormalised (setting.range, setting.plainValue) });
    }

    if (slots.ornamentNeedsSelecting)
    {
        auto* parameter = plainParameters::findOn (processor, "ornament");
        if (parameter == nullptr)
            return missing ("ornament");

        // The ornament slot number is turned into a normalised value through the ornament
        // parameter's range in the table.
        changes.push_back ({ 0, parameter, plainParameters::toNormalised (*plainParameters::find ("ornament"), slots.ornament) });
    }
    return std::nullopt;
}

// A progress bar on a terminal, for renders long enough to need one.
OfflineRenderer::Progress progressBarFor (const RenderOptions& options, std::int64_t numSamples)
{
    // Shown only when stderr is a terminal and the render runs longer than 5 s; at 48000 Hz that
    // means more than 240000 samples.
    const bool show = isatty (fileno (stderr)) != 0
                   && static_cast<double> (numSamples) > progressBarMinimumSeconds * options.sampleRate;
    // An empty Progress gives the renderer no callback, so nothing is drawn.
    return show ? OfflineRenderer::Progress (drawProgress) : OfflineRenderer::Progress();
}

// Renders into the output, measuring the levels on the way, then unloads the processor, as a host
// closes a plug-in, and only then puts the file in place. After a failure nothing is left behind.
MaybeFailure renderToFile (std::unique_ptr<juce::AudioProcessor> processor, const RenderOptions& options, const MidiSong& song,
                           std::int64_t numSamples, const std::vector<ParameterChange>& changes, OutputFile& output,
                           Levels& levels)
{
    WavStreamWriter wav (output.createStream(), static_cast<int> (options.sampleRate), options.bits);
    const auto progress = progressBarFor (options, numSamples);

    // The tempo map is set, the processor prepared, and only then is the stream rendered.
    OfflineRenderer renderer ({ options.blockSize });
    renderer.setTempoMap (song.tempos);
    renderer.prepare (*processor, options.sampleRate);
    const auto rendered = renderer.stream (*processor, song.events, numSamples, changes,
                                           [&] (const juce::AudioBuffer<float>& block, int numFrames)
                                           {
                                               const auto* left = block.getReadPointer (0);
                                               // A one-channel processor gives jmin(1, 0) = 0, so
                                               // channel 0 is measured and written as both left and
                                               // right.
                                               const auto* right = block.getReadPointer (juce::jmin (1, block.getNumChannels() - 1));
                                               levels.add (left, right, numFrames);
                                               // Whatever the WAV writer returns becomes the block
                                               // callback's result.
                                               return wav.write (left, right, numFrames);
                                           },
                                           progress);
    // The WAV is finished and the processor released whether or not the render succeeded, before
    // the output is either discarded or committed.
    wav.finish();
    OfflineRenderer::release (*processor);
    // The function owns the processor, so it is destroyed here, before commit puts the file in
    // place.
    processor = nullptr;

    if (! rendered)
    {
        // Ends a partly drawn bar so that the error message starts on a line of its own.
        if (progress)
            std::cerr << "\n";
        output.discard();
        return Failure { output.error(), exitFailure };
    }

    // The error text comes from commit; an empty text means the file is now in place.
    if (const auto error = output.commit(); error.isNotEmpty())
        return Failure { error, exitFailure };
    return std::nullopt;
}

struct Summary
{
    std::optional<PluginLocation> plugin;
    std::int64_t numSamples = 0;
    Levels levels;
    DocumentSlots slots;
    double loadSeconds = 0.0;
    double renderSeconds = 0.0;
};

void printSummary (const RenderOptions& options, const Summary& summary)
{
    const auto lengthSeconds = static_cast<double> (summary.numSamples) / options.sampleRate;
    // RF64 is noted only when the writer's layout for this length and bit depth is RF64.
    const auto isRf64 = WavStreamWriter::layoutFor (summary.numSamples, options.bits) == WavStreamWriter::Layout::rf64;

    // The speed is the audio length over the render time: 60 s rendered in 2 s shows "30.0x"; a
    // render time of zero shows "inf".
    std::cout << options.out.getFileName() << ": " << secondsText (lengthSeconds) << " (" << summary.numSamples
              << " samples at " << static_cast<std::int64_t> (options.sampleRate) << " Hz, " << options.bits << "-bit"
              << (isRf64 ? ", RF64" : "") << "), peak " << dbText (summary.levels.getPeak()) << ", RMS "
              << dbText (summary.levels.getRms()) << ", MIDI read in " << secondsText (summary.loadSeconds)
              << ", rendered and written in " << secondsText (summary.renderSeconds) << " ("
              << (summary.renderSeconds > 0.0 ? juce::String (lengthSeconds / summary.renderSeconds, 1) : juce::String ("inf"))
              << "x real time)\n";

    if (summary.plugin)
        std::cout << "plug-in: " << summary.plugin->bundle.getFullPathName() << " (" << summary.plugin->describe() << ")\n";

    // A slot of 0 means no sample document was placed, so options.sample is read only when
    // something went in.
    if (summary.slots.sample > 0)
        std::cout << options.sample->getFileName() << ": into sample slot " << summary.slots.sample << "\n";
    if (summary.slots.ornament > 0)
        std::cout << options.ornament->getFileName() << ": into ornament slot " << summary.slots.ornament
                  << (summary.slots.ornamentNeedsSelecting ? ", selected (no ornament was selected)" : "") << "\n";
    for (const auto& notice : summary.slots.notices)
        std::cout << "not exact: " << notice << "\n";
}

double secondsSince (double startMs)
{
    // The high-resolution millisecond counter, turned into seconds.
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

// Every step from the checked options to the summary, each stopping the run with its failure.
MaybeFailure render (const RenderCommand& command, const RenderOptions& options)
{
    Summary summary;
    summary.plugin = command.pluginFor (options);

    // The output is checked before anything is read, so a clash with an input stops the run first.
    const auto target = OutputFile::check (options.out, inputsOf (options, summary.plugin));
    if (target.error.isNotEmpty())
        return Failure { target.error, target.exitStatus };

    MidiSong song;
    const auto loadStarted = juce::Time::getMillisecondCounterHiRes();
    if (auto failure = readSong (options, song))
        return failure;
    // The load time covers reading the MIDI song only.
    summary.loadSeconds = secondsSince (loadStarted);

    if (auto failure = measureLength (options, song, summary.numSamples))
        return failure;
    if (auto failure = checkEventsPerBlock (options, song))
        return failure;
    if (auto failure = checkWavFile (options, target.resolved, summary.numSamples))
        return failure;

    // Every input file is read before the plug-in is loaded: a refused one stops the run at once.
    InstrumentFiles files;
    if (auto error = readInstrumentFiles (options, files); error.isNotEmpty())
        return Failure { error, exitFailure };

    juce::String error;
    // The loader returns null and fills error when the plug-in cannot be loaded.
    auto processor = command.loader (options, error);
    if (processor == nullptr)
        return Failure { error, exitFailure };

    if (error = applyInstrumentDocuments (*processor, options, files, summary.slots); error.isNotEmpty())
        return Failure { error, exitFailure };

    std::vector<ParameterChange> changes;
    if (auto failure = parameterChanges (*processor, options, summary.slots, changes))
        return failure;

    OutputFile output;
    // The output is opened only after every check has passed and the processor has been set up.
    if (error = output.open (target.resolved); error.isNotEmpty())
        return Failure { error, exitFailure };

    const auto renderStarted = juce::Time::getMillisecondCounterHiRes();
    // The processor is moved in, so it is no longer usable here after this call.
    if (auto failure = renderToFile (std::move (processor), options, song, summary.numSamples, changes, output, summary.levels))
        return failure;
    // The render time includes writing the file and putting it in place.
    summary.renderSeconds = secondsSince (renderStarted);

    printSummary (options, summary);
    return std::nullopt;
}
} // namespace

std::optional<PluginLocation> RenderCommand::pluginFor (const RenderOptions& options) const
{
    // --plugin wins over the default location found at startup.
    if (options.plugin)
        return PluginLocation { *options.plugin, PluginLocation::Origin::commandLine };
    return defaultPlugin;
}

int RenderCommand::run (const juce::StringArray& arguments) const
{
    const auto report = [this] (const Failure& failure)
    {
        std::cerr << programName << ": error: " << failure.message << "\n";
        if (failure.status == exitUsage)
            std::cerr << "Run " << programName << " --help for the options.\n";
        return failure.status;
    };

    RenderOptions options;
    // Any parse error is bad usage and gets the --help hint.
    if (const auto error = RenderOptions::parse (arguments, options); error.isNotEmpty())
        return report ({ error, exitUsage });

    // --help is answered before --list-banks, and neither renders anything.
    if (options.help)
    {
        std::cout << RenderOptions::usage (programName);
        return 0;
    }

    if (options.listBanks)
    {
        std::cout << factoryBankList();
        return 0;
    }

    // render's Failure carries its own status to the exit.
    if (const auto failure = render (*this, options))
        return report (*failure);
    return 0;
}
