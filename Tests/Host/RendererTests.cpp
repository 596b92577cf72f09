/*
 * End-to-end tests of the renderer program, run as a separate process through hostTools::run and
 * judged by exit code, printed output and the WAV file read back. Argument errors exit with 2, and
 * problems with files, documents, the plug-in or the output folder exit with 1. Several tests
 * render the same arguments through the hosted plug-in and through the directly linked processor
 * (hostTools::directRenderer), and require firstMismatch to return -1, meaning no sample differs.
 * Other tests cover sample formats, tempo-accurate event timing, how instrument documents land in
 * slots, the band-limited switch, and how MIDI file formats are handled.
 */
#include "Host/HostTools.h"
#include "Host/HostedBrindle.h"
#include "Engine/ParameterTable.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
class Renderer : public ::testing::Test
{
protected:
    // Runs the hosted renderer with exactly these arguments and returns its exit code and output.
    hostTools::Result render (juce::StringArray arguments) const
    {
        return hostTools::run (hostTools::renderer(), arguments);
    }

    // Writes text into a named file in the scratch folder and returns that file, for building
    // malformed or hand-made input documents.
    juce::File write (const juce::String& name, const juce::String& text) const
    {
        const auto file = scratch.file (name);
        file.replaceWithText (text);
        return file;
    }

    juce::String out() const { return scratch.file ("out.wav").getFullPathName(); }

    hostTools::ScratchFolder scratch;
};

// One error case. By the table, exitCode is 2 for bad arguments and 1 for inputs that exist but
// fail to read or load.
struct ErrorCase
{
    const char* label;
    std::vector<juce::String> arguments; // "@name" stands for a file of that name in the scratch folder
    int exitCode;
    // Every part must appear in the output, in addition to the "error:" prefix checked for every
    // case.
    std::vector<const char*> messageParts;
};

