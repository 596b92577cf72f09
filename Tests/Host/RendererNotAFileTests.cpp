// The built renderer given paths that are not regular files, or a file that will not hold still,
// for every option that reads a path: it must stop at once with a one-line reason and a non-zero
// exit status, never wait on a pipe or read /dev/zero until the system stops it.
#include "Host/HostTools.h"
#include "Support/OddFiles.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace
{
struct Option
{
    const char* option;
    const char* fileName;
    std::size_t cap;        // where a growing file starts: just under the option's limit
    const char* notRegular; // what the message says for a path that is no regular file
};

constexpr std::size_t mebibyte = 1024 * 1024;

const Option options[] {
    { "--midi", "odd.mid", 64 * mebibyte, "is refused: not a regular file" },
    { "--bank", "odd.brall", 4 * mebibyte, "is refused: not a regular file" },
    { "--bank", "odd.pt3", 128 * 1024, "is refused: not a regular file" },
    { "--bank", "odd.vt2", 4 * mebibyte, "is refused: not a regular file" },
    { "--bank", "odd.txt", 4 * mebibyte, "is refused: not a regular file" },
    { "--sample", "odd.brsmp", 4 * mebibyte, "is refused: not a regular file" },
    { "--sample", "odd.vts", 64 * 1024, "is refused: not a regular file" },
    { "--ornament", "odd.brorn", 4 * mebibyte, "is refused: not a regular file" },
    { "--ornament", "odd.vto", 64 * 1024, "is refused: not a regular file" },
    { "--plugin", "odd.vst3", 1 * mebibyte, "not a regular file or folder" },
};

// Runs the renderer under an address-space limit, so that reading without end fails fast
// instead of taking the machine's memory.
hostTools::Result renderLimited (const juce::StringArray& arguments)
{
    juce::StringArray shellArguments { "-c", "ulimit -v 1500000; exec \"$0\" \"$@\"", hostTools::renderer().getFullPathName() };
    shellArguments.addArray (arguments);
    return hostTools::run (juce::File ("/bin/sh"), shellArguments, 20000);
}

// One line that says what is wrong (a refusal past a limit adds the pointer to --help).
bool isOneLineError (const juce::String& output)
{
    auto lines = juce::StringArray::fromLines (output.trim());
    lines.removeString ("Run brindle-render --help for the options.");
    return output.startsWith ("brindle-render: error: ") && lines.size() == 1;
}
} // namespace

TEST (RendererNotAFile, EveryPathOptionRefusesItAtOnce)
{
    for (const auto& odd : oddFiles::cases())
    {
        for (const auto& option : options)
        {
            const auto label = juce::String (odd.label) + " as " + option.option + " " + option.fileName;
            SCOPED_TRACE (label);

            hostTools::ScratchFolder scratch;
            const auto path = scratch.file (option.fileName);
            const oddFiles::Entry entry (odd.kind, path, option.cap);
            ASSERT_TRUE (entry.made);

            juce::StringArray arguments { "--out", scratch.file ("out.wav").getFullPathName() };
            if (juce::String (option.option) != "--midi")
                arguments.addArray (juce::StringArray { "--seconds", "1" });
            arguments.addArray (juce::StringArray { option.option, path.getFullPathName() });

            const auto started = juce::Time::getMillisecondCounterHiRes();
            const auto result = renderLimited (arguments);
            const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

            EXPECT_GT (result.exitCode, 0) << result.output;
            EXPECT_LT (elapsedMs, 2000.0) << result.output;
            EXPECT_TRUE (isOneLineError (result.output)) << result.output;
            EXPECT_FALSE (scratch.file ("out.wav").exists());

            // A folder given as the plug-in is a bundle that holds none; every other path that is
            // not a regular file is refused as such. A growing file is a regular file: refused as
            // too large, or for what was read of it.
            if (odd.kind == oddFiles::Kind::folder && juce::String (option.option) == "--plugin")
            {
                EXPECT_TRUE (result.output.contains ("cannot load")) << result.output;
            }
            else if (odd.kind != oddFiles::Kind::growing)
            {
                EXPECT_TRUE (result.output.contains (option.notRegular)) << result.output;
            }
        }
    }
}

// A bundle is a folder, but the module the host opens inside it must be a regular file too: a
// pipe there would hold the host's open for ever.
TEST (RendererNotAFile, ABundleWhoseModuleIsAPipeIsRefused)
{
    utsname machine {};
    ASSERT_EQ (::uname (&machine), 0);

    hostTools::ScratchFolder scratch;
    const auto bundle = scratch.file ("Piped.vst3");
    const auto moduleFolder = bundle.getChildFile ("Contents").getChildFile (juce::String (machine.machine) + "-linux");
    ASSERT_TRUE (moduleFolder.createDirectory().wasOk());
    const oddFiles::Entry pipe (oddFiles::Kind::fifo, moduleFolder.getChildFile ("Piped.so"), 0);
    ASSERT_TRUE (pipe.made);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = renderLimited ({ "--out", scratch.file ("out.wav").getFullPathName(), "--seconds", "1", "--plugin",
                                         bundle.getFullPathName() });
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_GT (result.exitCode, 0) << result.output;
    EXPECT_LT (elapsedMs, 2000.0) << result.output;
    EXPECT_TRUE (isOneLineError (result.output)) << result.output;
    EXPECT_TRUE (result.output.contains ("Piped.so is not a regular file")) << result.output;
}
