// The renderer never destroys a file: an output that is an input, a folder, a device, a pipe or a
// read-only file is refused before anything is done, and a render that fails leaves the old
// file as it was and nothing of its own behind.
#include "Host/HostTools.h"
#include "Host/HostedBrindle.h"
#include "OutputFile.h"
#include "WavStreamWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct FileIdentity
{
    bool exists = false;
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    juce::String content; // for small regular files

    bool operator== (const FileIdentity& other) const
    {
        return exists == other.exists && mode == other.mode && device == other.device && inode == other.inode
            && size == other.size && content == other.content;
    }
};

FileIdentity identityOf (const juce::File& file)
{
    FileIdentity identity;
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return identity;

    identity = { true, info.st_mode, info.st_dev, info.st_ino, info.st_size, {} };
    if (S_ISREG (info.st_mode) && info.st_size < 100000)
        identity.content = file.loadFileAsString();
    return identity;
}

void PrintTo (const FileIdentity& identity, std::ostream* stream)
{
    *stream << (identity.exists ? "mode " + juce::String (static_cast<int> (identity.mode)) + ", size "
                                      + juce::String (static_cast<juce::int64> (identity.size))
                                : juce::String ("missing"));
}

class RendererOutput : public ::testing::Test
{
protected:
    RendererOutput()
    {
        hostTools::writeMidiFile (scratch.file ("song.mid"), { { 0.0, 1.0, 69 } }, 120.0);
        scratch.file ("bank.brall").replaceWithText (hostTools::examplesFolder().getChildFile ("demo.brall").loadFileAsString());
    }

    // Names in the scratch folder other than the ones a test made: a temporary left behind.
    juce::StringArray leftovers (const juce::StringArray& expected) const
    {
        juce::StringArray names;
        for (const auto& file : scratch.file ("").findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                                  juce::File::FollowSymlinks::no))
            if (! expected.contains (file.getFileName()))
                names.add (file.getFileName());
        return names;
    }

    hostTools::ScratchFolder scratch;
};

