/*
 * Every value change goes through setValue, which clamps and rounds. A press records where the
 * drag starts and opens a gesture that the release closes. Each drag event is computed from that
 * start rather than from the previous event, so rounding never builds up. A double-click lays a
 * digits-only text editor over the box: Return, or the focus moving to another component, commits,
 * and Escape cancels. A commit gets a start/end gesture pair of its own.
 */
#include "ValueDragBox.h"

#include "KeyboardFocus.h"

#include "LookAndFeel/TallowickLookAndFeel.h"

#include <cmath>

namespace
{
constexpr float dragPixelsForFullRange = 200.0f;
constexpr int textEditorHeight = 22;
} // namespace

ValueDragBox::ValueDragBox()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

ValueDragBox::~ValueDragBox() = default;

double ValueDragBox::limited (double candidate) const
{
    // std::round rounds halves away from zero.
    return std::round (juce::jlimit (minimum, juce::jmax (minimum, maximum), candidate));
}

void ValueDragBox::setValue (double newValue, bool notify)
{
    value = limited (newValue);
    repaint();

    if (notify && onValueChange != nullptr)
        onValueChange (value);
}

void ValueDragBox::setRange (double newMinimum, double newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    // The value is re-limited without a repaint or callback.
    value = limited (value);
}

void ValueDragBox::mouseDown (const juce::MouseEvent& event)
{
    if (! active)
        return;

    dragStartY = event.getPosition().y;
    dragStartValue = value;

    // A second press before a release re-anchors the drag without opening a second gesture.
    if (! inGesture)
    {
        inGesture = true;
        if (onGestureStart != nullptr)
            onGestureStart();
    }
}

void ValueDragBox::mouseUp (const juce::MouseEvent&)
{
    if (! inGesture)
        return;

    inGesture = false;
    if (onGestureEnd != nullptr)
        onGestureEnd();
}

void ValueDragBox::mouseDrag (const juce::MouseEvent& event)
{
    if (! active)
        return;

    const auto dy = static_cast<float> (dragStartY - event.getPosition().y);

    if (event.mods.isShiftDown())
    {
        // Shift counts one unit per pixel from the start value, rounding the pixel count half away
        // from zero: 12 pixels up from 100 gives 112.
        const auto pixels = std::floor (std::abs (dy) + 0.5f);
        setValue (dragStartValue + static_cast<double> (dy < 0.0f ? -pixels : pixels), true);
        return;
    }

    const auto range = maximum - minimum;

    // A single allowed value leaves nothing to drag through (and the curve would divide by zero).
    if (range <= 0.0)
    {
        setValue (minimum, true);
        return;
    }

    // Maps the start value to a 0..1 position through the inverse cube, adds 1/200 per pixel, then
    // cubes back. From 0 in 0..65535, 100 pixels up gives position 0.5, and 0.125 * 65535 rounds
    // to 8192.
    auto position = std::pow ((dragStartValue - minimum) / range, 1.0 / skew);
    position = juce::jlimit (0.0, 1.0, position + static_cast<double> (dy / dragPixelsForFullRange));
    setValue (std::pow (position, skew) * range + minimum, true);
}

void ValueDragBox::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! active)
        return;

    textEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *textEditor;
    addAndMakeVisible (editor);
    editor.setBounds (0, getHeight() / 2 - textEditorHeight / 2, getWidth(), textEditorHeight);
    editor.setText (juce::String (static_cast<juce::int64> (value)), juce::dontSendNotification);
    editor.selectAll();
    editor.setFont (juce::Font (12.0f, juce::Font::plain));
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (TallowickLookAndFeel::fieldSurfaceColour));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (TallowickLookAndFeel::accentColour));
    // Ten digits at most, and no sign or point can be typed. setValue still clamps the result into
    // the range.
    editor.setInputRestrictions (10, "0123456789");

    // The callbacks arrive as posted messages: by then this box may be gone, or this editor
    // may already have been closed by another key or a focus change.
    const auto handle = [box = SafePointer<ValueDragBox> (this), editorPtr = &editor] (bool commit) {
        if (box != nullptr && box->textEditor.get() == editorPtr)
            box->closeTextEditor (commit);
    };
    editor.onReturnKey = [handle] { handle (true); };
    // Losing the focus to the host's window leaves no component focused, so the editor stays open.
    editor.onFocusLost = [handle] {
        if (keyboardFocus::movedToAnotherComponent())
            handle (true);
    };
    editor.onEscapeKey = [handle] { handle (false); };

    editor.grabKeyboardFocus();
}

void ValueDragBox::closeTextEditor (bool commit)
{
    // The editor is still inside its own callback: take it off the box now and delete it
    // once that callback has returned.
    std::shared_ptr<juce::TextEditor> closing (textEditor.release());
    removeChildComponent (closing.get());
    // The posted lambda's copy of the shared_ptr keeps the editor alive until that message runs,
    // and then deletes it.
    juce::MessageManager::callAsync ([closing] {});

    if (! commit)
        return;

    if (onGestureStart != nullptr)
        onGestureStart();
    // Empty text reads as 0, which setValue then clamps to minimum.
    setValue (closing->getText().getDoubleValue(), true);
    if (onGestureEnd != nullptr)
        onGestureEnd();
}

void ValueDragBox::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colour (TallowickLookAndFeel::fieldSurfaceColour));
    g.fillRoundedRectangle (bounds, 4.0f);

    // The outline is inset by half its 1.5 stroke so the line stays inside the bounds. jmax stops
    // a negative size on a tiny box.
    const auto outline = juce::Rectangle<float> (0.75f, 0.75f, juce::jmax (0.0f, bounds.getWidth() - 1.5f),
                                                 juce::jmax (0.0f, bounds.getHeight() - 1.5f));
    g.setColour (active ? juce::Colour (TallowickLookAndFeel::accentColour)
                        : juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x47)));
    g.drawRoundedRectangle (outline, 4.0f, 1.5f);

    g.setColour (active ? juce::Colours::white : juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x4c)));
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.drawText (juce::String (static_cast<juce::int64> (value)), getLocalBounds(), juce::Justification::centred, false);
}
