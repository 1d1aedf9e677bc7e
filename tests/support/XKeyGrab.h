// Whether another X client holds a key, seen by a grab of our own: the
// server refuses it (BadAccess) then. Include it after every Qt header:
// X11's macros would break Qt's.
#pragma once

#include <X11/Xlib.h>

namespace x11test {

// The error handler for the test's connection: a key that another program
// holds is recorded; a window taken away while it is looked at is no fault.
inline bool g_accessRefused = false;

inline int RecordXError(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        g_accessRefused = true;
    return 0;
}

// Whether another client holds Ctrl+Shift and the key of the keycode; the
// connection's error handler is RecordXError.
inline bool CodeHeldElsewhere(Display* display, KeyCode code)
{
    const Window root = DefaultRootWindow(display);
    g_accessRefused = false;
    XGrabKey(display, code, ControlMask | ShiftMask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    const bool refused = g_accessRefused;
    if (!refused)
        XUngrabKey(display, code, ControlMask | ShiftMask, root);
    XSync(display, False);
    return refused;
}

// The same for the key that gives the keysym.
inline bool HeldElsewhere(Display* display, KeySym key)
{
    return CodeHeldElsewhere(display, XKeysymToKeycode(display, key));
}

} // namespace x11test
