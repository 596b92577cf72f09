// For test programs that put windows on the X display. A hosted plug-in editor draws from the
// plug-in's own copy of JUCE into an X window embedded in ours, so two clients of Xlib share
// the process: Xlib needs its thread support switched on before anything opens a display. And
// an X error must not end the process: one side may touch a window the other has already
// destroyed, and without a window manager JUCE sets properties whose atoms do not exist. A
// test program's plain main() is not a JUCE application, which would do both: this runs
// before main().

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
