/*
 * Implements `ForeignWindow` over its own Xlib connection. The constructor opens the display and
 * creates an unmapped simple window, and the destructor destroys that window and closes the
 * display. `takeFocus` maps the window and waits until the server shows it before asking for
 * focus. `giveFocusTo` and `nudge` act on another client's window, whose X id arrives as a
 * pointer. Each method checks the display first, so when the display could not be opened they do
 * nothing or return false.
 */
#include "ForeignWindow.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <thread>

// Keeps Xlib types out of the header. A window of 0 means none was created.
struct ForeignWindow::Connection
{
    Display* display = nullptr;
    Window window = 0;
};

ForeignWindow::ForeignWindow() : connection (std::make_unique<Connection>())
{
    // A null name selects the display named by the DISPLAY environment variable.
    connection->display = XOpenDisplay (nullptr);
    if (connection->display == nullptr)
        return;

    auto* display = connection->display;
    const auto screen = DefaultScreen (display);
    // Creates a 200 × 60 window at (16, 400), with no border and a white background. `XSync` waits
    // until the server has made it.
    connection->window = XCreateSimpleWindow (display, RootWindow (display, screen), 16, 400, 200, 60, 0,
                                              BlackPixel (display, screen), WhitePixel (display, screen));
    XSync (display, False);
}

ForeignWindow::~ForeignWindow()
{
    // If the display never opened there is nothing to release.
    if (connection->display == nullptr)
        return;

    if (connection->window != 0)
        XDestroyWindow (connection->display, connection->window);
    XCloseDisplay (connection->display);
}

bool ForeignWindow::isOpen() const noexcept
{
    return connection->display != nullptr && connection->window != 0;
}

bool ForeignWindow::takeFocus()
{
    if (! isOpen())
        return false;

    auto* display = connection->display;
    XMapRaised (display, connection->window);

    // The focus can only go to a window the server shows.
    for (int attempt = 0; attempt < 250; ++attempt)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, connection->window, &attributes) != 0 && attributes.map_state == IsViewable)
        {
            XSetInputFocus (display, connection->window, RevertToParent, CurrentTime);
            XSync (display, False);
            // Asks the server which window actually got the focus instead of assuming the request
            // succeeded.
            return hasFocus();
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return false;
}

void ForeignWindow::giveFocusTo (void* nativeWindow)
{
    if (connection->display == nullptr || nativeWindow == nullptr)
        return;

    // The native handle carries the X window id in the pointer's bits.
    XSetInputFocus (connection->display, static_cast<Window> (reinterpret_cast<std::uintptr_t> (nativeWindow)),
                    RevertToParent, CurrentTime);
    XSync (connection->display, False);
}

void ForeignWindow::nudge (void* nativeWindow)
{
    if (connection->display == nullptr || nativeWindow == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window> (reinterpret_cast<std::uintptr_t> (nativeWindow));
    // Passing False creates the atom if the server does not have it yet.
    event.xclient.message_type = XInternAtom (connection->display, "BRINDLE_TEST_NUDGE", False);
    event.xclient.format = 32;
    // With an empty event mask, the event goes to the client that created the destination window.
    XSendEvent (connection->display, event.xclient.window, False, NoEventMask, &event);
    XSync (connection->display, False);
}

bool ForeignWindow::hasFocus() const
{
    if (! isOpen())
        return false;

    // Compares the server's current focus window with this window.
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus (connection->display, &focused, &revertTo);
    return focused == connection->window;
}
