#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A numeric field changed by dragging up and down (Shift: one unit per pixel) or by typing
// after a double-click. The drag follows a cubic curve so that small values stay reachable
// in a range of five decimal digits.
class ValueDragBox : public juce::Component
{
public:
    ValueDragBox();
    ~ValueDragBox() override;

    // Stores newValue clamped and rounded to an integer (halves away from zero); notifies even
    // when the value did not change.
    void setValue (double newValue, bool notify);
    // Clamps and rounds the current value into the new bounds without notifying.
    void setRange (double newMinimum, double newMaximum);
    double getValue() const noexcept { return value; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Called with the new value after every change the user makes.
    std::function<void (double)> onValueChange;
    // Around each gesture of the user's: a press until its release, or a typed value stored.
    std::function<void()> onGestureStart, onGestureEnd;
    // When false the box ignores the mouse and draws dim; the owner repaints after changing it.
    bool active = true;

private:
    double limited (double candidate) const;
    void closeTextEditor (bool commit);

    double value = 0.0;
    double minimum = 0.0;
    double maximum = 65535.0;
    int dragStartY = 0;
    double dragStartValue = 0.0;
    double skew = 3.0;
    bool inGesture = false;

    std::unique_ptr<juce::TextEditor> textEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueDragBox)
};
