#include "RenderCommand.h"

#include "MidiSong.h"
#include "OfflineRenderer.h"
#include "OutputFile.h"
#include "RenderLimits.h"
#include "StateDocuments.h"
#include "WavStreamWriter.h"

#include "Data/FactoryBanks.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// Renders shorter than this many seconds of audio finish too fast for a progress bar to help.
constexpr double progressBarMinimumSeconds = 5.0;

juce::String dbText (double gain)
{
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -1000.0), 1) + " dBFS"
                      : juce::String ("-inf dBFS");
}

juce::String secondsText (double seconds)
{
    return juce::String (seconds, 3) + " s";
}

void drawProgress (std::int64_t done, std::int64_t total)
{
    constexpr int width = 40;
    const auto fraction = total > 0 ? static_cast<double> (done) / static_cast<double> (total) : 1.0;
    const auto filled = static_cast<int> (fraction * width);
    std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
              << std::string (static_cast<size_t> (width - filled), '-') << "] "
              << static_cast<int> (fraction * 100.0) << "%" << std::flush;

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
            peak = std::max ({ peak, -range.getStart(), range.getEnd() });
            squares[channel] += sumOfSquares (channels[channel], numFrames);
        }
        frames += numFrames;
    }

    double getPeak() const noexcept { return peak; }

    // Both channels together: the root of the mean of the two channels' mean squares.
    double getRms() const noexcept
    {
        if (frames == 0)
            return 0.0;
        const auto n = static_cast<double> (frames);
        return std::sqrt ((squares[0] / n + squares[1] / n) / 2.0);
    }

private:
    // Four running sums, so that the additions do not wait for each other.
    static double sumOfSquares (const float* samples, int numFrames) noexcept
    {
        double lanes[4] {};
        int i = 0;
        for (; i + 4 <= numFrames; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] += static_cast<double> (samples[i + lane]) * static_cast<double> (samples[i + lane]);
        for (; i < numFrames; ++i)
            lanes[0] += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    float peak = 0.0f;
    double squares[2] {};
    std::int64_t frames = 0;
};

