#pragma once

#include <juce_graphics/juce_graphics.h>

// What the X server shows of a window: its pixels read back from the server, the picture a user
// sees (another window lying over it included), not a fresh paint of the components.
namespace windowPixels
{
// The area of the window, in the window's pixels; an invalid image when it cannot be read.
juce::Image read (void* nativeWindow, juce::Rectangle<int> area);
} // namespace windowPixels
