/*
 * Checks how the renderer chooses which plug-in bundle to load. The table test calls
 * PluginLocation::find on three scratch folders and expects the first one holding a bundle
 * directory to win, in this order: beside the program, installed for all users, installed for this
 * user. The fixture tests run the real renderer through /usr/bin/env with HOME pointing into the
 * scratch folder. They check the summary line that names the bundle and its origin, and the error
 * message that lists every place searched when no bundle exists.
 */
#include "Host/HostTools.h"
#include "Host/HostedBrindle.h"

#include "PluginLocation.h"

#include <gtest/gtest.h>

namespace
{
// The three places the renderer looks in, made as real folders in a scratch folder.
struct ScratchPlaces
{
    hostTools::ScratchFolder scratch;
    PluginLocation::Places places { scratch.file ("build/Release"), scratch.file ("usr/lib/vst3"), scratch.file ("home/.vst3") };

    // The bundle beside the program sits one level down, in a VST3 subfolder of the program
    // folder; the other two sit directly in their folders.
    juce::File besideProgram() const { return places.programFolder.getChildFile ("VST3/Brindle.vst3"); }
    juce::File system() const { return places.systemFolder.getChildFile ("Brindle.vst3"); }
    juce::File user() const { return places.userFolder.getChildFile ("Brindle.vst3"); }
};

// none leaves the path absent, and plainFile creates an ordinary file, so a case can show that a
// matching name alone is not taken as a bundle.
enum Kind { none, folder, plainFile };

// A fatal assertion here returns only from this helper, not from the calling test, so a failed
// creation is reported and the test carries on.
void make (const juce::File& bundle, Kind kind)
{
    if (kind == folder)
    {
        ASSERT_TRUE (bundle.createDirectory());
    }
    else if (kind == plainFile)
    {
        ASSERT_TRUE (bundle.create());
    }
}

TEST (PluginLocation, BesideTheProgramThenInstalledForAllUsersThenForThisUser)
{
    using Origin = PluginLocation::Origin;
    struct Case
    {
        const char* label;
        Kind beside, system, user;
        std::optional<Origin> expected;
    };
    // The expected origin is always the first present directory in the order beside, system, user.
    // For example, "build tree and user" expects besideProgram even though a user bundle also
    // exists.
    const std::vector<Case> cases {
        { "all three", folder, folder, folder, Origin::besideProgram },
        { "installed for all users and for this user", none, folder, folder, Origin::installedSystem },
        { "installed for this user only", none, none, folder, Origin::installedUser },
        { "build tree and user", folder, none, folder, Origin::besideProgram },
        { "a file named like the bundle is no bundle", plainFile, plainFile, folder, Origin::installedUser },
        { "nowhere", none, none, none, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new scratch set for each case, so bundles made by an earlier case cannot be found by a
        // later one.
        ScratchPlaces scratch;
        make (scratch.besideProgram(), c.beside);
        make (scratch.system(), c.system);
        make (scratch.user(), c.user);

        const auto found = PluginLocation::find (scratch.places);
        // Whether anything is found must match before the origin is compared; an ASSERT here stops
        // the whole test, not just this case.
        ASSERT_EQ (found.has_value(), c.expected.has_value());
        if (! found)
            continue;

        EXPECT_EQ (found->origin, *c.expected);
        // Maps the expected origin back to the path made for it, so both the origin and the exact
        // bundle path are checked.
        const auto expectedBundle = *c.expected == Origin::besideProgram   ? scratch.besideProgram()
                                  : *c.expected == Origin::installedSystem ? scratch.system()
                                                                           : scratch.user();
        EXPECT_EQ (found->bundle, expectedBundle);
    }
}

TEST (PluginLocation, TheStandardPlacesAreTheProgramsFolderTheSystemsAndTheHomes)
{
    const auto places = PluginLocation::Places::standard();
    EXPECT_EQ (places.systemFolder, juce::File ("/usr/lib/vst3"));
    EXPECT_EQ (places.userFolder, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"));
    // The program folder is the running executable's parent directory, which here is the test
    // binary's folder.
    EXPECT_EQ (places.programFolder, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
}

class RendererPluginLocation : public ::testing::Test
{
protected:
    // Runs a renderer with HOME set to the scratch folder's home, rendering a tenth of a second.
    hostTools::Result renderWith (const juce::File& program, juce::StringArray extra = {}) const
    {
        // /usr/bin/env takes the HOME=... assignment as its first argument and then runs the
        // renderer, so the renderer's user folder resolves inside the scratch home instead of the
        // real one.
        juce::StringArray arguments { "HOME=" + home().getFullPathName(), program.getFullPathName(),
                                      "--seconds", "0.1", "--out", scratch.file ("out.wav").getFullPathName() };
        arguments.addArray (extra);
        return hostTools::run (juce::File ("/usr/bin/env"), arguments);
    }

    juce::File home() const { return scratch.file ("home"); }

    // The renderer alone in a folder of its own, as an installed program is.
    juce::File copiedRenderer() const
    {
        // A copy outside the build tree has no VST3 sibling folder, so the search beside the
        // program finds nothing.
        const auto copy = scratch.file ("bin/brindle-render");
        EXPECT_TRUE (copy.getParentDirectory().createDirectory());
        EXPECT_TRUE (hostTools::renderer().copyFileTo (copy));
        // Execute permission is set explicitly so that the copy can be run.
        EXPECT_TRUE (copy.setExecutePermission (true));
        return copy;
    }

    static juce::String summaryLine (const juce::File& bundle, const char* origin)
    {
        return "plug-in: " + bundle.getFullPathName() + " (" + origin + ")";
    }

    hostTools::ScratchFolder scratch;
};

TEST_F (RendererPluginLocation, TheBuildTreesRendererUsesTheBundleBuiltBesideItAndSaysSo)
{
    // A user bundle is installed in the scratch home, yet the build tree's renderer must still
    // report the bundle beside it, which shows that this place comes first.
    ASSERT_TRUE (home().getChildFile (".vst3").createDirectory());
    ASSERT_TRUE (hostedBrindle::bundle().copyDirectoryTo (home().getChildFile (".vst3/Brindle.vst3")));

    const auto result = renderWith (hostTools::renderer());
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains (summaryLine (hostedBrindle::bundle(), "built beside this program"))) << result.output;
}

TEST_F (RendererPluginLocation, TheBundleGivenWithPluginIsTheOneLoaded)
{
    const auto copy = scratch.file ("elsewhere/Brindle.vst3");
    ASSERT_TRUE (hostedBrindle::bundle().copyDirectoryTo (copy));

    const auto result = renderWith (hostTools::renderer(), { "--plugin", copy.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains (summaryLine (copy, "given with --plugin"))) << result.output;
}

// Away from a build tree the renderer takes the installed bundle: the system's when the package is
// installed on this machine, else the one in the home folder.
TEST_F (RendererPluginLocation, ARendererAwayFromItsBuildTreeTakesTheInstalledBundle)
{
    const auto renderer = copiedRenderer();
    const auto userBundle = home().getChildFile (".vst3/Brindle.vst3");
    ASSERT_TRUE (userBundle.getParentDirectory().createDirectory());
    ASSERT_TRUE (hostedBrindle::bundle().copyDirectoryTo (userBundle));

    const juce::File systemBundle ("/usr/lib/vst3/Brindle.vst3");
    const auto result = renderWith (renderer);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The expected line depends on the machine: a bundle installed in /usr/lib/vst3 takes priority
    // over the one in the scratch home.
    EXPECT_TRUE (result.output.contains (systemBundle.isDirectory() ? summaryLine (systemBundle, "installed for all users")
                                                                    : summaryLine (userBundle, "installed for this user")))
        << result.output;
}

TEST_F (RendererPluginLocation, WithNoBundleAnywhereTheRendererNamesThePlacesItLookedIn)
{
    // A system install would be found, so the no-bundle case cannot be produced on this machine.
    if (juce::File ("/usr/lib/vst3/Brindle.vst3").isDirectory())
        GTEST_SKIP() << "Brindle is installed in /usr/lib/vst3 on this machine";

    const auto renderer = copiedRenderer();
    ASSERT_TRUE (home().createDirectory());

    const auto result = renderWith (renderer);
    EXPECT_EQ (result.exitCode, 1) << result.output;
    // Each of the three searched paths must appear in full in the output, along with a hint about
    // --plugin, and a failed run must not write the WAV.
    for (const auto& place : { renderer.getSiblingFile ("VST3/Brindle.vst3"), juce::File ("/usr/lib/vst3/Brindle.vst3"),
                               home().getChildFile (".vst3/Brindle.vst3") })
        EXPECT_TRUE (result.output.contains (place.getFullPathName())) << result.output;
    EXPECT_TRUE (result.output.contains ("--plugin")) << result.output;
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}
} // namespace