// Each factory bank with its slots numbered as --set sample=N and --set ornament=N take them.
juce::String factoryBankList()
{
    const auto numbered = [] (const juce::StringArray& names)
    {
        juce::StringArray items;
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

std::vector<juce::File> inputsOf (const RenderOptions& options, const std::optional<juce::File>& defaultPlugin)
{
    std::vector<juce::File> inputs;
    for (const auto& input : { options.midi, options.bank, options.sample, options.ornament,
                               options.plugin ? options.plugin : defaultPlugin })
        if (input)
            inputs.push_back (*input);
    return inputs;
}
} // namespace

int RenderCommand::run (const juce::StringArray& arguments) const
{
    const auto fail = [this] (const juce::String& message, int status)
    {
        std::cerr << programName << ": error: " << message << "\n";
        if (status == exitUsage)
            std::cerr << "Run " << programName << " --help for the options.\n";
        return status;
    };

    RenderOptions options;
    if (const auto error = RenderOptions::parse (arguments, options); error.isNotEmpty())
        return fail (error, exitUsage);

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

    const auto rate = static_cast<std::int64_t> (options.sampleRate);

    const auto target = OutputFile::check (options.out, inputsOf (options, defaultPlugin));
    if (target.error.isNotEmpty())
        return fail (target.error, target.exitStatus);

    const auto loadStarted = juce::Time::getMillisecondCounterHiRes();
    MidiSong song;
    if (options.midi)
    {
        auto refusal = MidiSong::Refusal::none;
        if (const auto error = MidiSong::load (*options.midi, options.sampleRate, song, &refusal); error.isNotEmpty())
            return fail (error, refusal == MidiSong::Refusal::pastLimit ? exitUsage : exitFailure);
    }
    const auto loadSeconds = (juce::Time::getMillisecondCounterHiRes() - loadStarted) / 1000.0;

    // The whole length is known, and checked, before anything is rendered.
    std::int64_t numSamples = 0;
    if (options.seconds)
    {
        numSamples = std::llround (*options.seconds * options.sampleRate);
        if (numSamples == 0)
            return fail ("--seconds " + juce::String (*options.seconds) + " is less than one sample at "
                       + juce::String (rate) + " Hz", exitUsage);
    }
    else
    {
        numSamples = song.lastEventSample + 1 + std::llround (options.tailSeconds * options.sampleRate);
        if (numSamples > renderLimits::maxSeconds * rate)
            return fail ("the last MIDI event at " + secondsText (static_cast<double> (song.lastEventSample) / options.sampleRate)
                       + " and the " + secondsText (options.tailSeconds) + " tail run past the renderer's limit of "
                       + renderLimits::maxSecondsText, exitUsage);
    }

    if (const auto busiest = song.events.busiestBlock (options.blockSize); busiest.numEvents > renderLimits::maxEventsPerBlock)
        return fail (options.midi->getFullPathName() + " is refused: " + juce::String (static_cast<juce::int64> (busiest.numEvents))
                   + " of its events fall into the " + juce::String (options.blockSize) + "-sample block at "
                   + secondsText (static_cast<double> (busiest.start) / options.sampleRate) + ", past the renderer's limit of "
                   + juce::String (static_cast<juce::int64> (renderLimits::maxEventsPerBlock)) + " per block", exitUsage);

    const auto layout = WavStreamWriter::layoutFor (numSamples, options.bits);
    const auto fileBytes = WavStreamWriter::fileSize (numSamples, options.bits, layout);
    const auto freeBytes = target.resolved.getParentDirectory().getBytesFreeOnVolume();
    if (freeBytes > 0 && fileBytes > freeBytes)
        return fail ("cannot write " + options.out.getFullPathName() + ": it needs "
                   + juce::String (static_cast<double> (fileBytes) / 1.0e6, 1) + " MB and the disk has "
                   + juce::String (static_cast<double> (freeBytes) / 1.0e6, 1) + " MB free", exitFailure);

    juce::String error;
    auto processor = loader (options, error);
    if (processor == nullptr)
        return fail (error, exitFailure);

    DocumentSlots slots;
    if (error = applyInstrumentDocuments (*processor, options, slots); error.isNotEmpty())
        return fail (error, exitFailure);

    std::vector<ParameterChange> changes;
    for (const auto& setting : options.settings)
    {
        auto* parameter = plainParameters::findOn (*processor, setting.range.id);
        if (parameter == nullptr)
            return fail ("the plug-in has no parameter \"" + juce::String (setting.range.id) + "\"", exitFailure);

        changes.push_back ({ 0, parameter, plainParameters::toNormalised (setting.range, setting.plainValue) });
    }

    if (slots.ornamentNeedsSelecting)
    {
        auto* parameter = plainParameters::findOn (*processor, "ornament");
        if (parameter == nullptr)
            return fail ("the plug-in has no parameter \"ornament\"", exitFailure);

        changes.push_back ({ 0, parameter, plainParameters::toNormalised (*plainParameters::find ("ornament"), slots.ornament) });
    }

    OutputFile output;
    if (error = output.open (target.resolved); error.isNotEmpty())
        return fail (error, exitFailure);

    WavStreamWriter wav (output, static_cast<int> (rate), options.bits, numSamples, layout);
    Levels levels;

    const bool showProgress = isatty (fileno (stderr)) != 0
                           && static_cast<double> (numSamples) > progressBarMinimumSeconds * options.sampleRate;
    OfflineRenderer::Progress progress;
    if (showProgress)
        progress = drawProgress;

    const OfflineRenderer renderer ({ options.blockSize });
    const auto started = juce::Time::getMillisecondCounterHiRes();
    renderer.prepare (*processor, options.sampleRate);
    const auto rendered = wav.writeHeader()
                       && renderer.stream (*processor, song.events, numSamples, changes,
                                           [&] (const juce::AudioBuffer<float>& block, int numFrames)
                                           {
                                               const auto* left = block.getReadPointer (0);
                                               const auto* right = block.getReadPointer (juce::jmin (1, block.getNumChannels() - 1));
                                               levels.add (left, right, numFrames);
                                               return wav.write (left, right, numFrames);
                                           },
                                           progress);
    OfflineRenderer::release (*processor);
    processor = nullptr; // unloaded before the file is put in place, as a host closes a plug-in

    if (! rendered)
    {
        if (showProgress)
            std::cerr << "\n";
        output.discard();
        return fail (output.error(), exitFailure);
    }

    if (error = output.commit(); error.isNotEmpty())
        return fail (error, exitFailure);

    const auto renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto lengthSeconds = static_cast<double> (numSamples) / options.sampleRate;

    std::cout << options.out.getFileName() << ": " << secondsText (lengthSeconds) << " (" << numSamples << " samples at "
              << rate << " Hz, " << options.bits << "-bit" << (layout == WavStreamWriter::Layout::rf64 ? ", RF64" : "")
              << "), peak " << dbText (levels.getPeak()) << ", RMS " << dbText (levels.getRms()) << ", MIDI read in "
              << secondsText (loadSeconds) << ", rendered and written in " << secondsText (renderSeconds) << " ("
              << (renderSeconds > 0.0 ? juce::String (lengthSeconds / renderSeconds, 1) : juce::String ("inf"))
              << "x real time)\n";

    if (slots.sample > 0)
        std::cout << options.sample->getFileName() << ": into sample slot " << slots.sample << "\n";
    if (slots.ornament > 0)
        std::cout << options.ornament->getFileName() << ": into ornament slot " << slots.ornament
                  << (slots.ornamentNeedsSelecting ? ", selected (no ornament was selected)" : "") << "\n";
    return 0;
}
