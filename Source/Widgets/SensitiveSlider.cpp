#include "SensitiveSlider.h"

SensitiveSlider::SensitiveSlider()
{
    setMouseDragSensitivity (normalSensitivity);
}

void SensitiveSlider::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Deliberately not passed on: the slider's own Shift handling (velocity mode) is not wanted.
    setMouseDragSensitivity (modifiers.isShiftDown() ? fineSensitivity : normalSensitivity);
}
