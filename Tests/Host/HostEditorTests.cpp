// The built bundle's editor opened by a host: opening, resizing and closing the window must leave
// the recalled project exactly as it was, but for the window's size, which is saved with it.

#include "Host/HostedBrindle.h"
#include "Support/HostContract.h"

#include <gtest/gtest.h>


namespace
{
using hostedBrindle::displayAvailable;
using hostedBrindle::pumpMessages;

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::String plainValuesOf (juce::AudioProcessor& processor)
{
    juce::StringArray values;
    for (const auto& expected : hostContract::parameters())
    {
        auto* parameter = hostedBrindle::parameter (processor, expected.id);
        if (parameter == nullptr)
        {
            values.add (juce::String (expected.id) + " missing");
            continue;
        }
        const auto plain = expected.minimum + static_cast<double> (parameter->getValue()) * (expected.maximum - expected.minimum);
        values.add (juce::String (expected.id) + "=" + juce::String (juce::roundToInt (plain)));
    }
    return values.joinIntoString (" ");
}
} // namespace

TEST (HostedEditor, OpeningResizingAndClosingKeepsTheRecalledProject)
{
    if (! displayAvailable())
        GTEST_SKIP() << "the hosted editor needs an X display (the test command provides one)";

    juce::String error;
    auto original = hostedBrindle::load (48000.0, 512, error);
    ASSERT_NE (original, nullptr) << error.toStdString();
    // Every parameter away from its default (the three the window used to reset among them).
    juce::StringArray wanted;
    for (const auto& parameter : hostContract::parameters())
    {
        hostedBrindle::setPlain (*original, parameter.id, parameter.recallValue);
        wanted.add (juce::String (parameter.id) + "=" + juce::String (parameter.recallValue));
    }
    const auto project = stateOf (*original);

    auto recalled = hostedBrindle::load (48000.0, 512, error);
    ASSERT_NE (recalled, nullptr) << error.toStdString();
    recalled->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    pumpMessages (100);
    ASSERT_EQ (plainValuesOf (*recalled), wanted.joinIntoString (" "));
    const auto stateBefore = stateOf (*recalled);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (recalled->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (500);

        const auto opened = editor->getBounds();
        editor->setSize (opened.getWidth() * 3 / 2, opened.getHeight() * 3 / 2);
        pumpMessages (300);
        EXPECT_FALSE (stateOf (*recalled) == stateBefore) << "the window's size is not saved with the project";

        // Back at the size it opened at, the window has left nothing else in the project.
        editor->setSize (opened.getWidth(), opened.getHeight());
        pumpMessages (300);

        recalled->editorBeingDeleted (editor.get());
    }
    pumpMessages (300);

    EXPECT_EQ (plainValuesOf (*recalled), wanted.joinIntoString (" "));
    EXPECT_TRUE (stateOf (*recalled) == stateBefore) << "the saved project changed";
}
