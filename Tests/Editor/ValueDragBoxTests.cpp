/*
 * Drives a ValueDragBox directly through its mouse and key handlers and checks both the value it
 * holds and the values it passes to onValueChange. The fixture gives each test a fresh 60 × 65 box
 * whose callback appends to a vector, so a test can check the value and also how many reports were
 * made. A drag is a mouse-down followed by a single drag event. Typed entry goes through the
 * TextEditor child that a double-click opens. Its commit or cancel is only seen after pumpMessages
 * lets the posted callbacks run.
 */
#include "Support/EditorTestSupport.h"
#include "Widgets/ValueDragBox.h"

#include <gtest/gtest.h>

#include <vector>

using editorTest::mouseEvent;
using editorTest::pumpMessages;

namespace
{
class ValueDragBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.setBounds (0, 0, 60, 65);
        box.onValueChange = [this] (double v) { reported.push_back (v); };
    }

    // pixelsUp is subtracted from y, so a positive count moves the mouse up and a negative one
    // moves it down. The start value is set without a report, so `reported` only collects what the
    // drag itself sends.
    void drag (double startValue, float pixelsUp, juce::ModifierKeys modifiers = {})
    {
        box.setValue (startValue, false);
        box.mouseDown (mouseEvent (box, { 30.0f, 40.0f }));
        box.mouseDrag (mouseEvent (box, { 30.0f, 40.0f - pixelsUp }, modifiers));
    }

    // Double-clicks with a click count of 2, then returns the first TextEditor child it finds. It
    // returns nullptr when no editor opened, as with an inactive box.
    juce::TextEditor* openTextEditor()
    {
        box.mouseDoubleClick (mouseEvent (box, { 30.0f, 30.0f }, {}, 2));
        for (auto* child : box.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
        return nullptr;
    }

    // Types into the open text editor and presses a key, then lets the posted callbacks run.
    void typeAndPress (const juce::String& typed, int keyCode)
    {
        auto* editor = openTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->insertTextAtCaret (typed);
        editor->keyPressed (juce::KeyPress (keyCode));
        pumpMessages (20);
    }

    juce::Colour pixelAt (int x, int y)
    {
        // Renders the box afresh at scale 1, so snapshot pixels line up one to one with the box's
        // own coordinates.
        return box.createComponentSnapshot (box.getLocalBounds(), false, 1.0f).getPixelAt (x, y);
    }

    ValueDragBox box;
    std::vector<double> reported;
};

// Holding shift selects the fine drag of one unit per pixel instead of the curve.
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
} // namespace

TEST_F (ValueDragBoxTest, SetValueClampsRoundsAndNotifiesOnRequest)
{
    // The default range ends at 65535, so 70000 is clamped down to it, and -4 below is clamped up
    // to 0.
    box.setValue (70000.0, false);
    EXPECT_EQ (box.getValue(), 65535.0);
    EXPECT_TRUE (reported.empty());

    // Values are rounded to whole units, so 2.5 becomes 3. With notify set, a report is sent even
    // when the value does not change.
    box.setValue (2.5, true);
    EXPECT_EQ (box.getValue(), 3.0);
    box.setValue (3.0, true); // unchanged, still reported
    EXPECT_EQ (reported, (std::vector<double> { 3.0, 3.0 }));

    box.setValue (-4.0, false);
    EXPECT_EQ (box.getValue(), 0.0);
}

TEST_F (ValueDragBoxTest, SetRangeClampsTheValueQuietly)
{
    box.setValue (1234.0, false);
    box.setRange (0.0, 100.0);
    EXPECT_EQ (box.getValue(), 100.0);
    EXPECT_TRUE (reported.empty());
}

TEST_F (ValueDragBoxTest, DragFollowsTheCubicCurveOrOneUnitPerPixelWithShift)
{
    struct Case
    {
        double start;
        float pixelsUp;
        bool fine;
        double expected;
    };
    // The curve cases fit 65535 × (pixels / 200)³, rounded. For example, 20 px gives 65.5, which
    // rounds to 66, and 100 px gives 8191.9, which rounds to 8192. Starting from 8192, moving 100
    // px down reaches 0, so the curve is walked from the start value's own position. In the shift
    // cases, 5 − 10 clamps to 0 and 65530 + 10 clamps to 65535.
    for (const auto& c : { Case { 0, 20, false, 66 }, Case { 0, 100, false, 8192 }, Case { 0, 200, false, 65535 },
                           Case { 0, 400, false, 65535 }, Case { 0, -30, false, 0 }, Case { 8192, 0, false, 8192 },
                           Case { 8192, -100, false, 0 }, Case { 0, 20, true, 20 }, Case { 5, -10, true, 0 },
                           Case { 65530, 10, true, 65535 } })
    {
        // Each drag must report exactly once, even when the value does not move, as in the case of
        // 8192 with 0 px.
        reported.clear();
        drag (c.start, c.pixelsUp, c.fine ? shift : juce::ModifierKeys());
        EXPECT_EQ (box.getValue(), c.expected) << c.start << " " << c.pixelsUp << (c.fine ? " fine" : "");
        EXPECT_EQ (reported, std::vector<double> { c.expected });
    }
}

