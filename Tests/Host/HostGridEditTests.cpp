// A grid edit made with the real mouse in the built bundle's window, hosted as a VST3 host
// hosts it: the plug-in must tell the host that its state changed, so that the project is
// saved again; a click that changes nothing must not.

#include "Host/HostedBrindle.h"
#include "Host/RealPointer.h"
#include "Support/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using hostedBrindle::displayAvailable;
using hostedBrindle::pumpMessages;

TEST (HostedGrid, ARealDragTellsTheHostAndAClickThatChangesNothingDoesNot)
{
    if (! displayAvailable())
        GTEST_SKIP() << "the hosted editor needs an X display (the test command provides one)";

    RealPointer pointer ([] { pumpMessages (60); });
    ASSERT_TRUE (pointer.usable()) << "the X server lacks the XTEST extension";

    juce::String error;
    auto plugin = hostedBrindle::load (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error.toStdString();
    hostedBrindle::setPlain (*plugin, "sample", 3);   // away from the default slot
    pumpMessages (100);

    juce::MemoryBlock stateBefore;
    plugin->getStateInformation (stateBefore);

    test_support::HostNotifications reports (*plugin);   // what the plug-in reports to its host
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        const juce::Point<int> origin { 60, 60 };
        editor->setTopLeftPosition (origin.x, origin.y);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (600);
        ASSERT_EQ (editor->getWidth(), 850) << "the points below are for the design size";

        // The grid sits at (92, 2) in the window; its bars begin 65 pixels down and its step
        // columns 60 pixels in, 41.3 pixels wide. Column 3, dragged from near the top of its bar
        // to near the bottom.
        const auto columnThree = origin + juce::Point<int> (92 + 60 + 144, 0);
        const auto from = columnThree + juce::Point<int> (0, 2 + 65 + 8);
        const auto to = columnThree + juce::Point<int> (0, 2 + 65 + 70);

        pointer.drag (from, to);
        pumpMessages (300);
        EXPECT_EQ (reports.count, 1) << "one report for one drag, at its end";

        // The bar already stands where this click puts it.
        pointer.click (to);
        pumpMessages (300);
        EXPECT_EQ (reports.count, 1) << "a click that changed nothing was reported";

        pointer.moveTo ({ 0, 0 });
        plugin->editorBeingDeleted (editor.get());
    }
    pumpMessages (200);

    juce::MemoryBlock stateAfter;
    plugin->getStateInformation (stateAfter);
    EXPECT_FALSE (stateAfter == stateBefore) << "the drag did not reach the bank";
}
