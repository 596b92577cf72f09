// Where keys go while a host moves the keyboard focus around. The window is put on the desktop
// and driven through its peer, the way the window system's events reach it: mouse events,
// key presses, and the peer losing and regaining the focus (what a host does to the plug-in's
// window around clicks, taking the focus into its own window and handing it back).

#include "ForeignWindow.h"
#include "Grid/GridGeometry.h"
#include "Grid/TrackerGrid.h"
#include "Processor/Parameters.h"
#include "Support/EditorTestSupport.h"
#include "WindowPixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <typeinfo>

namespace
{
using editorTest::pumpMessages;
using editorTest::pumpUntil;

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

        window.automate (idOf (Param::perfectTune), 0.0f);
        window.automate (idOf (Param::cmdType), 3.0f);
        window.automate (idOf (Param::sample), 4.0f);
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
        // As the window system's layer does before it hands the event on.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons()
                                                   .withFlags (buttons.getRawFlags());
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

// The open menu inside `root` (the framework names its component "menu"), or nullptr.
juce::Component* openMenuIn (juce::Component& root)
{
    if (root.getName() == "menu" && root.isVisible())
        return &root;

    for (auto* child : root.getChildren())
        if (auto* menu = openMenuIn (*child))
            return menu;

    return nullptr;
}

// How many pixels of `area` differ between two pictures of the same window.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

// The window as the X server shows it once painting has settled: two reads 100 ms apart agree.
juce::Image settledPicture (void* native, juce::Rectangle<int> area)
{
    auto last = windowPixels::read (native, area);
    pumpUntil ([&] {
        pumpMessages (100);
        auto next = windowPixels::read (native, area);
        const auto settled = last.isValid() && next.isValid() && differingPixels (last, next, area) == 0;
        last = next;
        return settled;
    });
    return last;
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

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
    ASSERT_EQ (window.rawValue (idOf (Param::perfectTune)), 1.0f) << "the click itself toggles";
    EXPECT_TRUE (grid().hasKeyboardFocus (false)) << "a click on a control hands the keys to the grid";

    for (const auto& key : { returnKey, spaceKey, returnKey })
        press (key);
    EXPECT_EQ (window.rawValue (idOf (Param::perfectTune)), 1.0f);

    click (commandBox, commandBox.getLocalBounds().getCentre().toFloat());
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    press (returnKey);
    press (spaceKey);
    EXPECT_FALSE (commandBox.isPopupActive());
    EXPECT_EQ (window.rawValue (idOf (Param::cmdType)), 3.0f);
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
        const auto engineBefore = window.rawValue (idOf (Param::perfectTune));
        click (engine, engine.getLocalBounds().getCentre().toFloat());   // the control that had the keys before
        click (engine, engine.getLocalBounds().getCentre().toFloat());
        ASSERT_EQ (window.rawValue (idOf (Param::perfectTune)), engineBefore);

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

        EXPECT_EQ (bank.sampleNames()[slot], c.name);
        EXPECT_EQ (grid().getNameEditTarget(), NameEditTarget::none) << "Return closes the editor";
        EXPECT_EQ (window.rawValue (idOf (Param::perfectTune)), engineBefore) << "Return reached a switch";
    }
}

