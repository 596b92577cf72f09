// A hosted plug-in editor draws from the plug-in's own copy of JUCE into an X window embedded in
// ours, so two clients of Xlib share this process. Xlib needs its thread support switched on
// before anything opens a display, and an X error caused by one side (a window the other has
// already destroyed) must not end the process. A test program's plain main() is not a JUCE
// application, which would do both: this runs before main().

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

const bool xlibReady = [] {
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    return true;
}();
} // namespace
