// Other programs' windows on the screen and the pointer over them: where the
// pointer is, the window under a point or with the keyboard's focus (found
// as its client window), and what such a window tells and is asked (its
// process, class, title, showing and activating it) through the window
// handles that stand for foreign windows. The program's own windows are
// Qt's; the connection is X11Connection's.
#include "platform/x11/X11Input.h"

#include "platform/afx/AfxRes.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/ForeignWindow.h"
#include "platform/text/CodePage.h"
#include "platform/ui/WindowClasses.h"
#include "platform/window/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// X11's headers last: their macros (None, Bool, Status) would break Qt's.
#include "platform/x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

using namespace quibel_platform;

namespace {

// A property of the window as text (STRING or UTF8_STRING); empty for none.
std::string TextProperty(Display* display, Window window, Atom property)
{
    XTextProperty text;
    std::string result;
    // A zero status or a null value leaves result empty, so a missing property and an empty one
    // look the same to callers; text.nitems chars are copied before Xlib's buffer is freed.
    if (XGetTextProperty(display, window, &text, property) && text.value) {
        result.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return result;
}

// The first 32-bit item of a window property; false when there is none.
bool FirstCardinal(Display* display, Window window, Atom property, Atom type, unsigned long* value)
{
    Atom actualType;
    int format;
    unsigned long count;
    unsigned long after;
    unsigned char* data = nullptr;
    CErrorTrap trap(display);
    // Asks for one 32-bit unit at offset 0 without deleting the property; when the stored type
    // differs from `type` Xlib returns no data, so `found` is false, as it is for a count of 0 or
    // an 8- or 16-bit format.
    bool found = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType,
                     &format, &count, &after, &data)
            == Success
        && data && count >= 1 && format == 32;
    if (found)
        *value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return found;
}

// Another program's top-level window.
class CX11Window : public CForeignWindow
{
public:
    explicit CX11Window(Window window)
        : m_window(window)
    {
    }

    // The key carries the X window id in decimal, e.g. window 4194311 gives "x11:4194311", so two
    // handles for the same window share one key.
    std::string Key() const override { return "x11:" + std::to_string(m_window); }
    bool IsAlive() override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return false;
        CErrorTrap trap(connection->display());
        XWindowAttributes attributes;
        // The window counts as alive only when the attribute query succeeds and the trap recorded
        // no error, since an id whose window is gone makes the request fail.
        return XGetWindowAttributes(connection->display(), m_window, &attributes)
            && trap.Check() == 0;
    }
    DWORD ProcessId() const override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return 0;
        Display* display = connection->display();
        unsigned long pid = 0;
        // The return value is ignored: without a _NET_WM_PID property pid stays 0, so 0 is
        // reported both without a connection and for a window that names no process.
        FirstCardinal(
            display, m_window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, &pid);
        return static_cast<DWORD>(pid);
    }
    CString ClassName() const override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return CString();
        XClassHint hint {};
        CString name;
        CErrorTrap trap(connection->display());
        if (XGetClassHint(connection->display(), m_window, &hint)) {
            std::string x11Class = hint.res_class ? hint.res_class : "";
            // Every class in the browser list is reported under one fixed name, so callers see all
            // listed browsers alike; any other res_class goes through Utf8ToCp932, and a missing
            // res_class gives an empty name.
            name = IsBrowserWindowClass(x11Class.c_str()) ? CString("Internet Explorer_Server")
                                                          : Utf8ToCp932(x11Class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        return name;
    }
    // Other programs do not speak the program's messages.
    bool Send(UINT, WPARAM, LPARAM, DWORD, LRESULT*) override
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    bool Post(UINT, WPARAM, LPARAM) override
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    bool Show(int showCommand) override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return false;
        Display* display = connection->display();
        CErrorTrap trap(display);
        // The three minimise commands iconify the window on the display's default screen; every
        // other command, SW_SHOWNORMAL included, maps and raises it.
        if (showCommand == SW_HIDE)
            XUnmapWindow(display, m_window);
        else if (showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE
            || showCommand == SW_SHOWMINNOACTIVE)
            XIconifyWindow(display, m_window, DefaultScreen(display));
        else
            XMapRaised(display, m_window);
        // Success is judged only from the trap's Check being zero, not from the requests' return
        // values.
        return trap.Check() == 0;
    }
    bool IsIconic() override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return false;
        Display* display = connection->display();
        Atom wmState = XInternAtom(display, "WM_STATE", False);
        unsigned long state = 0;
        // WM_STATE's property type is the WM_STATE atom itself, hence the atom twice; its first
        // 32-bit item is the state, so a window without WM_STATE is never reported as iconic.
        return FirstCardinal(display, m_window, wmState, wmState, &state) && state == IconicState;
    }
    bool SetForeground() override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return false;
        Display* display = connection->display();
        CErrorTrap trap(display);
        // A window manager is asked to activate it; without one the window
        // is raised and given the focus directly.
        XEvent event {};
        event.xclient.type = ClientMessage;
        // The window field names the window to activate, and the event goes to the root with the
        // substructure masks because that is where a window manager takes such requests.
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // These two requests run whether or not a window manager acted on the message, and one
        // trap covers all three requests for the result.
        XMapRaised(display, m_window);
        XSetInputFocus(display, m_window, RevertToParent, CurrentTime);
        return trap.Check() == 0;
    }
    bool SetFocus() override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return false;
        CErrorTrap trap(connection->display());
        // RevertToParent hands the focus to the parent should this window later become unviewable.
        XSetInputFocus(connection->display(), m_window, RevertToParent, CurrentTime);
        return trap.Check() == 0;
    }
    CString GetText() override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return CString();
        Display* display = connection->display();
        CErrorTrap trap(display);
        std::string title
            = TextProperty(display, m_window, XInternAtom(display, "_NET_WM_NAME", False));
        // WM_NAME is read only when _NET_WM_NAME comes back empty or missing; whichever text is
        // chosen goes through Utf8ToCp932.
        if (title.empty())
            title = TextProperty(display, m_window, XA_WM_NAME);
        return Utf8ToCp932(title);
    }

