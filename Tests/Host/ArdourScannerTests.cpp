#include "Host/HostTools.h"
#include "Host/HostedBrindle.h"

#include <gtest/gtest.h>

namespace
{
// Debian's ardour package ships the VST3 scanner that its host runs on every bundle: a third-party
// reading of what the bundle declares, independent of JUCE's hosting code.
const juce::File ardourLibraries ("/usr/lib/ardour7");

TEST (ArdourScanner, LoadsTheBundleAndReportsIdentityBusesAndMidiInput)
{
    const auto scanner = ardourLibraries.getChildFile ("ardour-vst3-scanner");
    ASSERT_TRUE (scanner.existsAsFile()) << "install Debian's ardour package (listed in scripts/debian-packages.txt)";

    // The scanner writes its cache under the home folder: keep it in the scratch folder.
    hostTools::ScratchFolder scratch;
    const auto result = hostTools::run (juce::File ("/usr/bin/env"),
                                        { "HOME=" + scratch.file ("home").getFullPathName(),
                                          "XDG_CACHE_HOME=" + scratch.file ("cache").getFullPathName(),
                                          "LD_LIBRARY_PATH=" + ardourLibraries.getFullPathName(),
                                          scanner.getFullPathName(), "-v", "-f",
                                          hostedBrindle::bundle().getFullPathName() });

    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Found Plugin: Brindle")) << result.output;

    const auto cache = result.output.fromFirstOccurrenceOf ("<VST3Cache", true, false)
                           .upToFirstOccurrenceOf ("</VST3Cache>", true, false);
    const auto xml = juce::parseXML (cache);
    ASSERT_NE (xml, nullptr) << result.output;

    const auto* info = xml->getChildByName ("VST3Info");
    ASSERT_NE (info, nullptr) << result.output;

    const std::vector<std::pair<const char*, const char*>> expected {
        { "name", "Brindle" },          { "vendor", "Tallowick Development" }, { "category", "Instrument|Synth" },
        { "version", "1.0.3" },         { "sdk-version", "VST 3.7.2" },       { "n_inputs", "2" },
        { "n_outputs", "2" },           { "n_aux_inputs", "0" },              { "n_aux_outputs", "0" },
        { "n_midi_inputs", "1" },       { "n_midi_outputs", "0" },
    };

    for (const auto& [attribute, value] : expected)
        EXPECT_EQ (info->getStringAttribute (attribute), value) << attribute;
}
} // namespace
