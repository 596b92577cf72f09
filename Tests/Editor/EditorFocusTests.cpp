// Where keys go while a host moves the keyboard focus around. The window is put on the desktop
// and driven through its peer, the way the window system's events reach it: mouse events,
// key presses, and the peer losing and regaining the focus (what a host does to the plug-in's
// window around clicks, taking the focus into its own window and handing it back).

#include "Grid/GridGeometry.h"
#include "Grid/TrackerGrid.h"
#include "Processor/Parameters.h"
#include "Support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <typeinfo>

namespace
{
using editorTest::pumpMessages;

bool displayAvailable()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress spaceKey (juce::KeyPress::spaceKey, {}, ' ');
const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);

// The editor on the desktop with its own peer, on values away from the defaults.
class WindowOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! displayAvailable())
            GTEST_SKIP() << "the window needs an X display (the test command provides one)";

        window.automate (paramId::perfectTune, 0.0f);
        window.automate (paramId::cmdType, 3.0f);
        window.automate (paramId::sample, 4.0f);
        pumpMessages();

        window.editor->setTopLeftPosition (40, 40);
        window.editor->addToDesktop (0);
        window.editor->setVisible (true);
        window.editor->toFront (true);
        pumpMessages (200);

        peer = window.editor->getPeer();
        ASSERT_NE (peer, nullptr);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
    }

    TrackerGrid& grid() { return window.get<TrackerGrid> ("trackerGrid"); }

    juce::Point<float> inPeer (juce::Component& component, juce::Point<float> local)
    {
        return peer->getComponent().getLocalPoint (&component, local);
    }

    void mouse (juce::Point<float> where, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void click (juce::Component& component, juce::Point<float> local, juce::ModifierKeys button = leftButton)
    {
        const auto where = inPeer (component, local);
        mouse (where, {});
        mouse (where, button);
        mouse (where, {});
        pumpMessages();
    }

    void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to)
    {
        mouse (inPeer (component, from), {});
        mouse (inPeer (component, from), leftButton);
        mouse (inPeer (component, (from + to) / 2.0f), leftButton);
        mouse (inPeer (component, to), leftButton);
        mouse (inPeer (component, to), {});
        pumpMessages();
    }

    void type (const juce::String& text)
    {
        for (auto character : text)
            peer->handleKeyPress (juce::KeyPress (static_cast<int> (character), {}, character));
        pumpMessages();
    }

    void press (const juce::KeyPress& key)
    {
        peer->handleKeyPress (key);
        pumpMessages();
    }

    // What a host does around a click: the focus goes to its own window and comes back. The
    // posted notifications of the loss are delivered while the window is without it.
    void hostFocusRoundTrip()
    {
        peer->handleFocusLoss();
        pumpMessages (100);
        peer->handleFocusGain();
        pumpMessages (100);
    }

    juce::Point<float> barPoint (int column)
    {
        const GridGeometry geo (static_cast<float> (grid().getWidth()), static_cast<float> (grid().getHeight()));
        return { geo.columnLeft (column) + geo.columnWidth() / 2.0f, GridGeometry::barTop + 10.0f };
    }

    editorTest::OpenEditor window;
    juce::ComponentPeer* peer = nullptr;
};

// Every component that would take the keyboard focus, text fields (which need the keys) aside.
void collectFocusTakers (juce::Component& root, juce::StringArray& takers)
{
    if (dynamic_cast<juce::TextEditor*> (&root) != nullptr)
        return;

    if (root.getWantsKeyboardFocus())
        takers.add (root.getComponentID().isNotEmpty() ? root.getComponentID()
                                                       : juce::String (typeid (root).name()));
    for (auto* child : root.getChildren())
        collectFocusTakers (*child, takers);
}
} // namespace

