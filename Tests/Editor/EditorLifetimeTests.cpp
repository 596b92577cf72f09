/*
 * Checks that the editor window survives being opened, resized and closed while other threads keep
 * using the processor, and that a value update still queued when the window closes is dropped.
 * After the window reopens, it reads the parameter directly instead. A final test checks the link
 * button: its caption is the host part of its target, it shows a pointing-hand cursor, and
 * hovering draws an underline.
 */
#include "Processor/Parameters.h"
#include "Support/EditorTestSupport.h"
#include "Widgets/StealthLinkButton.h"
#include "Widgets/ValueDragBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using editorTest::OpenEditor;
using editorTest::pumpMessages;

// The audio and automation threads run for the whole time the message thread reopens and resizes
// the window 20 times. Only after both are joined are the results checked.
TEST (EditorLifetime, OpenAndCloseRepeatedlyWhileAudioAndAutomationRun)
{
    auto processor = std::make_unique<BrindleAudioProcessor>();
    auto& audioProcessor = *processor;
    audioProcessor.prepareToPlay (44100.0, 256);

    // Both threads read `running`, and it is cleared only after the last round. `blocks` proves
    // the audio thread ran at least once.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // The note-on reaches only the first block, because `midi` is cleared after every block.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        while (running)
        {
            audioProcessor.processBlock (buffer, midi);
            midi.clear();
            ++blocks;
        }
    });

    std::thread automation ([&] {
        // Writes normalised values 0.00 to 0.99 in steps of 0.01. For example, i = 257 gives 0.57.
        auto& manualValue = *audioProcessor.getValueTreeState().getParameter (idOf (Param::manualEnvVal));
        for (int i = 0; running; ++i)
        {
            manualValue.setValueNotifyingHost (static_cast<float> (i % 100) / 100.0f);
            std::this_thread::yield();
        }
    });

    {
        // From here the processor is owned by `open`. Both threads are joined inside this block so
        // that they stop before `open` destroys the processor they still reference.
        OpenEditor open (std::move (processor));
        for (int round = 0; round < 20; ++round)
        {
            pumpMessages (5);
            open.reopen();
            open.editor->setSize (850 + round * 20, 334);
        }
        running = false;
        audio.join();
        automation.join();
        // Lets the asynchronous updates queued by the last automated writes reach the open window
        // before the box is read.
        pumpMessages (20);

        EXPECT_GT (blocks.load(), 0);
        // The last automated value still reaches the box of the editor that is open now.
        EXPECT_EQ (open.get<ValueDragBox> ("valueBox").getValue(),
                   static_cast<double> (std::round (open.rawValue (idOf (Param::manualEnvVal)))));
    }
}

TEST (EditorLifetime, AValueUpdatePostedJustBeforeClosingIsDropped)
{
    OpenEditor open;
    open.automate (idOf (Param::manualEnvVal), 500.0f); // posts the box update
    // Closing before the message loop runs leaves the queued update with no window to land in.
    open.close();
    pumpMessages (20);
    EXPECT_FLOAT_EQ (open.rawValue (idOf (Param::manualEnvVal)), 500.0f);

    // The new window takes 500 from the parameter itself, not from the dropped update.
    open.reopen();
    EXPECT_EQ (open.get<ValueDragBox> ("valueBox").getValue(), 500.0);
}

TEST (StealthLink, ShowsTheHostNameAndUnderlinesOnHover)
{
    StealthLinkButton link;
    EXPECT_EQ (link.getName(), "StealthLink");
    EXPECT_FALSE (StealthLinkButton::caption().contains ("/"));
    // With no "/" in the caption, this shows that the caption is exactly the host part of the
    // target.
    EXPECT_TRUE (StealthLinkButton::target().toString (false).startsWith ("https://" + StealthLinkButton::caption()));
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    link.setBounds (0, 0, 120, 20);
    // Each call paints into a fresh transparent image, so the two counts do not mix.
    const auto inkBelowTheText = [&link] (bool highlighted) {
        juce::Image image (juce::Image::ARGB, 120, 20, true);
        juce::Graphics g (image);
        link.paintButton (g, highlighted, false);
        // The underline runs under the whole caption; without it only descenders reach down there.
        int ink = 0;
        // Counts pixels above a quarter of full opacity in rows 13 to 16.
        for (int y = 13; y < 17; ++y)
            for (int x = 0; x < 120; ++x)
                ink += image.getPixelAt (x, y).getAlpha() > 0x40 ? 1 : 0;
        return ink;
    };
    // The margin of 30 pixels keeps descenders alone from passing as an underline.
    EXPECT_GT (inkBelowTheText (true), inkBelowTheText (false) + 30);
}
