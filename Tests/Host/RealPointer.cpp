/*
 * Drives the X server's pointer through XTEST on the display opened at construction and closed at
 * destruction. Each event is followed by settle, so click and drag arrive as separate, processed
 * steps. moveTo and button assume an open display, which usable() reports.
 */
#include "RealPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

RealPointer::RealPointer (std::function<void()> settleAfterEachEvent)
    : display (XOpenDisplay (nullptr)), settleStep (std::move (settleAfterEachEvent))
{
}

RealPointer::~RealPointer()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

bool RealPointer::usable() const
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (asDisplay (display), &eventBase, &errorBase, &major, &minor);
}

void RealPointer::moveTo (juce::Point<int> screen)
{
    // Screen -1 means the screen the pointer is on; button 1 below is the primary button.
    XTestFakeMotionEvent (asDisplay (display), -1, screen.x, screen.y, CurrentTime);
    settle();
}

void RealPointer::button (bool down)
{
    XTestFakeButtonEvent (asDisplay (display), 1, down ? True : False, CurrentTime);
    settle();
}

void RealPointer::click (juce::Point<int> screen)
{
    moveTo (screen);
    button (true);
    button (false);
}

void RealPointer::drag (juce::Point<int> from, juce::Point<int> to)
{
    moveTo (from);
    button (true);
    for (int i = 1; i <= 4; ++i)
        moveTo (from + (to - from) * i / 4);
    button (false);
}

void RealPointer::settle()
{
    // Waits until the server has handled the queued events, keeping them, before the test's loop
    // runs.
    XSync (asDisplay (display), False);
    if (settleStep)
        settleStep();
}