// The musician right-clicks the grid and then goes to the host (a click in its window, or its
// window activated): the host takes the window system's focus, the menu closes, and the host
// keeps the focus for its own keys (a Ctrl+S there must save the session, not vanish in the
// plug-in's window). Back in the plug-in's window, the grid has the keys again.
TEST_F (WindowOnDesktop, TheMenuClosedByGoingToTheHostLeavesTheHostItsKeys)
{
    auto& bank = window.processor->getBank();
    const auto slot = static_cast<std::size_t> (bank.currentSampleSlot());
    const auto before = bank.tables().envData[slot][3].get();
    ForeignWindow host;
    ASSERT_TRUE (host.isOpen()) << "no window for the host";

    drag (grid(), barPoint (3), barPoint (3).translated (0.0f, 60.0f));
    ASSERT_NE (bank.tables().envData[slot][3].get(), before);
    // The framework sees the window gain the focus (the event may wait in Xlib's queue).
    host.nudge (peer->getNativeHandle());
    pumpMessages (100);
    ASSERT_TRUE (grid().hasKeyboardFocus (false) && peer->isFocused()) << "the window and the grid have the keys after the drag";

    click (grid(), barPoint (8), rightButton);
    ASSERT_TRUE (pumpUntil ([&] { return openMenuIn (*window.editor) != nullptr; }));
    pumpMessages (300);

    ASSERT_TRUE (host.takeFocus()) << "the host's window cannot take the focus";
    EXPECT_TRUE (pumpUntil ([&] {
        host.nudge (peer->getNativeHandle());
        return openMenuIn (*window.editor) == nullptr;
    })) << "the menu closes when the focus goes to the host";
    pumpMessages (300);   // whatever the closing menu sets off
    EXPECT_TRUE (host.hasFocus()) << "the host kept the window system's focus";
    EXPECT_FALSE (peer->isFocused());
    EXPECT_FALSE (grid().hasKeyboardFocus (false));

    // The window system hands the plug-in's window the focus again, as on a click there.
    host.giveFocusTo (peer->getNativeHandle());
    EXPECT_TRUE (pumpUntil ([&] {
        host.nudge (peer->getNativeHandle());
        return grid().hasKeyboardFocus (false);
    })) << "the grid has the keys when the window has the focus again";
    EXPECT_TRUE (peer->isFocused());
    press (ctrlZ);
    EXPECT_EQ (bank.tables().envData[slot][3].get(), before) << "Ctrl+Z reached the history";
}

