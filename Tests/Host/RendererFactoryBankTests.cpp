// The renderer's factory banks and tracker files: --list-banks names every bank compiled into
// the plug-in with its samples, --bank factory:NAME plays exactly what the same bank's file plays,
// and a tracker module or sample plays the same instrument whichever form it comes in.
#include "Host/HostTools.h"
#include "Support/TrackerFixtures.h"

#include <gtest/gtest.h>

namespace
{
juce::File factoryFolder()
{
    // The factory banks sit in Resources/Factory, beside the examples folder.
    return hostTools::examplesFolder().getSiblingFile ("Resources").getChildFile ("Factory");
}

juce::Array<juce::File> factoryFiles()
{
    // Only *.brall files directly in that folder, not in subfolders.
    return factoryFolder().findChildFiles (juce::File::findFiles, false, "*.brall");
}
} // namespace

TEST (RendererFactoryBanks, ListBanksNamesEveryBankWithItsSamplesAndOrnaments)
{
    const auto files = factoryFiles();
    // At least eight banks, so an empty or moved folder fails here instead of checking nothing.
    ASSERT_GE (files.size(), 8);

    const auto listed = hostTools::run (hostTools::renderer(), { "--list-banks" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    // The listing must hold each bank's name as a line of its own, its samples on the next line
    // and its ornaments on the one after.
    const auto lines = juce::StringArray::fromLines (listed.output);

    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();
        const auto at = lines.indexOf (name);
        ASSERT_GE (at, 0) << name << " is not listed:\n" << listed.output;

        // Each bank file is JSON with "samples" and "ornaments" arrays; getArray gives null when
        // either is missing or not an array.
        const auto document = juce::JSON::parse (file.loadFileAsString());
        const auto* samples = document.getProperty ("samples", {}).getArray();
        const auto* ornaments = document.getProperty ("ornaments", {}).getArray();
        ASSERT_TRUE (samples != nullptr && ornaments != nullptr) << name;

        // Slots are listed from 1: slot 0 must appear as "1 <name>". An index past the last line
        // gives an empty string, so a missing line fails the check.
        for (int slot = 0; slot < samples->size(); ++slot)
            EXPECT_TRUE (lines[at + 1].contains (juce::String (slot + 1) + " " + (*samples)[slot].getProperty ("name", {}).toString()))
                << name << " sample " << slot + 1 << ": " << lines[at + 1];
        for (int slot = 0; slot < ornaments->size(); ++slot)
            EXPECT_TRUE (lines[at + 2].contains (juce::String (slot + 1) + " " + (*ornaments)[slot].getProperty ("name", {}).toString()))
                << name << " ornament " << slot + 1 << ": " << lines[at + 2];
    }
}

TEST (RendererFactoryBanks, AFactoryBankPlaysAsItsFileDoes)
{
    hostTools::ScratchFolder scratch;
    const auto midi = scratch.file ("notes.mid");
    hostTools::writeMidiFile (midi, { { 0.0, 1.0, 48 }, { 1.0, 1.0, 55 } }, 120.0);

    struct Case
    {
        const char* bank;
        int sample, ornament;
    };
    const Case cases[] { { "drums", 1, 1 }, { "bass", 13, 0 }, { "arps", 4, 3 } };

    for (const auto& c : cases)
    {
        // Both renders share the MIDI file and every setting; only the form of the bank differs.
        const auto render = [&] (const juce::String& bank, const juce::String& out)
        {
            return hostTools::run (hostTools::renderer(),
                                   { "--midi", midi.getFullPathName(), "--bank", bank, "--set", "sample=" + juce::String (c.sample),
                                     "--set", "ornament=" + juce::String (c.ornament), "--set", "envShape=0",
                                     "--out", scratch.file (out).getFullPathName() });
        };

        const auto fromFactory = render ("factory:" + juce::String (c.bank), "factory.wav");
        // The same bank given as its file path instead of "factory:NAME".
        const auto fromFile = render (factoryFolder().getChildFile (juce::String (c.bank) + ".brall").getFullPathName(), "file.wav");
        ASSERT_EQ (fromFactory.exitCode, 0) << fromFactory.output;
        ASSERT_EQ (fromFile.exitCode, 0) << fromFile.output;

        const auto a = hostTools::readWav (scratch.file ("factory.wav"));
        const auto b = hostTools::readWav (scratch.file ("file.wav"));
        ASSERT_EQ (a.audio.getNumSamples(), b.audio.getNumSamples()) << c.bank;
        // Without this, two silent renders would also compare equal.
        EXPECT_GT (a.audio.getMagnitude (0, 0, a.audio.getNumSamples()), 0.03f) << c.bank;

        // Exact equality, no tolerance: the compiled bank must hold the same data as its file.
        for (int i = 0; i < a.audio.getNumSamples(); ++i)
            ASSERT_EQ (a.audio.getSample (0, i), b.audio.getSample (0, i)) << c.bank << " at sample " << i;
    }
}

TEST (RendererFactoryBanks, AnUnknownFactoryBankIsRefusedBeforeRendering)
{
    hostTools::ScratchFolder scratch;
    const auto out = scratch.file ("out.wav");
    // No MIDI file is given; the bank name alone must stop the run.
    const auto result = hostTools::run (hostTools::renderer(), { "--bank", "factory:nonesuch", "--seconds", "1", "--out", out.getFullPathName() });

    EXPECT_EQ (result.exitCode, 2) << result.output;
    EXPECT_TRUE (result.output.contains ("no factory bank \"nonesuch\"")) << result.output;
    // The refusal comes before any output file is created.
    EXPECT_FALSE (out.exists());
}

TEST (RendererTrackerFiles, AModuleAsBinaryOrTextAndItsSampleAloneRenderTheSameInstrument)
{
    hostTools::ScratchFolder scratch;
    const auto midi = scratch.file ("notes.mid");
    hostTools::writeMidiFile (midi, { { 0.0, 0.5, 48 }, { 0.5, 0.5, 55 } }, 120.0);

    trackerfixture::Instruments instruments;
    trackerfixture::Sample sample;
    // One sample of six tone lines, volumes 15 down to 5 in steps of 2, each with a tone offset of
    // twice its volume (30 down to 10), and loop set to 4, stored in slot 1.
    for (int volume : { 15, 13, 11, 9, 7, 5 })
    {
        trackerfixture::Line line;
        line.tone = true;
        line.volume = volume;
        line.toneOffset = 2 * volume;
        sample.lines.push_back (line);
    }
    sample.loop = 4;
    instruments.samples[1] = sample;

    // Stores the bytes as given and returns the path for the command line.
    const auto write = [&] (const char* name, const std::string& bytes) {
        const auto file = scratch.file (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file.getFullPathName();
    };
    // The documents come first, then the same MIDI file, sample slot 1 and envShape=4 for every
    // render.
    const auto render = [&] (const juce::StringArray& documents, const char* out) {
        auto arguments = documents;
        arguments.addArray ({ "--midi", midi.getFullPathName(), "--set", "sample=1", "--set", "envShape=4",
                              "--out", scratch.file (out).getFullPathName() });
        return hostTools::run (hostTools::renderer(), arguments);
    };

    // The same instrument as a binary module, a text module and a lone sample file; plain renders
    // with no document, so slot 1 holds its default sample.
    const auto fromPt3 = render ({ "--bank", write ("song.pt3", trackerfixture::pt3Bytes (instruments)) }, "pt3.wav");
    const auto fromText = render ({ "--bank", write ("song.vt2", trackerfixture::textModule (instruments, trackerfixture::MaskStyle::dots)) }, "vt2.wav");
    const auto fromVts = render ({ "--sample", write ("lead.vts", trackerfixture::vtsText (sample)) }, "vts.wav");
    const auto plain = render ({}, "plain.wav");
    for (const auto* result : { &fromPt3, &fromText, &fromVts, &plain })
        ASSERT_EQ (result->exitCode, 0) << result->output;
    // A lone sample file goes into slot 1, which the renderer reports.
    EXPECT_TRUE (fromVts.output.contains ("lead.vts: into sample slot 1")) << fromVts.output;

    const auto a = hostTools::readWav (scratch.file ("pt3.wav"));
    const auto b = hostTools::readWav (scratch.file ("vt2.wav"));
    const auto c = hostTools::readWav (scratch.file ("vts.wav"));
    const auto d = hostTools::readWav (scratch.file ("plain.wav"));
    ASSERT_EQ (a.audio.getNumSamples(), b.audio.getNumSamples());
    ASSERT_EQ (a.audio.getNumSamples(), c.audio.getNumSamples());
    EXPECT_GT (a.audio.getMagnitude (0, 0, a.audio.getNumSamples()), 0.03f);

    int differFromPlain = 0;
    for (int i = 0; i < a.audio.getNumSamples(); ++i)
    {
        ASSERT_EQ (a.audio.getSample (0, i), b.audio.getSample (0, i)) << "at sample " << i;
        ASSERT_EQ (a.audio.getSample (0, i), c.audio.getSample (0, i)) << "at sample " << i;
        // Counts the samples where the imported instrument differs from the default one.
        differFromPlain += a.audio.getSample (0, i) != d.audio.getSample (0, i) ? 1 : 0;
    }
    // All three forms matching each other would also hold if none was read; more than 1000
    // differences from the plain render show that slot 1 was replaced.
    EXPECT_GT (differFromPlain, 1000) << "the imported sample is not the default one";
}

TEST (RendererTrackerFiles, ARefusedTrackerFileStopsTheRenderWithOneLine)
{
    hostTools::ScratchFolder scratch;
    const auto module = scratch.file ("broken.pt3");
    // Plain text with a .pt3 name, so the refusal comes from the contents, not the file's name.
    module.replaceWithText ("not a module at all");
    const auto out = scratch.file ("out.wav");

    const auto result = hostTools::run (hostTools::renderer(), { "--bank", module.getFullPathName(), "--seconds", "1",
                                                                 "--out", out.getFullPathName() });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("broken.pt3 is refused: ")) << result.output;
    // After trimming, the whole output is the single refusal line.
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
    EXPECT_FALSE (out.exists());
}
