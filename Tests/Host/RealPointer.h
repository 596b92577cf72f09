#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The X server's own pointer, moved and pressed through the XTEST extension: the events reach
// whatever window lies under it as a user's would. After every event it waits for the server
// and runs `settle` (the test's message loop) so that the windows see the events in turn.
class RealPointer
{
public:
    explicit RealPointer (std::function<void()> settleAfterEachEvent);
    ~RealPointer();

    bool usable() const;

    void moveTo (juce::Point<int> screen);
    void button (bool down);
    void click (juce::Point<int> screen);
    void drag (juce::Point<int> from, juce::Point<int> to);

private:
    void settle();

    void* display;   // Xlib's Display, kept out of this header: its macros clash with the tests'
    std::function<void()> settleStep;

    JUCE_DECLARE_NON_COPYABLE (RealPointer)
};
