// The program's own connection to the X server (internal to x11/): opened
// once where DISPLAY names a server, read from the event loop, its key
// events handed to one key handler (the hot keys) and its other events to
// the handlers that asked for them, and a trap for the errors of requests
// about windows that may be gone. What the requests are is the other files'.
// Include it after Qt's headers: Xlib's macros (None, Bool, Status) would
// break them.
#pragma once

#include "platform/x11/X11Input.h"

#include <functional>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

class QObject;
class QSocketNotifier;

namespace quibel_platform {

// Collects the errors of the requests between its construction and Check.
class CErrorTrap
{
public:
    explicit CErrorTrap(Display* display)
        : m_display(display)
    {
        XSync(display, False);
        s_error = 0;
        m_previous = XSetErrorHandler(&CErrorTrap::Handle);
    }
    ~CErrorTrap();
    // The first error code, 0 for none.
    int Check()
    {
        XSync(m_display, False);
        return s_error;
    }

private:
    static int Handle(Display*, XErrorEvent* event)
    {
        if (s_error == 0)
            s_error = event->error_code;
        return 0;
    }

    Display* m_display;
    XErrorHandler m_previous;
    static int s_error;
};

// The program's own connection to the X server, read on the user-interface
// thread.
class CX11Connection
{
public:
    // Null without an X server.
    static CX11Connection* Instance();

    Display* display() const { return m_display; }
    // The modifier that Num Lock sets, as it was when the connection opened.
    unsigned int NumLockMask() const { return m_numLockMask; }
    // What the calls that the connection's events start later belong to;
    // null without an application, whose event loop would run them.
    QObject* EventContext() const;
    std::vector<std::pair<int, X11EventHandler>>& EventHandlers() { return m_eventHandlers; }
    // Key presses and releases go to this handler alone.
    using KeyHandler = std::function<void(const XKeyEvent&)>;
    void SetKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }
    void ReadEventsNow() { ReadEvents(); }

    // A call that waited for the server may have read events into Xlib's
    // queue, after which the socket wakes nobody: they are handled from the
    // event loop once the call is over.
    void ScheduleDrain();

private:
    static CX11Connection* Open();
    static unsigned int FindNumLockMask(Display* display);
    void ReadEvents();

    Display* m_display = nullptr;
    unsigned int m_numLockMask = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_drainScheduled = false;
    KeyHandler m_keyHandler;
    std::vector<std::pair<int, X11EventHandler>> m_eventHandlers;
};

} // namespace quibel_platform