TEST_F (WindowOnDesktop, TheGridHasTheKeysWhenTheWindowIsActivatedAfterAClickOnASwitch)
{
    auto& bank = window.processor->getBank();
    const auto slot = static_cast<std::size_t> (bank.currentSampleSlot());
    const auto before = bank.tables().envData[slot][3].get();

    drag (grid(), barPoint (3), barPoint (3).translated (0.0f, 60.0f));
    const auto dragged = bank.tables().envData[slot][3].get();
    ASSERT_NE (dragged, before);
    press (ctrlZ);
    ASSERT_EQ (bank.tables().envData[slot][3].get(), before);

    // The window system handing the view the focus back after a click on a switch had left it.
    auto& engine = window.get<juce::Component> ("perfectPitchButton");
    click (engine, engine.getLocalBounds().getCentre().toFloat());
    peer->handleFocusLoss();
    pumpMessages();
    peer->handleFocusGain();
    pumpMessages();
    EXPECT_TRUE (grid().hasKeyboardFocus (false));
    press (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (bank.tables().envData[slot][3].get(), dragged) << "Ctrl+Y reached the history";
}

// The menu opens inside the window (no window of its own for the window system to move the focus
// to); however it closes, what the window shows where it was is the grid again, and the grid
// keeps the keys. The window is read back from the X server, as the user sees it.
TEST_F (WindowOnDesktop, TheMenusAreaIsRepaintedAndTheGridKeepsTheKeysHoweverTheMenuCloses)
{
    window.editor->setSize (1275, 501);   // scaled by 1.5, as a host may open it
    pumpMessages (200);
    const auto scale = static_cast<float> (peer->getPlatformScaleFactor());
    auto* native = peer->getNativeHandle();
    const auto windowArea = (window.editor->getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();

    auto& bank = window.processor->getBank();
    const auto slot = static_cast<std::size_t> (bank.currentSampleSlot());
    const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 0);

    for (const juce::String way : { "a click on the sample name", "a click on the window's background", "Escape",
                                    "its Undo item" })
    {
        SCOPED_TRACE (way);
        const auto original = bank.tables().envData[slot][3].get();
        drag (grid(), barPoint (3), barPoint (3).translated (0.0f, 40.0f));
        const auto dragged = bank.tables().envData[slot][3].get();
        ASSERT_NE (dragged, original);
        grid().repaint();
        pumpMessages (200);
        const auto before = settledPicture (native, windowArea);
        ASSERT_TRUE (before.isValid()) << "the window cannot be read from the X server";

        click (grid(), barPoint (8), rightButton);
        ASSERT_TRUE (pumpUntil ([&] { return openMenuIn (*window.editor) != nullptr; })) << "the menu opens inside the window";
        pumpMessages (300);   // a menu ignores a click within its first moments, as a user's would be the opening one
        auto* menu = openMenuIn (*window.editor);
        ASSERT_NE (menu, nullptr);
        EXPECT_FALSE (menu->isOnDesktop());
        const auto menuArea = (window.editor->getLocalArea (menu, menu->getLocalBounds().toFloat()) * scale)
                                  .getSmallestIntegerContainer()
                                  .getIntersection (windowArea);
        EXPECT_GT (menuArea.getHeight(), 90) << "the menu is scaled with the window";

        const auto menuShows = [&] {
            const auto open = windowPixels::read (native, windowArea);
            return open.isValid()
                && differingPixels (before, open, menuArea) > menuArea.getWidth() * menuArea.getHeight() / 4;
        };
        EXPECT_TRUE (pumpUntil (menuShows)) << "the menu shows in the window";

        if (way == "a click on the sample name")
            click (grid(), grid().getSampleNameArea().getCentre());
        else if (way == "a click on the window's background")
            click (*window.editor, { 6.0f, static_cast<float> (window.editor->getHeight() - 6) });
        else if (way == "Escape")
            press (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (*menu, { 30.0f, 10.0f });   // the first item, "Undo volume drag"
        EXPECT_TRUE (pumpUntil ([&] { return openMenuIn (*window.editor) == nullptr; })) << "the menu closed";
        pumpMessages (100);
        EXPECT_TRUE (peer->isFocused()) << "the window system's focus stayed with the window";

        if (way == "its Undo item")
        {
            EXPECT_EQ (bank.tables().envData[slot][3].get(), original) << "the item ran";
            press (ctrlY);   // the keys reach the grid, and the bar is back for the picture
            EXPECT_EQ (bank.tables().envData[slot][3].get(), dragged) << "Ctrl+Y reached the history";
            pumpMessages (200);
        }

        // The repaint may take a while on a busy machine; a picture left behind never goes.
        auto stillDiffering = -1;
        pumpUntil ([&] {
            const auto after = windowPixels::read (native, windowArea);
            stillDiffering = after.isValid() ? differingPixels (before, after, menuArea) : -1;
            return stillDiffering == 0;
        });
        EXPECT_EQ (stillDiffering, 0) << "the menu's picture stayed behind";

        if (way == "a click on the sample name")
        {
            // The click opened the name (the keys are the name's now); the press closes it.
            EXPECT_EQ (grid().getNameEditTarget(), NameEditTarget::sample);
            press (returnKey);
            grid().undo();
        }
        else
        {
            EXPECT_TRUE (grid().hasKeyboardFocus (false));
            press (ctrlZ);
        }
        EXPECT_EQ (bank.tables().envData[slot][3].get(), original) << "Ctrl+Z reached the history";
    }
}

// A host may close the window while the menu is open inside it: the menu goes with it, and a
// window opened afterwards opens its own.
TEST_F (WindowOnDesktop, ClosingTheWindowWithItsMenuOpenTakesTheMenuAlong)
{
    click (grid(), barPoint (2), rightButton);
    ASSERT_TRUE (pumpUntil ([&] { return openMenuIn (*window.editor) != nullptr; }));

    window.close();
    pumpMessages (300);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "the menu stayed open";

    window.reopen();
    window.editor->addToDesktop (0);
    window.editor->setVisible (true);
    pumpMessages (200);
    peer = window.editor->getPeer();
    ASSERT_NE (peer, nullptr);
    click (grid(), barPoint (2), rightButton);
    EXPECT_TRUE (pumpUntil ([&] { return openMenuIn (*window.editor) != nullptr; }));
}