// Drag events do not accumulate: each one is measured from the mouse-down position and value.
// Returning to y 40 restores 100, and a shift drag 5 px up from there gives 105.
TEST_F (ValueDragBoxTest, EachDragEventStartsFromTheMouseDownState)
{
    drag (100.0, 50.0);
    EXPECT_GT (box.getValue(), 100.0);
    box.mouseDrag (mouseEvent (box, { 30.0f, 40.0f }));
    EXPECT_EQ (box.getValue(), 100.0);
    box.mouseDrag (mouseEvent (box, { 30.0f, 35.0f }, shift));
    EXPECT_EQ (box.getValue(), 105.0);
}

TEST_F (ValueDragBoxTest, ASingleValueRangeStaysPut)
{
    // With low equal to high, both the curve and the fine step must leave the value at 7.
    box.setRange (7.0, 7.0);
    drag (7.0, 50.0);
    EXPECT_EQ (box.getValue(), 7.0);
    drag (7.0, -50.0, shift);
    EXPECT_EQ (box.getValue(), 7.0);
}

TEST_F (ValueDragBoxTest, DoubleClickOpensATextFieldWithTheValueSelected)
{
    box.setValue (42.0, false);
    auto* editor = openTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 21, 60, 22));
    EXPECT_EQ (editor->getText(), "42");
    EXPECT_EQ (editor->getHighlightedText(), "42");
}

TEST_F (ValueDragBoxTest, TypedEntryCommitsOnReturnClampedAndDigitsOnly)
{
    struct Case
    {
        const char* typed;
        double expected;
    };
    // "1a2-" keeps only its digits and gives 12, "" commits 0, and 99999999 is clamped to 65535.
    // Each commit reports once and removes the editor.
    for (const auto& c : { Case { "100", 100 }, Case { "99999999", 65535 }, Case { "1a2-", 12 }, Case { "", 0 } })
    {
        box.setValue (42.0, false);
        reported.clear();
        typeAndPress (c.typed, juce::KeyPress::returnKey);
        EXPECT_EQ (box.getValue(), c.expected) << c.typed;
        EXPECT_EQ (reported, std::vector<double> { c.expected }) << c.typed;
        EXPECT_EQ (box.getNumChildComponents(), 0) << c.typed;
    }
}

TEST_F (ValueDragBoxTest, EscapeLeavesTheValue)
{
    box.setValue (42.0, false);
    typeAndPress ("100", juce::KeyPress::escapeKey);
    EXPECT_EQ (box.getValue(), 42.0);
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (box.getNumChildComponents(), 0);
}

TEST_F (ValueDragBoxTest, InactiveBoxIgnoresTheMouse)
{
    box.setValue (42.0, false);
    // An inactive box must ignore the curve drag, the shift drag and the double-click alike.
    box.active = false;
    drag (42.0, 100.0);
    drag (42.0, 30.0, shift);
    EXPECT_EQ (openTextEditor(), nullptr);
    EXPECT_EQ (box.getValue(), 42.0);
    EXPECT_TRUE (reported.empty());
}

TEST_F (ValueDragBoxTest, InactiveBoxDrawsItsOutlineGrey)
{
    // The top edge of the outline, halfway along: accent blue when active, grey when not.
    const auto active = pixelAt (30, 1);
    EXPECT_GT (active.getBlue(), active.getRed() + 100);

    box.active = false;
    const auto inactive = pixelAt (30, 1);
    EXPECT_NEAR (inactive.getRed(), inactive.getBlue(), 16);
    EXPECT_GT (inactive.getRed(), 0x28 + 20); // lighter than the field surface
}

TEST (ValueDragBoxLifetime, KeysPostedTogetherCloseTheEditorOnce)
{
    // Keys reach the box as posted messages, here two from the same field: the first closes
    // it, the second must find it gone and do nothing.
    std::vector<double> reported;
    ValueDragBox box;
    box.setBounds (0, 0, 60, 65);
    box.onValueChange = [&reported] (double v) { reported.push_back (v); };
    box.mouseDoubleClick (mouseEvent (box, { 30.0f, 30.0f }, {}, 2));
    // Takes child 0 directly, relying on the editor being the box's only child just after the
    // double-click.
    auto* editor = dynamic_cast<juce::TextEditor*> (box.getChildComponent (0));
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret ("7");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Both Returns are queued before any message runs, so the second one is handled after the
    // first has already committed and closed the editor.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);

    EXPECT_EQ (reported.size(), 1u);
    EXPECT_EQ (box.getNumChildComponents(), 0);
}