TEST_F (RendererOutput, OutputsThatMustNeverBeWrittenAreRefused)
{
    const auto midi = scratch.file ("song.mid");
    const auto bank = scratch.file ("bank.brall");
    const auto pluginLibrary = hostedBrindle::bundle().getChildFile ("Contents/x86_64-linux/Brindle.so");
    ASSERT_TRUE (pluginLibrary.existsAsFile());

    scratch.file ("folder.wav").createDirectory();
    ASSERT_EQ (::mkfifo (scratch.file ("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (midi.createSymbolicLink (scratch.file ("link-to-song.wav"), true));
    ASSERT_EQ (::link (midi.getFullPathName().toRawUTF8(), scratch.file ("hard-link-to-song.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (scratch.file ("nothing").createSymbolicLink (scratch.file ("dangling.wav"), true));
    ASSERT_TRUE (pluginLibrary.createSymbolicLink (scratch.file ("plugin.wav"), true));
    scratch.file ("locked.wav").replaceWithText ("an earlier render");
    ASSERT_EQ (::chmod (scratch.file ("locked.wav").getFullPathName().toRawUTF8(), 0444), 0);
    scratch.file ("sub").createDirectory();

    struct TargetCase
    {
        const char* label;
        juce::String out;
        juce::StringArray extra;
        std::vector<juce::String> messageParts;
        juce::File guarded; // the file that must stay as it was
    };
    const auto path = [this] (const char* name) { return scratch.file (name).getFullPathName(); };
    const std::vector<TargetCase> cases {
        { "the MIDI file itself", midi.getFullPathName(), {}, { "same file as the input", "song.mid" }, midi },
        { "the MIDI file by another path", path ("sub") + "/../song.mid", {}, { "same file as the input" }, midi },
        { "a symbolic link to the MIDI file", path ("link-to-song.wav"), {}, { "same file as the input" }, midi },
        { "a hard link to the MIDI file", path ("hard-link-to-song.wav"), {}, { "same file as the input" }, midi },
        { "the bank", bank.getFullPathName(), { "--bank", bank.getFullPathName() }, { "same file as the input", "bank.brall" }, bank },
        { "the plug-in's library", path ("plugin.wav"), {}, { "same file as the input", "Brindle.vst3" }, pluginLibrary },
        { "a folder", path ("folder.wav"), {}, { "is a folder" }, scratch.file ("folder.wav") },
        { "a named pipe", path ("pipe.wav"), {}, { "not a regular file" }, scratch.file ("pipe.wav") },
        { "the null device", "/dev/null", {}, { "not a regular file" }, juce::File ("/dev/null") },
        { "a read-only file", path ("locked.wav"), {}, { "read-only" }, scratch.file ("locked.wav") },
        { "a link to nothing", path ("dangling.wav"), {}, { "symbolic link to nothing" }, scratch.file ("dangling.wav") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto before = identityOf (c.guarded);
        ASSERT_TRUE (before.exists);

        auto arguments = juce::StringArray { "--midi", midi.getFullPathName(), "--out", c.out };
        arguments.addArray (c.extra);
        const auto result = hostTools::run (hostTools::renderer(), arguments);

        EXPECT_EQ (result.exitCode, 2) << result.output;
        const auto firstLine = result.output.upToFirstOccurrenceOf ("\n", false, false);
        for (const auto& part : c.messageParts)
            EXPECT_TRUE (firstLine.contains (part)) << "no \"" << part << "\" in: " << result.output;
        EXPECT_EQ (identityOf (c.guarded), before);
    }

    EXPECT_EQ (leftovers ({ "song.mid", "bank.brall", "folder.wav", "pipe.wav", "link-to-song.wav", "hard-link-to-song.wav",
                            "dangling.wav", "plugin.wav", "locked.wav", "sub" }),
               juce::StringArray());
}

// A file-size limit makes the disk "full" a few hundred kilobytes in: the render fails while it
// writes, the file from before is untouched and no partial file is left.
TEST_F (RendererOutput, AWriteThatFailsLeavesTheOldFileAndNoPartialFile)
{
    const auto out = scratch.file ("out.wav");
    out.replaceWithText ("the previous render");
    const auto before = identityOf (out);

    const juce::StringArray arguments { "-c", "ulimit -f 400; exec \"$0\" \"$@\"", hostTools::renderer().getFullPathName(),
                                        "--midi", scratch.file ("song.mid").getFullPathName(), "--seconds", "10",
                                        "--out", out.getFullPathName() };
    const auto result = hostTools::run (juce::File ("/bin/sh"), arguments);

    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("cannot write " + out.getFullPathName())) << result.output;
    EXPECT_TRUE (result.output.contains ("File too large")) << result.output;
    EXPECT_EQ (identityOf (out), before);
    EXPECT_EQ (leftovers ({ "song.mid", "bank.brall", "out.wav" }), juce::StringArray());
}

// Stopped while it writes (SIGTERM, SIGINT, SIGHUP), the renderer removes its temporary file.
TEST_F (RendererOutput, AnInterruptedRenderLeavesTheOldFileAndNoPartialFile)
{
    // Half an hour at 8 kHz in blocks of one sample: a small file (58 MB, which the renderer checks
    // is free before it starts) that takes seconds to render, long enough to be caught while it writes.
    constexpr int seconds = 1800;
    constexpr int rate = 8000;
    constexpr int bits = 16;
    const auto out = scratch.file ("out.wav");
    const auto needed = WavStreamWriter::fileSize (std::int64_t { seconds } * rate, bits);
    if (const auto freeBytes = out.getParentDirectory().getBytesFreeOnVolume(); freeBytes < needed)
        GTEST_SKIP() << "the render needs " << needed << " bytes free beside its output and the disk has " << freeBytes;

    for (const auto signalNumber : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signalNumber);
        out.replaceWithText ("the previous render");
        const auto before = identityOf (out);

        std::vector<std::string> arguments { hostTools::renderer().getFullPathName().toStdString(), "--seconds",
                                             std::to_string (seconds), "--rate", std::to_string (rate), "--bits",
                                             std::to_string (bits), "--block", "1", "--out", out.getFullPathName().toStdString() };
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        pid_t child = 0;
        ASSERT_EQ (::posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);

        const auto started = juce::Time::getMillisecondCounter();
        while (leftovers ({ "song.mid", "bank.brall", "out.wav" }).isEmpty() && juce::Time::getMillisecondCounter() - started < 30000)
            juce::Thread::sleep (5);
        const auto caughtWriting = ! leftovers ({ "song.mid", "bank.brall", "out.wav" }).isEmpty();

        ::kill (child, signalNumber);
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);

        EXPECT_TRUE (caughtWriting) << "no temporary file appeared";
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber);
        EXPECT_EQ (identityOf (out), before);
        EXPECT_EQ (leftovers ({ "song.mid", "bank.brall", "out.wav" }), juce::StringArray());
    }
}

// A render that succeeds replaces the file in one step: same name, new content, the old file's
// permissions; through a symbolic link the linked file is replaced and the link stays.
TEST_F (RendererOutput, ASuccessfulRenderReplacesTheFileAndKeepsItsPermissions)
{
    const auto out = scratch.file ("out.wav");
    out.replaceWithText ("the previous render");

    const auto link = scratch.file ("link.wav");
    ASSERT_TRUE (out.createSymbolicLink (link, true));

    for (const auto& target : { out, link })
    {
        SCOPED_TRACE (target.getFileName());
        out.replaceWithText ("the previous render");
        ASSERT_EQ (::chmod (out.getFullPathName().toRawUTF8(), 0640), 0);
        const auto result = hostTools::run (hostTools::renderer(), { "--midi", scratch.file ("song.mid").getFullPathName(),
                                                                     "--out", target.getFullPathName(), "--tail", "0.1" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto wav = hostTools::readWav (out);
        EXPECT_EQ (wav.audio.getNumSamples(), 24000 + 1 + 4800); // the half-second note and the tail
        EXPECT_GT (wav.audio.getMagnitude (0, 0, wav.audio.getNumSamples()), 0.0f);

        struct stat info {};
        ASSERT_EQ (::stat (out.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, 0640u);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (leftovers ({ "song.mid", "bank.brall", "out.wav", "link.wav" }), juce::StringArray());
    }
}

// A new output gets the permissions any new file gets under the umask; a replaced one keeps the
// permissions it had, whatever the umask.
TEST_F (RendererOutput, ANewOutputGetsTheUmasksModeAndAReplacedOneKeepsItsOwn)
{
    struct Case
    {
        const char* umask;
        mode_t newMode;
    };
    for (const auto& c : { Case { "022", 0644 }, Case { "027", 0640 }, Case { "077", 0600 }, Case { "002", 0664 } })
    {
        SCOPED_TRACE (c.umask);
        const auto fresh = scratch.file ("new.wav");
        const auto replaced = scratch.file ("replaced.wav");
        const auto reference = scratch.file ("reference");
        fresh.deleteFile();
        reference.deleteFile();
        replaced.replaceWithText ("the previous render");
        ASSERT_EQ (::chmod (replaced.getFullPathName().toRawUTF8(), 0604), 0);

        // The shell creates a file of its own under the same umask, to compare with.
        const auto script = juce::String ("umask ") + c.umask + " && : > \"$1\" && \"$0\" --seconds 0.01 --out \"$2\""
                          + " && exec \"$0\" --seconds 0.01 --out \"$3\"";
        const auto result = hostTools::run (juce::File ("/bin/sh"), { "-c", script, hostTools::renderer().getFullPathName(),
                                                                      reference.getFullPathName(), fresh.getFullPathName(),
                                                                      replaced.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto modeOf = [] (const juce::File& file)
        {
            struct stat info {};
            return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & 07777 : mode_t { 07777 };
        };
        EXPECT_EQ (modeOf (fresh), c.newMode);
        EXPECT_EQ (modeOf (fresh), modeOf (reference));
        EXPECT_EQ (modeOf (replaced), mode_t { 0604 });
        EXPECT_GT (hostTools::readWav (replaced).audio.getNumSamples(), 0);
    }
}

// The umask belongs to the whole process, the hosted plug-in's threads included: the output file
// must find a new file's permissions without ever setting it. This binary's umask counts the calls.
std::atomic<int> umaskCalls { 0 };
} // namespace

extern "C" mode_t umask (mode_t mask) noexcept
{
    ++umaskCalls;
    static const auto real = reinterpret_cast<mode_t (*) (mode_t)> (::dlsym (RTLD_NEXT, "umask"));
    return real (mask);
}

namespace
{
TEST_F (RendererOutput, OpeningTheOutputNeverSetsTheUmask)
{
    scratch.file ("replaced.wav").replaceWithText ("the previous render");
    umaskCalls = 0;
    for (const auto* name : { "new.wav", "replaced.wav" })
    {
        SCOPED_TRACE (name);
        OutputFile output;
        ASSERT_EQ (output.open (scratch.file (name)), "");
        ASSERT_TRUE (output.write ("RIFF", 4));
        ASSERT_EQ (output.commit(), "");
    }
    EXPECT_EQ (umaskCalls, 0);
}

// The WAV file is the framework's WAV writer's, written through the output file's stream: byte for
// byte what that writer puts into memory, its header finished by going back to the start of the
// file before the file is put in place.
TEST (WavStreamWriterFormat, FileIsTheFrameworkWritersBytesAndReadsBack)
{
    hostTools::ScratchFolder scratch;
    constexpr int frames = 1000;
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (7);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            audio.setSample (channel, i, (random.nextFloat() * 2.4f - 1.2f) * (i % 3 == 0 ? 1.0f : 0.3f)); // some clip

    for (const auto bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto file = scratch.file ("stream.wav");
        {
            OutputFile output;
            ASSERT_EQ (output.open (file), "");
            WavStreamWriter writer (output.createStream(), 44100, bits);
            // In two uneven pieces, as blocks come.
            ASSERT_TRUE (writer.write (audio.getReadPointer (0), audio.getReadPointer (1), 333));
            ASSERT_TRUE (writer.write (audio.getReadPointer (0, 333), audio.getReadPointer (1, 333), frames - 333));
            writer.finish();
            ASSERT_EQ (output.commit(), "");
        }

        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_EQ (written.getSize(), static_cast<size_t> (WavStreamWriter::fileSize (frames, bits)));

        juce::MemoryBlock reference;
        {
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (reference, false), 44100.0, 2, bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
        }
        EXPECT_EQ (written, reference);

        const auto wav = hostTools::readWav (file);
        EXPECT_EQ (wav.sampleRate, 44100.0);
        EXPECT_EQ (wav.bitsPerSample, bits);
        ASSERT_EQ (wav.audio.getNumSamples(), frames);
        if (bits == 32)
        {
            EXPECT_EQ (hostedBrindle::firstMismatch (wav.audio, audio), -1);
        }
        EXPECT_EQ (scratch.file ("").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    }
}

// A stream into the output file that leaves silence as holes, so that a file past 4 GiB takes
// almost no disk, and keeps a copy of the header the writer last wrote. Only the data is left as
// holes: each of its bytes is written once, while a new header overwrites an older one.
class SparseStream final : public juce::OutputStream
{
public:
    static constexpr size_t headerBytes = 104;

    SparseStream (OutputFile& outputFile, juce::MemoryBlock& headerCopy) : file (outputFile), header (headerCopy) {}

    void flush() override {}
    bool setPosition (juce::int64 position) override { return file.setPosition (position); }
    juce::int64 getPosition() override { return file.getPosition(); }

    bool write (const void* data, size_t size) override
    {
        const auto position = static_cast<size_t> (file.getPosition());
        if (position < headerBytes)
        {
            header.copyFrom (data, static_cast<int> (position), std::min (size, headerBytes - position));
            return file.write (data, size);
        }

        if (zeros.size() < size)
            zeros.resize (size);
        if (std::memcmp (data, zeros.data(), size) == 0)
            return file.setPosition (file.getPosition() + static_cast<juce::int64> (size));
        return file.write (data, size);
    }

private:
    OutputFile& file;
    juce::MemoryBlock& header;
    std::vector<char> zeros;
};

std::uint32_t u32At (const juce::MemoryBlock& block, size_t at)
{
    return juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), at));
}

std::uint64_t u64At (const juce::MemoryBlock& block, size_t at)
{
    return juce::ByteOrder::littleEndianInt64 (juce::addBytesToPointer (block.getData(), at));
}

juce::String tagAt (const juce::MemoryBlock& block, size_t at)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + at, 4);
}

// Where the writer switches to RF64 and which lengths below it the renderer must refuse, for each
// sample format, as WavStreamWriter predicts them.
TEST (WavStreamWriterFormat, LengthsNearFourGigabytes)
{
    constexpr std::int64_t fourGiB = std::int64_t { 1 } << 32;
    for (const auto bits : { 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const std::int64_t frameBytes = 2 * bits / 8;
        const auto firstRf64 = (fourGiB + frameBytes - 1) / frameBytes;
        EXPECT_EQ (WavStreamWriter::layoutFor (firstRf64 - 1, bits), WavStreamWriter::Layout::riff);
        EXPECT_EQ (WavStreamWriter::layoutFor (firstRf64, bits), WavStreamWriter::Layout::rf64);

        // Refused: data from 2^32 - 96 bytes up to the switch, where RIFF's size would wrap.
        const auto firstRefused = (fourGiB - 96 + frameBytes - 1) / frameBytes;
        EXPECT_TRUE (WavStreamWriter::canWrite (firstRefused - 1, bits));
        for (auto frames = firstRefused; frames < firstRf64; ++frames)
            EXPECT_FALSE (WavStreamWriter::canWrite (frames, bits)) << frames;
        EXPECT_TRUE (WavStreamWriter::canWrite (firstRf64, bits));
    }
    // A 3600 s render at 192 kHz in 32-bit float is 5.5 GB.
    EXPECT_EQ (WavStreamWriter::layoutFor (3600LL * 192000, 32), WavStreamWriter::Layout::rf64);
}

// The switch itself, as the framework's writer makes it with the renderer's settings (stereo,
// 32-bit float, no metadata) through the output file: 4 GiB of silence (32-bit needs no sample
// conversion, and the silence stays holes on the disk), with the header looked at on the last
// length written as RIFF, on the first refused one and at 4 GiB, where the file is RF64 and reads
// back whole.
TEST (WavStreamWriterFormat, TheWriterSwitchesToRf64AtFourGigabytes)
{
    hostTools::ScratchFolder scratch;
    const auto file = scratch.file ("long.wav");
    constexpr int bits = 32;
    constexpr std::int64_t rf64Frames = (std::int64_t { 1 } << 32) / 8;
    constexpr std::int64_t lastRiffFrames = rf64Frames - 13;

    if (const auto freeBytes = scratch.file ("").getBytesFreeOnVolume(); freeBytes < (std::int64_t { 16 } << 20))
        GTEST_SKIP() << "the sparse 4 GiB file takes a few kilobytes, and the test wants 16 MiB free to be sure; the disk has "
                     << freeBytes << " bytes";

    ASSERT_TRUE (WavStreamWriter::canWrite (lastRiffFrames, bits));
    ASSERT_FALSE (WavStreamWriter::canWrite (lastRiffFrames + 1, bits));

    juce::MemoryBlock header (SparseStream::headerBytes);
    OutputFile output;
    ASSERT_EQ (output.open (file), "");
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new SparseStream (output, header), 48000.0, 2, bits, {}, 0));
    ASSERT_NE (writer, nullptr);

    constexpr int blockFrames = 1 << 16;
    std::vector<float> block (blockFrames, 0.0f);
    std::int64_t done = 0;
    const auto writeUpTo = [&] (std::int64_t frames)
    {
        while (done < frames)
        {
            const auto count = static_cast<int> (std::min<std::int64_t> (blockFrames, frames - done));
            const float* channels[] { block.data(), block.data(), nullptr };
            if (! writer->writeFromFloatArrays (channels, 2, count))
                return false;
            done += count;
        }
        return true;
    };

    ASSERT_TRUE (writeUpTo (lastRiffFrames));
    ASSERT_TRUE (writer->flush()); // the header for what is written so far
    EXPECT_EQ (tagAt (header, 0), "RIFF");
    EXPECT_EQ (u32At (header, 4), WavStreamWriter::fileSize (lastRiffFrames, bits) - 8);
    EXPECT_EQ (u32At (header, 100), lastRiffFrames * 8);

    ASSERT_TRUE (writeUpTo (lastRiffFrames + 1));
    ASSERT_TRUE (writer->flush());
    EXPECT_EQ (tagAt (header, 0), "RIFF");
    EXPECT_NE (u32At (header, 4), WavStreamWriter::fileSize (lastRiffFrames + 1, bits) - 8) << "no longer wraps: nothing to refuse";

    // The last frames are heard, so that the read-back shows the end of the file.
    const float ending[] { 0.25f, -0.5f, 0.75f, -1.0f };
    ASSERT_TRUE (writeUpTo (rf64Frames - 4));
    const float* endingChannels[] { ending, ending, nullptr };
    ASSERT_TRUE (writer->writeFromFloatArrays (endingChannels, 2, 4));
    writer = nullptr; // the final header

    EXPECT_EQ (tagAt (header, 0), "RF64");
    EXPECT_EQ (tagAt (header, 12), "ds64");
    EXPECT_EQ (u64At (header, 20), static_cast<std::uint64_t> (WavStreamWriter::fileSize (rf64Frames, bits) - 8));
    EXPECT_EQ (u64At (header, 28), std::uint64_t { 1 } << 32);
    ASSERT_EQ (output.commit(), "");

    EXPECT_EQ (file.getSize(), WavStreamWriter::fileSize (rf64Frames, bits));
    juce::WavAudioFormat readerFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (readerFormat.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, rf64Frames);
    juce::AudioBuffer<float> last (2, 4);
    ASSERT_TRUE (reader->read (&last, 0, 4, rf64Frames - 4, true, true));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (last.getSample (1, i), ending[i]) << i;
}
} // namespace
