// What an LV2 host reads about the window and the preset from the built bundle's Turtle files.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#ifdef BRINDLE_LV2_BUNDLE_PATH
namespace
{
juce::String turtle (const char* fileName)
{
    return juce::File (BRINDLE_LV2_BUNDLE_PATH).getChildFile (fileName).loadFileAsString();
}
} // namespace

// The window is an X11 UI in the plug-in's own library, which reaches its instance directly and
// is driven by the host's idle calls.
TEST (Lv2Export, TheWindowIsAnX11UiThatNeedsTheInstanceAndTheIdleCall)
{
    const auto manifest = turtle ("manifest.ttl");
    const auto ui = turtle ("ui.ttl");
    const auto uiUri = juce::String ("<" BRINDLE_LV2_URI ":UI>");

    const auto uiEntry = manifest.fromFirstOccurrenceOf (uiUri, false, false).upToFirstOccurrenceOf (" .\n", false, false);
    EXPECT_TRUE (uiEntry.contains ("a ui:X11UI")) << manifest;
    EXPECT_TRUE (uiEntry.contains ("lv2:binary <libBrindle.so>")) << manifest;
    EXPECT_TRUE (turtle ("dsp.ttl").contains ("ui:ui " + uiUri));
    for (const auto* feature : { "ui:idleInterface", "ui:parent", "<http://lv2plug.in/ns/ext/instance-access>" })
        EXPECT_TRUE (ui.fromFirstOccurrenceOf ("lv2:requiredFeature", false, false).upToFirstOccurrenceOf (";", false, false).contains (feature))
            << feature << "\n" << ui;
    EXPECT_TRUE (ui.fromFirstOccurrenceOf ("lv2:optionalFeature", false, false).contains ("ui:touch")) << ui;
}

TEST (Lv2Export, ThePresetHasAName)
{
    const auto manifest = turtle ("manifest.ttl");
    const auto preset = manifest.indexOf ("a pset:Preset");
    ASSERT_GE (preset, 0) << manifest;
    EXPECT_TRUE (manifest.fromFirstOccurrenceOf (":preset1>", false, false).contains ("rdfs:label \"Default\""))
        << manifest;
}
#endif
