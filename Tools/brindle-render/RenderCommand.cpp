#include "RenderCommand.h"

#include "MidiSong.h"
#include "OfflineRenderer.h"
#include "StateDocuments.h"

#include <juce_audio_formats/juce_audio_formats.h>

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

juce::String writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    if (! file.getParentDirectory().isDirectory())
        return "cannot write " + file.getFullPathName() + ": the folder does not exist";

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return "cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, 2, bits, {}, 0));

    if (writer == nullptr)
        return "cannot write a " + juce::String (bits) + "-bit WAV file at " + juce::String (rate) + " Hz";

    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return "writing " + file.getFullPathName() + " failed";

    writer.reset();
    return {};
}

juce::String dbText (double gain)
{
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -1000.0), 1) + " dBFS"
                      : juce::String ("-inf dBFS");
}

void drawProgress (int done, int total)
{
    constexpr int width = 40;
    const auto fraction = total > 0 ? static_cast<double> (done) / total : 1.0;
    const auto filled = static_cast<int> (fraction * width);
    std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
              << std::string (static_cast<size_t> (width - filled), '-') << "] "
              << static_cast<int> (fraction * 100.0) << "%" << std::flush;

    if (done >= total)
        std::cerr << "\r" << std::string (width + 8, ' ') << "\r" << std::flush;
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

    MidiSong song;
    if (options.midi)
        if (const auto error = MidiSong::load (*options.midi, options.sampleRate, song); error.isNotEmpty())
            return fail (error, exitFailure);

    const auto numSamples64 = options.seconds ? std::llround (*options.seconds * options.sampleRate)
                                              : song.lastEventSample + 1 + std::llround (options.tailSeconds * options.sampleRate);
    if (numSamples64 > std::numeric_limits<int>::max() / 2)
        return fail ("the render would be too long", exitUsage);

    const auto numSamples = static_cast<int> (numSamples64);
    const OfflineRenderer renderer ({ options.blockSize });

    juce::String error;
    auto processor = loader (options, error);
    if (processor == nullptr)
        return fail (error, exitFailure);

    if (error = applyInstrumentDocuments (*processor, options); error.isNotEmpty())
        return fail (error, exitFailure);

    std::vector<ParameterChange> changes;
    for (const auto& setting : options.settings)
    {
        auto* parameter = plainParameters::findOn (*processor, setting.range.id);
        if (parameter == nullptr)
            return fail ("the plug-in has no parameter \"" + juce::String (setting.range.id) + "\"", exitFailure);

        changes.push_back ({ 0, parameter, plainParameters::toNormalised (setting.range, setting.plainValue) });
    }

    const bool showProgress = isatty (fileno (stderr)) != 0 && numSamples > progressBarMinimumSeconds * options.sampleRate;
    OfflineRenderer::Progress progress;
    if (showProgress)
        progress = drawProgress;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto audio = renderer.render (*processor, options.sampleRate, song.events, numSamples, changes, progress);
    const auto renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    processor = nullptr; // unloaded before the file is written, as a host closes a plug-in

    if (error = writeWav (options.out, audio, options.sampleRate, options.bits); error.isNotEmpty())
        return fail (error, exitFailure);

    const auto lengthSeconds = numSamples / options.sampleRate;
    const auto peak = static_cast<double> (juce::jmax (audio.getMagnitude (0, 0, numSamples), audio.getMagnitude (1, 0, numSamples)));
    // Both channels together: the root of the mean of the two channels' mean squares.
    const auto left = static_cast<double> (audio.getRMSLevel (0, 0, numSamples));
    const auto right = static_cast<double> (audio.getRMSLevel (1, 0, numSamples));
    const auto rms = std::sqrt ((left * left + right * right) / 2.0);

    std::cout << options.out.getFileName() << ": " << juce::String (lengthSeconds, 3) << " s (" << numSamples
              << " samples at " << juce::String (options.sampleRate, 0) << " Hz, " << options.bits << "-bit), peak "
              << dbText (peak) << ", RMS " << dbText (rms) << ", rendered in " << juce::String (renderSeconds, 3)
              << " s (" << (renderSeconds > 0.0 ? juce::String (lengthSeconds / renderSeconds, 1) : juce::String ("inf"))
              << "x real time)\n";
    return 0;
}
