// What an LV2 host reads about the parameters and the preset from the built bundle's Turtle files.

#include "Support/HostContract.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#ifdef BRINDLE_LV2_BUNDLE_PATH
namespace
{
juce::String turtle (const char* fileName)
{
    return juce::File (BRINDLE_LV2_BUNDLE_PATH).getChildFile (fileName).loadFileAsString();
}

// The statement about one parameter: from "plug:<id>" on its own line to the closing " .".
juce::String parameterBlock (const juce::String& dsp, const juce::String& id)
{
    const auto start = dsp.indexOf ("\nplug:" + id + "\n");
    if (start < 0)
        return {};
    const auto end = dsp.indexOf (start, " .\n");
    return dsp.substring (start, end < 0 ? dsp.length() : end);
}
} // namespace

TEST (Lv2Export, SwitchesAreTogglesAndIntegersCarryNoMisplacedScalePoints)
{
    const auto dsp = turtle ("dsp.ttl");
    ASSERT_TRUE (dsp.isNotEmpty());

    for (const auto& parameter : hostContract::parameters())
    {
        const auto* id = parameter.id;
        const auto block = parameterBlock (dsp, id);
        ASSERT_TRUE (block.isNotEmpty()) << id;

        // JUCE writes scale points at normalised values beside ports that carry plain values;
        // an integer parameter with scale points would offer "A" at 0.25 for the envelope shape.
        if (parameter.kind == hostContract::Kind::toggle)
            EXPECT_TRUE (block.contains ("lv2:toggled")) << id << ":\n" << block;
        else
            EXPECT_FALSE (block.contains ("lv2:scalePoint")) << id << ":\n" << block;
    }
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
