#pragma once

#include <memory>

// A window of another application, as a host's own window is to the plug-in's: made through a
// connection of its own to the X server, so that the framework knows nothing of it. Giving it
// the keyboard focus is what a click in the host's window or its activation does to the
// plug-in's window.
class ForeignWindow
{
public:
    ForeignWindow();   // an unmapped window; isOpen() says whether the display answered
    ~ForeignWindow();

    bool isOpen() const noexcept;

    // Maps the window and gives it the window system's keyboard focus; false when it could not.
    bool takeFocus();

    // Hands the window system's keyboard focus to `nativeWindow` (another client's window),
    // as a window manager does on a click there.
    void giveFocusTo (void* nativeWindow);

    // Whether the window system's keyboard focus is in this window.
    bool hasFocus() const;

    // Sends `nativeWindow` a client message of a type nobody handles. The framework reads its
    // connection only when the connection has something to read: an event already taken into
    // Xlib's queue by a round trip on its thread (its menu asks for the pointer 20 times a
    // second) waits there for the next one. A busy desktop always sends one; a test's quiet
    // display may not.
    void nudge (void* nativeWindow);

    ForeignWindow (const ForeignWindow&) = delete;
    ForeignWindow& operator= (const ForeignWindow&) = delete;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