TEST_F (Renderer, ErrorsSayWhatIsWrongAndExitNonZero)
{
    // Each input file is malformed in exactly one way, matching one case below.
    write ("notes.txt", "these are not MIDI bytes");
    write ("text.brall", "not JSON at all {");
    write ("array.brall", "[1, 2, 3]");
    // The type differs from the expected one only by letter case, so the case checks that the type
    // comparison is case-sensitive.
    write ("wrongtype.brall", "{\"type\": \"Brindle_all\", \"samples\": []}");
    write ("notype.brsmp", "{\"sample\": {}}");
    // A correctly typed bank document, used to check that handing it over as an ornament is
    // refused.
    write ("bank.brorn", "{\"type\": \"Brindle_All\"}");
    // An empty directory exists under a plug-in-like name but holds nothing loadable, so it
    // reaches "cannot load" rather than "not found".
    scratch.file ("empty.vst3").createDirectory();
    // This folder is never created, so writing into it must fail.
    const auto missing = scratch.file ("missing").getFullPathName();

    // The numeric cases cover trailing characters, a sign alone, a fraction and values on either
    // side of the range; the range text quoted in each case must be what the renderer prints for
    // that parameter.
    const std::vector<ErrorCase> cases {
        { "no arguments", {}, 2, { "--out" } },
        { "no length", { "--out", "@x.wav" }, 2, { "--midi", "--seconds" } },
        { "unknown option", { "--out", "@x.wav", "--seconds", "1", "--loud" }, 2, { "--loud" } },
        { "option without value", { "--out", "@x.wav", "--seconds" }, 2, { "--seconds", "needs a value" } },
        { "unknown parameter", { "--out", "@x.wav", "--seconds", "1", "--set", "volume=3" }, 2, { "volume" } },
        { "value out of range", { "--out", "@x.wav", "--seconds", "1", "--set", "cmdType=9" }, 2,
          { "cmdType", "out of range", "0..8" } },
        { "value below range", { "--out", "@x.wav", "--seconds", "1", "--set", "sample=0" }, 2, { "sample", "1..16" } },
        { "value not a number", { "--out", "@x.wav", "--seconds", "1", "--set", "noteVol=F" }, 2, { "noteVol", "not a number" } },
        { "value with trailing characters", { "--out", "@x.wav", "--seconds", "1", "--set", "cmdType=3-1" }, 2,
          { "cmdType", "not a number" } },
        { "value that is a sign alone", { "--out", "@x.wav", "--seconds", "1", "--set", "noteVol=-" }, 2,
          { "noteVol", "not a number" } },
        { "value with a fraction", { "--out", "@x.wav", "--seconds", "1", "--set", "cmdType=2.5" }, 2,
          { "cmdType", "whole number" } },
        { "switch out of range", { "--out", "@x.wav", "--seconds", "1", "--set", "bandLimited=2" }, 2,
          { "bandLimited", "out of range", "0..1" } },
        { "bad bits", { "--out", "@x.wav", "--seconds", "1", "--bits", "20" }, 2, { "--bits" } },
        { "bad rate", { "--out", "@x.wav", "--seconds", "1", "--rate", "0" }, 2, { "--rate" } },
        { "rate with a second point", { "--out", "@x.wav", "--seconds", "1", "--rate", "44100.0.5" }, 2, { "--rate" } },
        { "tail that is a point alone", { "--out", "@x.wav", "--seconds", "1", "--tail", "." }, 2, { "--tail" } },
        { "bad block", { "--out", "@x.wav", "--seconds", "1", "--block", "0" }, 2, { "--block" } },
        { "missing MIDI file", { "--out", "@x.wav", "--midi", "@nothing.mid" }, 1, { "not found", "nothing.mid" } },
        { "not a MIDI file", { "--out", "@x.wav", "--midi", "@notes.txt" }, 1, { "not a standard MIDI file" } },
        { "missing bank", { "--out", "@x.wav", "--seconds", "1", "--bank", "@nothing.brall" }, 1, { "not found" } },
        { "bank not JSON", { "--out", "@x.wav", "--seconds", "1", "--bank", "@text.brall" }, 1, { "refused", "not JSON" } },
        { "bank not an object", { "--out", "@x.wav", "--seconds", "1", "--bank", "@array.brall" }, 1,
          { "refused", "not a JSON object" } },
        { "bank of the wrong type", { "--out", "@x.wav", "--seconds", "1", "--bank", "@wrongtype.brall" }, 1,
          { "refused", "\"Brindle_all\"", "expected \"Brindle_All\"" } },
        { "sample without type", { "--out", "@x.wav", "--seconds", "1", "--sample", "@notype.brsmp" }, 1,
          { "refused", "missing", "Brindle_Sample" } },
        { "bank given as ornament", { "--out", "@x.wav", "--seconds", "1", "--ornament", "@bank.brorn" }, 1,
          { "refused", "Brindle_Ornament" } },
        { "missing plug-in", { "--out", "@x.wav", "--seconds", "1", "--plugin", "@none.vst3" }, 1, { "plug-in not found" } },
        { "folder that is no plug-in", { "--out", "@x.wav", "--seconds", "1", "--plugin", "@empty.vst3" }, 1,
          { "cannot load", "empty.vst3" } },
        { "output folder missing", { "--out", missing + "/x.wav", "--seconds", "1" }, 1, { "folder does not exist" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::StringArray arguments;
        for (const auto& argument : c.arguments)
            arguments.add (argument.startsWith ("@") ? scratch.file (argument.substring (1)).getFullPathName() : argument);

        const auto result = render (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains ("error:")) << result.output;
        for (const auto* part : c.messageParts)
            EXPECT_TRUE (result.output.contains (part)) << "no \"" << part << "\" in: " << result.output;
        // No failing run may leave the output file behind.
        EXPECT_FALSE (scratch.file ("x.wav").exists());
    }
}

TEST_F (Renderer, HelpListsTheOptions)
{
    const auto result = render ({ "--help" });
    EXPECT_EQ (result.exitCode, 0);
    for (const auto* option : { "--midi", "--out", "--bits", "--plugin", "--bank", "--sample", "--ornament", "--set",
                                "--rate", "--block", "--tail", "--seconds" })
        EXPECT_TRUE (result.output.contains (option)) << option;
}

// Every parameter of the plug-in's table is listed, on its own line with its range, default and
// name, followed by the text of each of its values where they have one.
TEST_F (Renderer, HelpListsEveryParameterOfTheTable)
{
    const auto help = render ({ "--help" }).output;
    const auto lines = juce::StringArray::fromLines (help);

    // Each row of the parameter table must have its own help line, found by its id.
    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        int at = 0;
        // The line must start with two spaces, the id and a space; the trailing space stops one id
        // from matching another id that it is a prefix of.
        while (at < lines.size() && ! lines[at].startsWith ("  " + juce::String (row.id) + " "))
            ++at;
        ASSERT_LT (at, lines.size()) << help;

        const auto& line = lines[at];
        // Spaces on both sides of the range prevent a partial match, for example "1..16" inside
        // "11..160".
        EXPECT_TRUE (line.contains (" " + juce::String (row.minimum) + ".." + juce::String (row.maximum) + " ")) << line;
        EXPECT_TRUE (line.contains ("default " + juce::String (row.defaultValue) + " ")) << line;
        EXPECT_TRUE (line.contains (row.name)) << line;

        // The values' texts, wrapped onto the lines that follow.
        auto entry = line;
        // Continuation lines start with five spaces and are joined with single spaces, so a value
        // text wrapped across lines still matches as a whole.
        for (int i = at + 1; i < lines.size() && lines[i].startsWith ("     "); ++i)
            entry << " " << lines[i].trim();
        // Texts that only put a unit after the number are said once: shown as "N st".
        const auto unit = juce::String (row.numTexts > 0 ? row.texts[0] : "").fromFirstOccurrenceOf (juce::String (row.minimum), false, false);
        const auto unitOnly = entry.contains ("shown as \"N" + unit + "\"");
        // Value i stands for minimum + i. It must be listed as "value=text", or, when the help
        // uses the unit shorthand, its text must be exactly that number followed by the unit.
        for (int i = 0; i < row.numTexts; ++i)
            EXPECT_TRUE (entry.contains (juce::String (row.minimum + i) + "=" + row.texts[i])
                         || (unitOnly && juce::String (row.texts[i]) == juce::String (row.minimum + i) + unit))
                << entry;
    }
}

TEST_F (Renderer, WritesStereoWavInEachSampleFormatWithSummary)
{
    const auto midi = scratch.file ("song.mid");
    // Notes are given as start beat, length in beats and note number at 120 BPM, so the last
    // note-off falls at beat 2, which is one second.
    hostTools::writeMidiFile (midi, { { 0.0, 1.0, 69 }, { 1.5, 0.5, 64 } }, 120.0);

    // The 32-bit float render is the reference, with zero tolerance against itself; integer
    // formats may differ by their rounding, with a looser bound for 16 bits than for 24.
    struct Format { int bits; bool isFloat; float tolerance; };
    std::optional<juce::AudioBuffer<float>> floatAudio;

    // Float comes first so that its audio is stored as the reference before the integer formats
    // are compared with it.
    for (const auto& format : { Format { 32, true, 0.0f }, Format { 24, false, 1.0e-6f }, Format { 16, false, 1.0e-4f } })
    {
        SCOPED_TRACE (format.bits);
        const auto result = render ({ "--midi", midi.getFullPathName(), "--out", out(), "--bits", juce::String (format.bits),
                                      "--rate", "44100", "--tail", "0.5" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("x real time")) << result.output;
        EXPECT_TRUE (result.output.contains ("peak")) << result.output;
        EXPECT_TRUE (result.output.contains ("RMS")) << result.output;

        const auto wav = hostTools::readWav (scratch.file ("out.wav"));
        EXPECT_EQ (wav.sampleRate, 44100.0);
        EXPECT_EQ (wav.bitsPerSample, format.bits);
        EXPECT_EQ (wav.usesFloat, format.isFloat);
        ASSERT_EQ (wav.audio.getNumChannels(), 2);
        // The last event (the note-off at beat 2 = 1 s) plus the half-second tail.
        EXPECT_EQ (wav.audio.getNumSamples(), 44100 + 1 + 22050);
        // The first second must reach at least 0.05, so a silent render cannot pass.
        EXPECT_GT (wav.audio.getMagnitude (0, 0, 44100), 0.05f);

        if (! floatAudio)
            floatAudio = wav.audio;
        else
            EXPECT_LE (hostedBrindle::maxDifference (*floatAudio, wav.audio), format.tolerance);
    }
}

TEST_F (Renderer, EventsLandOnTheRoundedSamplePositionAcrossTempoChanges)
{
    // 100 ticks per beat; beat 0..2 at 120 BPM (0.5 s per beat), then 75 BPM (0.8 s per beat).
    juce::MidiMessageSequence tempo, notes;
    // 500000 µs per quarter note is 120 BPM and 800000 is 75 BPM. Tick 200 is beat 2 at 100 ticks
    // per beat, which is 1.0 s.
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (800000), 200.0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 250.0); // 1.0 s + 0.4 s
    juce::MidiFile file;
    file.setTicksPerQuarterNote (100);
    file.addTrack (tempo);
    file.addTrack (notes);
    const auto midi = scratch.file ("tempo.mid");
    {
        juce::FileOutputStream stream (midi);
        // Written as format 1, because the tempo map and the notes are on separate tracks.
        file.writeTo (stream, 1);
    }

    const auto rate = 22050.0; // 1.4 s x 22050 = 30870
    const auto result = render ({ "--midi", midi.getFullPathName(), "--out", out(), "--rate", "22050", "--tail", "0.1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto wav = hostTools::readWav (scratch.file ("out.wav"));
    // The sample count is the note-off sample (30870), plus one for that sample itself, plus 0.1 s
    // of tail (2205), giving 33076.
    ASSERT_EQ (wav.audio.getNumSamples(), 30870 + 1 + static_cast<int> (0.1 * rate));
    // Sound must be present up to the last sample before the note-off, and the output must be
    // exactly silent from sample 30870 on. An off-by-one in either direction fails one of the two
    // checks.
    EXPECT_GT (wav.audio.getMagnitude (0, 30000, 870), 0.0f) << "the note stopped early";
    EXPECT_EQ (wav.audio.getMagnitude (0, 30870, wav.audio.getNumSamples() - 30870), 0.0f) << "the note-off came late";
}

TEST_F (Renderer, HostedRenderEqualsTheDirectlyLinkedProcessor)
{
    const auto midi = hostTools::examplesFolder().getChildFile ("demo.mid");
    // The same settings, including a 300-sample block, go to both renderers, so any difference
    // must come from hosting.
    const juce::StringArray settings { "--set", "ornament=3", "--set", "cmdType=3", "--set", "cmdSpeed=1",
                                       "--set", "cmdSteps=12", "--set", "perfectTune=0", "--block", "300" };

    auto arguments = settings;
    arguments.addArray (juce::StringArray { "--midi", midi.getFullPathName(), "--out", out() });
    const auto hosted = render (arguments);
    ASSERT_EQ (hosted.exitCode, 0) << hosted.output;

    arguments = settings;
    const auto directOut = scratch.file ("direct.wav").getFullPathName();
    arguments.addArray (juce::StringArray { "--midi", midi.getFullPathName(), "--out", directOut });
    // The directly linked renderer accepts the same command line and writes its own file.
    const auto direct = hostTools::run (hostTools::directRenderer(), arguments);
    ASSERT_EQ (direct.exitCode, 0) << direct.output;

    const auto a = hostTools::readWav (scratch.file ("out.wav"));
    const auto b = hostTools::readWav (scratch.file ("direct.wav"));
    // The render must be longer than 48000 × 10 samples and audible, so the equality check below
    // covers a long, non-silent stretch.
    ASSERT_GT (a.audio.getNumSamples(), 48000 * 10);
    EXPECT_GT (a.audio.getMagnitude (0, 0, a.audio.getNumSamples()), 0.05f);
    // -1 means no sample differs between the two renders.
    EXPECT_EQ (hostedBrindle::firstMismatch (a.audio, b.audio), -1);
}
// Instrument documents go in through the plug-in's state; a single sample or ornament lands in the
// active slot, exactly as if a bank had carried it there.
TEST_F (Renderer, DocumentsReachTheActiveSlotsThroughTheState)
{
    const auto demoBank = hostTools::examplesFolder().getChildFile ("demo.brall");
    const auto demo = juce::JSON::parse (demoBank.loadFileAsString());
    ASSERT_TRUE (demo.isObject());

    // The second sample and the first ornament of the demo bank become the documents to load.
    const auto drum = demo["samples"][1];
    const auto arpeggio = demo["ornaments"][0];

    // A sample document wraps the sample object under "sample"; an ornament document is the
    // ornament object itself with a type added.
    auto sampleDocument = std::make_unique<juce::DynamicObject>();
    sampleDocument->setProperty ("type", "Brindle_Sample");
    sampleDocument->setProperty ("sample", drum);
    const auto sampleFile = write ("drum.brsmp", juce::JSON::toString (juce::var (sampleDocument.release())));

    // A clone is used so that adding "type" leaves the demo's own ornament object untouched.
    juce::var ornamentDocument (arpeggio.getDynamicObject()->clone().get());
    ornamentDocument.getDynamicObject()->setProperty ("type", "Brindle_Ornament");
    const auto ornamentFile = write ("arp.brorn", juce::JSON::toString (ornamentDocument));

    // The demo bank with the drum in slot 5 and the arpeggio in ornament slot 7.
    auto moved = juce::JSON::parse (demoBank.loadFileAsString());
    // Slots on the command line count from 1, so slot 5 is index 4 and ornament slot 7 is index 6.
    moved["samples"].getArray()->set (4, drum);
    moved["ornaments"].getArray()->set (6, arpeggio);
    const auto movedFile = write ("moved.brall", juce::JSON::toString (moved));

    const auto midi = scratch.file ("song.mid");
    hostTools::writeMidiFile (midi, { { 0.0, 1.0, 60 }, { 1.0, 1.5, 67 } }, 120.0);

    const auto renderWith = [&] (const juce::String& name, const std::vector<juce::String>& documents)
    {
        juce::StringArray arguments;
        for (const auto& argument : documents)
            arguments.add (argument);
        arguments.addArray (juce::StringArray { "--midi", midi.getFullPathName(), "--out", scratch.file (name).getFullPathName(),
                                                "--set", "sample=5", "--set", "ornament=7", "--tail", "0.2" });
        const auto result = render (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return hostTools::readWav (scratch.file (name)).audio;
    };

    // The files render must match the moved bank render sample for sample, and must differ from
    // the plain demo bank render, which proves the documents changed the sound.
    const auto fromFiles = renderWith ("files.wav", { "--bank", demoBank.getFullPathName(), "--sample",
                                                      sampleFile.getFullPathName(), "--ornament", ornamentFile.getFullPathName() });
    const auto fromBank = renderWith ("bank.wav", { "--bank", movedFile.getFullPathName() });
    const auto plain = renderWith ("plain.wav", { "--bank", demoBank.getFullPathName() });

    ASSERT_GT (fromFiles.getNumSamples(), 0);
    EXPECT_GT (fromFiles.getMagnitude (0, 0, fromFiles.getNumSamples()), 0.0f);
    EXPECT_EQ (hostedBrindle::firstMismatch (fromFiles, fromBank), -1);
    EXPECT_NE (hostedBrindle::firstMismatch (fromFiles, plain), -1) << "the documents made no difference";
}

// A lone ornament file is heard: with no ornament selected (slot 0 plays none) it goes into slot 1,
// which the render selects, exactly as if a bank had carried it there and ornament 1 were set.
// With an ornament selected it goes into that slot and the selection stays.
TEST_F (Renderer, LoneOrnamentFileGoesIntoSlotOneAndIsSelected)
{
    const auto demoBank = hostTools::examplesFolder().getChildFile ("demo.brall");
    // The demo bank's third ornament is the one used as the lone ornament file.
    const auto octave = juce::JSON::parse (demoBank.loadFileAsString())["ornaments"][2];
    ASSERT_TRUE (octave.isObject());

    juce::var ornamentDocument (octave.getDynamicObject()->clone().get());
    ornamentDocument.getDynamicObject()->setProperty ("type", "Brindle_Ornament");
    const auto ornamentFile = write ("octave.brorn", juce::JSON::toString (ornamentDocument));

    auto moved = juce::JSON::parse (demoBank.loadFileAsString());
    // The moved bank holds the ornament at index 0 (slot 1) and index 4 (slot 5), one for each
    // comparison below.
    moved["ornaments"].getArray()->set (0, octave);
    moved["ornaments"].getArray()->set (4, octave);
    const auto movedFile = write ("moved.brall", juce::JSON::toString (moved));

    const auto midi = scratch.file ("song.mid");
    hostTools::writeMidiFile (midi, { { 0.0, 1.0, 60 }, { 1.0, 1.5, 67 } }, 120.0);

    // The base arguments select no ornament, so only the extra arguments decide the selection;
    // when summary is given, it receives the run's output.
    const auto renderWith = [&] (const juce::String& name, const juce::StringArray& extra, juce::String* summary = nullptr)
    {
        auto arguments = juce::StringArray { "--midi", midi.getFullPathName(), "--out", scratch.file (name).getFullPathName(),
                                             "--set", "sample=1", "--tail", "0.2" };
        arguments.addArray (extra);
        const auto result = render (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        if (summary != nullptr)
            *summary = result.output;
        return hostTools::readWav (scratch.file (name)).audio;
    };

    juce::String summary;
    const auto lone = renderWith ("lone.wav", { "--bank", demoBank.getFullPathName(), "--ornament", ornamentFile.getFullPathName() }, &summary);
    // The reference render selects ornament 1 explicitly, which the lone-file render is expected
    // to do on its own.
    const auto fromBank = renderWith ("bank.wav", { "--bank", movedFile.getFullPathName(), "--set", "ornament=1" });
    const auto without = renderWith ("plain.wav", { "--bank", demoBank.getFullPathName() });

    ASSERT_GT (lone.getNumSamples(), 0);
    EXPECT_EQ (hostedBrindle::firstMismatch (lone, fromBank), -1);
    EXPECT_NE (hostedBrindle::firstMismatch (lone, without), -1) << "the ornament file was not heard";
    EXPECT_TRUE (summary.contains ("octave.brorn: into ornament slot 1, selected (no ornament was selected)")) << summary;

    // An ornament chosen on the command line keeps its slot.
    const auto chosen = renderWith ("chosen.wav", { "--bank", demoBank.getFullPathName(), "--ornament",
                                                    ornamentFile.getFullPathName(), "--set", "ornament=5" }, &summary);
    const auto chosenFromBank = renderWith ("chosen-bank.wav", { "--bank", movedFile.getFullPathName(), "--set", "ornament=5" });
    EXPECT_EQ (hostedBrindle::firstMismatch (chosen, chosenFromBank), -1);
    // The newline right after the slot number shows that nothing such as "selected" is reported
    // when an ornament was already chosen.
    EXPECT_TRUE (summary.contains ("octave.brorn: into ornament slot 5\n")) << summary;
}

TEST_F (Renderer, DemoBankSoundsTheSameHostedAndDirect)
{
    const auto demoBank = hostTools::examplesFolder().getChildFile ("demo.brall").getFullPathName();
    const auto midi = hostTools::examplesFolder().getChildFile ("demo.mid").getFullPathName();

    // Each of the first four demo samples is compared separately, with the ornament and envelope
    // shape fixed.
    for (const auto& sample : { "1", "2", "3", "4" })
    {
        SCOPED_TRACE (sample);
        const juce::StringArray arguments { "--midi", midi, "--bank", demoBank, "--set", juce::String ("sample=") + sample,
                                            "--set", "ornament=1", "--set", "envShape=0", "--seconds", "3" };
        auto hostedArguments = arguments;
        hostedArguments.addArray (juce::StringArray { "--out", out() });
        auto directArguments = arguments;
        directArguments.addArray (juce::StringArray { "--out", scratch.file ("direct.wav").getFullPathName() });

        const auto hosted = render (hostedArguments);
        const auto direct = hostTools::run (hostTools::directRenderer(), directArguments);
        ASSERT_EQ (hosted.exitCode, 0) << hosted.output;
        ASSERT_EQ (direct.exitCode, 0) << direct.output;

        const auto a = hostTools::readWav (scratch.file ("out.wav")).audio;
        const auto b = hostTools::readWav (scratch.file ("direct.wav")).audio;
        EXPECT_GT (a.getMagnitude (0, 0, a.getNumSamples()), 0.0f);
        EXPECT_EQ (hostedBrindle::firstMismatch (a, b), -1);
    }
}
// --set bandLimited=1 reaches the hosted plug-in: its render equals the linked processor's with
// the switch on, and differs from the sampled render.
TEST_F (Renderer, BandLimitedSwitchRendersTheSameHostedAndDirect)
{
    const auto demoBank = hostTools::examplesFolder().getChildFile ("demo.brall").getFullPathName();
    const auto midi = hostTools::examplesFolder().getChildFile ("demo.mid").getFullPathName();

    // Renders the same arguments hosted and direct, with the given switch value, into files named
    // after name.
    const auto renderBoth = [&] (const char* switchValue, const char* name) {
        const juce::StringArray arguments { "--midi", midi, "--bank", demoBank, "--set", "sample=2", "--set", "ornament=4",
                                            "--set", juce::String ("bandLimited=") + switchValue, "--seconds", "3" };
        auto hostedArguments = arguments;
        hostedArguments.addArray (juce::StringArray { "--out", scratch.file (juce::String (name) + "-hosted.wav").getFullPathName() });
        auto directArguments = arguments;
        directArguments.addArray (juce::StringArray { "--out", scratch.file (juce::String (name) + "-direct.wav").getFullPathName() });

        const auto hosted = render (hostedArguments);
        const auto direct = hostTools::run (hostTools::directRenderer(), directArguments);
        EXPECT_EQ (hosted.exitCode, 0) << hosted.output;
        EXPECT_EQ (direct.exitCode, 0) << direct.output;
        return std::pair { hostTools::readWav (scratch.file (juce::String (name) + "-hosted.wav")).audio,
                           hostTools::readWav (scratch.file (juce::String (name) + "-direct.wav")).audio };
    };

    const auto [onHosted, onDirect] = renderBoth ("1", "on");
    const auto [offHosted, offDirect] = renderBoth ("0", "off");
    ASSERT_GT (onHosted.getMagnitude (0, 0, onHosted.getNumSamples()), 0.0f);
    EXPECT_EQ (hostedBrindle::firstMismatch (onHosted, onDirect), -1);
    EXPECT_EQ (hostedBrindle::firstMismatch (offHosted, offDirect), -1);
    // The on and off renders must differ, otherwise equal hosted and direct results would prove
    // nothing about the switch.
    EXPECT_NE (hostedBrindle::firstMismatch (onHosted, offHosted), -1);
}

// Format 0 and format 1 files with the same events, split over tracks or not, render alike;
// format 2 (independent patterns) has no single timeline and is refused.
TEST_F (Renderer, MidiFormatsZeroAndOneMergeTracksAndFormatTwoIsRefused)
{
    // Adds a note on channel 1 from startTick to endTick to the given track.
    const auto note = [] (int number, double startTick, double endTick, juce::MidiMessageSequence& track)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, number, static_cast<juce::uint8> (90)), startTick);
        track.addEvent (juce::MidiMessage::noteOff (1, number), endTick);
    };

    juce::MidiMessageSequence everything, tempoOnly, first, second;
    for (auto* track : { &everything, &tempoOnly })
    {
        // 400000 µs per beat (150 BPM) from the start, then 600000 (100 BPM) from tick 480, which
        // is beat 1.
        track->addEvent (juce::MidiMessage::tempoMetaEvent (400000), 0.0);
        track->addEvent (juce::MidiMessage::tempoMetaEvent (600000), 480.0);
    }
    note (60, 0.0, 300.0, everything);
    note (60, 0.0, 300.0, first);
    note (67, 400.0, 700.0, everything);
    note (67, 400.0, 700.0, second);
    note (72, 800.0, 1000.0, everything);
    note (72, 800.0, 1000.0, first);
    // Events were added tempo first and then notes, so they are out of time order; sorting puts
    // the single track in time order.
    everything.sort();

    const auto writeFile = [this] (const juce::String& name, std::vector<const juce::MidiMessageSequence*> tracks, int format)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        for (const auto* track : tracks)
            file.addTrack (*track);

        const auto target = scratch.file (name);
        juce::FileOutputStream stream (target);
        file.writeTo (stream, format);
        return target.getFullPathName();
    };

    // Format 0 puts every event in one track; formats 1 and 2 share the tempo track and split the
    // notes over two tracks.
    const auto formatZero = writeFile ("zero.mid", { &everything }, 0);
    const auto formatOne = writeFile ("one.mid", { &tempoOnly, &first, &second }, 1);
    const auto formatTwo = writeFile ("two.mid", { &tempoOnly, &first, &second }, 2);

    const auto renderFile = [this] (const juce::String& midi, const juce::String& wavName)
    {
        const auto result = render ({ "--midi", midi, "--out", scratch.file (wavName).getFullPathName(), "--tail", "0.1" });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return hostTools::readWav (scratch.file (wavName)).audio;
    };

    // With no --rate given, the expected count works out at 48000 samples per second: 1.05 s ×
    // 48000 = 50400, and the 0.1 s tail adds 4800.
    const auto zero = renderFile (formatZero, "zero.wav");
    const auto one = renderFile (formatOne, "one.wav");
    // 1000 ticks: 480 at 0.4 s per beat, then 520 at 0.6 s per beat = 1.05 s; plus the tail.
    EXPECT_EQ (zero.getNumSamples(), 50400 + 1 + 4800);
    EXPECT_GT (zero.getMagnitude (0, 0, zero.getNumSamples()), 0.0f);
    // The tracks of format 1 must merge into the same timeline as the single track of format 0.
    EXPECT_EQ (hostedBrindle::firstMismatch (zero, one), -1);

    // The refusal exits with 1 and names format 2 in its message.
    const auto refused = render ({ "--midi", formatTwo, "--out", out() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("format 2")) << refused.output;
}
} // namespace
