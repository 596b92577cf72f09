/*
 * Runs the renderers as child processes and provides the files the tests trade with them. run()
 * starts a program, collects its merged output on the calling thread while a watchdog thread kills
 * it once the timeout passes, and records the exit code only for a program that finished in time.
 * readWav loads a whole WAV file into memory. The note overload of writeMidiFile turns beats into
 * ticks and passes the result to the sequence overload, which adds a tempo track. ScratchFolder
 * makes a new temporary directory and deletes it along with everything in it.
 */
#include "Host/HostTools.h"

#include <atomic>
#include <thread>

namespace hostTools
{
juce::File renderer()       { return juce::File (BRINDLE_RENDER_PATH); }
juce::File directRenderer() { return juce::File (BRINDLE_DIRECT_RENDER_PATH); }
juce::File examplesFolder() { return juce::File (BRINDLE_EXAMPLES_PATH); }

Result run (const juce::File& program, const juce::StringArray& arguments, int timeoutMs)
{
    juce::StringArray command;
    command.add (program.getFullPathName());
    command.addArray (arguments);

    Result result;
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = "could not start " + program.getFullPathName();
        return result;
    }

    // Reading the output returns only when the program closes it, so a program that hangs is
    // stopped by a watchdog, which also ends the read.
    juce::WaitableEvent outputRead;
    // Atomic because the watchdog thread sets it and this thread reads it after the join.
    std::atomic<bool> killed { false };
    std::thread watchdog ([&] {
        if (! outputRead.wait (timeoutMs))
        {
            killed = true;
            process.kill();
        }
    });

    result.output = process.readAllProcessOutput();
    // Signalling before the join wakes the watchdog at once, so it exits without killing;
    // otherwise the join would always wait the full timeout.
    outputRead.signal();
    watchdog.join();

    // A program can close its output and still keep running, so it gets one more timeout to exit.
    // exitCode stays at -1 on this path and when start fails.
    if (killed || ! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        result.output << "\n(killed after " << timeoutMs << " ms)";
        return result;
    }

    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

Wav readWav (const juce::File& file)
{
    Wav wav;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return wav;

    wav.sampleRate = reader->sampleRate;
    wav.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    wav.usesFloat = reader->usesFloatingPointData;
    wav.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&wav.audio, 0, wav.audio.getNumSamples(), 0, true, true);
    return wav;
}

void writeMidiFile (const juce::File& file, const std::vector<MidiNote>& notes, double bpm)
{
    juce::MidiMessageSequence track;
    for (const auto& note : notes)
    {
        // Beats become ticks at 960 per beat: startBeat 1.5 is placed at tick 1440.
        track.addEvent (juce::MidiMessage::noteOn (1, note.number, static_cast<juce::uint8> (100)), note.startBeat * ticksPerBeat);
        track.addEvent (juce::MidiMessage::noteOff (1, note.number), (note.startBeat + note.lengthBeats) * ticksPerBeat);
    }
    // A long note's note-off can land after a later note-on, so events are put back in time order.
    track.sort();
    writeMidiFile (file, track, bpm);
}

void writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& track, double bpm)
{
    juce::MidiMessageSequence tempo;
    // Microseconds per quarter note: 120 BPM gives 60000000 / 120 = 500000.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm)), 0.0);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (tempo);
    midi.addTrack (track);

    // FileOutputStream writes after any existing content, so an old file would otherwise keep its
    // bytes at the front.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    midi.writeTo (stream, 1);
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("brindle-host-test", "", false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}
} // namespace hostTools