TEST_F (WindowOnDesktop, OnlyTheGridAndItsTextFieldsTakeTheKeys)
{
    juce::StringArray takers;
    collectFocusTakers (*window.editor, takers);
    EXPECT_EQ (takers.joinIntoString (" "), "trackerGrid");

    // Return and Space after a click on a switch or the command box change nothing.
    auto& engine = window.get<juce::Component> ("perfectPitchButton");
    auto& commandBox = window.get<juce::ComboBox> ("commandBox");
    click (engine, engine.getLocalBounds().getCentre().toFloat());
    ASSERT_EQ (window.rawValue (paramId::perfectTune), 1.0f) << "the click itself toggles";
    EXPECT_TRUE (grid().hasKeyboardFocus (false)) << "a click on a control hands the keys to the grid";

    for (const auto& key : { returnKey, spaceKey, returnKey })
        press (key);
    EXPECT_EQ (window.rawValue (paramId::perfectTune), 1.0f);

    click (commandBox, commandBox.getLocalBounds().getCentre().toFloat());
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    press (returnKey);
    press (spaceKey);
    EXPECT_FALSE (commandBox.isPopupActive());
    EXPECT_EQ (window.rawValue (paramId::cmdType), 3.0f);
}

TEST_F (WindowOnDesktop, ATypedNameArrivesThroughTheHostsFocusRoundTrip)
{
    auto& engine = window.get<juce::Component> ("perfectPitchButton");
    auto& bank = window.processor->getBank();
    const auto slot = static_cast<std::size_t> (bank.currentSampleSlot());

    // Variants of the host's round trip: after the click on the name, and also around it.
    const struct
    {
        const char* when;
        bool aroundTheClick;
        const char* name;
    } cases[] { { "between the click and the keys", false, "Kick" }, { "around the click", true, "Snare 2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        const auto engineBefore = window.rawValue (paramId::perfectTune);
        click (engine, engine.getLocalBounds().getCentre().toFloat());   // the control that had the keys before
        click (engine, engine.getLocalBounds().getCentre().toFloat());
        ASSERT_EQ (window.rawValue (paramId::perfectTune), engineBefore);

        grid().repaint();
        pumpMessages();
        if (c.aroundTheClick)
            peer->handleFocusLoss();
        click (grid(), grid().getSampleNameArea().getCentre());
        ASSERT_EQ (grid().getNameEditTarget(), NameEditTarget::sample);
        if (c.aroundTheClick)
        {
            pumpMessages (100);
            peer->handleFocusGain();
            pumpMessages (100);
        }
        hostFocusRoundTrip();

        type (c.name);
        press (returnKey);

        EXPECT_EQ (bank.sampleNames[slot], c.name);
        EXPECT_EQ (grid().getNameEditTarget(), NameEditTarget::none) << "Return closes the editor";
        EXPECT_EQ (window.rawValue (paramId::perfectTune), engineBefore) << "Return reached a switch";
    }
}

TEST_F (WindowOnDesktop, TheGridHasTheKeysWhenItsMenuClosesAndWhenTheWindowIsActivated)
{
    auto& bank = window.processor->getBank();
    const auto slot = static_cast<std::size_t> (bank.currentSampleSlot());
    const auto before = bank.envData[slot][3].get();

    drag (grid(), barPoint (3), barPoint (3).translated (0.0f, 60.0f));
    ASSERT_NE (bank.envData[slot][3].get(), before);

    // The right-click menu takes the focus into its own window; the host keeps it after.
    click (grid(), barPoint (8), rightButton);
    pumpMessages (100);
    peer->handleFocusLoss();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (200);
    EXPECT_TRUE (grid().hasKeyboardFocus (false)) << "the grid took the keys back when its menu closed";

    press (ctrlZ);
    EXPECT_EQ (bank.envData[slot][3].get(), before) << "Ctrl+Z reached the history";

    // The window activated after a click on a switch had left it (its frame or title clicked).
    auto& engine = window.get<juce::Component> ("perfectPitchButton");
    click (engine, engine.getLocalBounds().getCentre().toFloat());
    peer->handleFocusLoss();
    pumpMessages();
    peer->handleFocusGain();
    pumpMessages();
    EXPECT_TRUE (grid().hasKeyboardFocus (false));
    press (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
    EXPECT_NE (bank.envData[slot][3].get(), before) << "Ctrl+Y reached the history";
}