private:
    // Only the X id is stored; each method fetches the connection anew and returns its failure
    // value when there is none.
    Window m_window;
};

// The client window (the one with WM_STATE) at or below `window`; `window`
// itself when none is found.
Window ClientWindow(Display* display, Window window)
{
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    std::vector<Window> queue {window};
    // Breadth-first search: windows are checked in queue order with children appended behind, and
    // at most 256 are examined; e.g. a frame F whose child C has WM_STATE gives C on the second
    // pass.
    for (std::size_t i = 0; i < queue.size() && i < 256; ++i) {
        Atom type = 0;
        int format;
        unsigned long count;
        unsigned long after;
        unsigned char* data = nullptr;
        // Asking for zero length still reports the property's type, and a type of 0 means no
        // WM_STATE; no error trap is set here, the shown callers run this under their own.
        XGetWindowProperty(display, queue[i], wmState, 0, 0, False, AnyPropertyType, &type, &format,
            &count, &after, &data);
        if (data)
            XFree(data);
        if (type != 0)
            return queue[i];
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display, queue[i], &root, &parent, &children, &childCount) && children) {
            queue.insert(queue.end(), children, children + childCount);
            XFree(children);
        }
    }
    // When the cap is reached or no window has WM_STATE, the starting window is returned rather
    // than 0.
    return window;
}

} // namespace

bool IsBrowserWindowClass(const char* x11Class)
{
    static const char* const browsers[] = {"firefox", "firefox-esr", "navigator", "chromium",
        "chromium-browser", "google-chrome", "microsoft-edge", "brave-browser", "vivaldi-stable",
        "opera", "epiphany", "falkon", "konqueror"};
    // CompareNoCase makes the match whole and case-blind: a class equal to an entry but for letter
    // case matches, one that merely begins with an entry does not.
    CString name(x11Class);
    for (const char* browser : browsers) {
        if (name.CompareNoCase(browser) == 0)
            return true;
    }
    return false;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    if (CX11Connection* connection = CX11Connection::Instance()) {
        Display* display = connection->display();
        Window root;
        Window child;
        int rootX;
        int rootY;
        int x;
        int y;
        unsigned int mask;
        // Root coordinates are taken; XQueryPointer returns false when the pointer is on another
        // screen, and then, as without a connection, Qt's cursor position is used.
        if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x,
                &y, &mask)) {
            *point = POINT {rootX, rootY};
            return TRUE;
        }
    }
    QPoint position = QCursor::pos();
    *point = POINT {position.x(), position.y()};
    // Only a null `point` yields FALSE; every other path returns TRUE.
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    // widgetAt needs a widget application, so under a plain QCoreApplication the lookup goes
    // straight to X; the program's own widgets win over whatever X finds at the point.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QWidget* widget = QApplication::widgetAt(point.x, point.y))
            return GetWidgetHandle(widget);
    }
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return nullptr;
    Display* display = connection->display();
    Window root = DefaultRootWindow(display);
    Window child = 0;
    int x;
    int y;
    CErrorTrap trap(display);
    // Translating root to root leaves `child` as the root's child containing the point, which may
    // be a frame; 0 means only the root is there, giving nullptr.
    if (!XTranslateCoordinates(display, root, root, point.x, point.y, &x, &y, &child) || child == 0)
        return nullptr;
    // The search descends to the client window with WM_STATE, and an X error anywhere since the
    // trap was set discards the result.
    Window client = ClientWindow(display, child);
    if (trap.Check() != 0)
        return nullptr;
    return ForeignWindowHandle(std::make_shared<CX11Window>(client));
}

unsigned long TopLevelAncestor(unsigned long window)
{
    Display* display = GetProgramDisplay();
    if (!display)
        return 0;
    // 0 is returned when there is no display or XQueryTree fails on `window` or one of its
    // parents.
    Window top = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return top;
        top = parent;
    }
}

HWND GetKeyboardFocusWindow()
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return nullptr;
    Display* display = connection->display();
    const Window root = DefaultRootWindow(display);
    Window focus = 0;
    int revert = 0;
    CErrorTrap trap(display);
    XGetInputFocus(display, &focus, &revert);
    // No focus, focus following the pointer, or focus on the root give nullptr, as none of them is
    // a single window.
    if (focus == None || focus == PointerRoot || focus == root)
        return nullptr;
    // The focus may sit on an inner window of the program: its top-level
    // window is the child of the root above it.
    const Window top = TopLevelAncestor(focus);
    if (top == 0)
        return nullptr;
    const Window client = ClientWindow(display, top);
    if (trap.Check() != 0)
        return nullptr;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // When the client is one of the program's own widgets, its top-level widget's handle is
        // returned instead of a foreign one.
        if (QWidget* widget = QWidget::find(static_cast<WId>(client)))
            return GetWidgetHandle(widget->window());
    }
    return ForeignWindowHandle(std::make_shared<CX11Window>(client));
}
