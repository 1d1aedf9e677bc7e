#include "platform/x11/X11Input.h"

#include "platform/afx/AfxRes.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/ForeignWindow.h"
#include "platform/text/CodePage.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowClasses.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"
#include "platform/x11/KeySyms.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// X11's headers last: their macros (None, Bool, Status) would break Qt's.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace quibel_platform;

namespace {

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

int CErrorTrap::s_error = 0;

struct HotKey
{
    HWND window;
    int id;
    UINT modifiers;
    UINT virtualKey;
    KeyCode keyCode;
    unsigned int mask;
};

// The program's own connection to the X server, read on the user-interface
// thread.
class CX11Connection
{
public:
    static CX11Connection* Instance()
    {
        static CX11Connection* connection = Open();
        return connection && connection->m_display ? connection : nullptr;
    }

    Display* display() const { return m_display; }
    std::vector<HotKey>& HotKeys() { return m_hotKeys; }
    std::vector<std::pair<int, X11EventHandler>>& EventHandlers() { return m_eventHandlers; }
    void ReadEventsNow() { ReadEvents(); }

    // A call that waited for the server may have read events into Xlib's
    // queue, after which the socket wakes nobody: they are handled from the
    // event loop once the call is over.
    void ScheduleDrain()
    {
        if (m_notifier && !m_drainScheduled) {
            m_drainScheduled = true;
            QTimer::singleShot(0, m_notifier, [this] {
                m_drainScheduled = false;
                ReadEvents();
            });
        }
    }

    // The lock keys must not stop a hot key: every combination is grabbed.
    std::vector<unsigned int> LockVariants(unsigned int mask) const
    {
        return {mask, mask | LockMask, mask | m_numLockMask, mask | LockMask | m_numLockMask};
    }
    unsigned int RelevantModifiers() const { return ShiftMask | ControlMask | Mod1Mask | Mod4Mask; }

private:
    static CX11Connection* Open()
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            return nullptr;
        Display* display = XOpenDisplay(name);
        if (!display)
            return nullptr;
        auto* connection = new CX11Connection;
        connection->m_display = display;
        connection->m_numLockMask = NumLockMask(display);
        // A held hot key repeats as presses alone, so that its one release
        // tells when the user let go.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(display, True, &detectable);
        if (QCoreApplication::instance()) {
            connection->m_notifier = new QSocketNotifier(
                ConnectionNumber(display), QSocketNotifier::Read, QCoreApplication::instance());
            QObject::connect(connection->m_notifier, &QSocketNotifier::activated,
                connection->m_notifier, [connection] { connection->ReadEvents(); });
        }
        return connection;
    }

    static unsigned int NumLockMask(Display* display)
    {
        unsigned int mask = 0;
        XModifierKeymap* map = XGetModifierMapping(display);
        KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        for (int modifier = 0; map && modifier < 8; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                if (numLock && map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    mask = 1u << modifier;
            }
        }
        if (map)
            XFreeModifiermap(map);
        return mask;
    }

    // A hot key acts when it is let go, not when it is pressed: from the
    // press until the release the server keeps the whole keyboard for this
    // program (the passive grab turned active), so keys synthesised for the
    // window with the focus would come back here. The release ends that grab
    // before the window learns of the hot key.
    void ReadEvents()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == KeyPress) {
                OnKeyPress(event.xkey);
            } else if (event.type == KeyRelease) {
                OnKeyRelease(event.xkey);
            } else {
                // A copy: a handler may remove itself.
                const auto handlers = m_eventHandlers;
                for (const auto& handler : handlers)
                    handler.second(event);
            }
        }
    }

    void OnKeyPress(const XKeyEvent& key)
    {
        // A key that repeats while held is still the one press.
        if (m_held && m_held->keyCode == key.keycode)
            return;
        const unsigned int state = key.state & RelevantModifiers();
        for (const HotKey& hotKey : m_hotKeys) {
            if (hotKey.keyCode == key.keycode && hotKey.mask == state) {
                m_held = hotKey;
                return;
            }
        }
    }

    void OnKeyRelease(const XKeyEvent& key)
    {
        if (!m_held || m_held->keyCode != key.keycode)
            return;
        const HotKey held = *m_held;
        m_held.reset();
        // Where the server cannot tell repeats, a repeat is a release and a
        // press at the same time: the key is still held.
        if (XPending(m_display) > 0) {
            XEvent next;
            XPeekEvent(m_display, &next);
            if (next.type == KeyPress && next.xkey.keycode == key.keycode
                && next.xkey.time == key.time) {
                m_held = held;
                return;
            }
        }
        // Unregistered while it was held: it is no hot key any more.
        for (const HotKey& hotKey : m_hotKeys) {
            if (hotKey.window == held.window && hotKey.id == held.id
                && hotKey.keyCode == held.keyCode) {
                m_released = held;
                m_releaseDeadline = QDeadlineTimer(kModifierWaitMilliseconds);
                PostWhenModifiersAreUp();
                return;
            }
        }
    }

    // The window learns of the hot key once the user has let go of its
    // modifiers too, or after a second: the keys it then synthesises must
    // not meet a Ctrl or Shift still held on the user's keyboard, which a
    // synthesised release does not lift there.
    void PostWhenModifiersAreUp()
    {
        if (!m_released)
            return;
        XkbStateRec state {};
        const bool held = XkbGetState(m_display, XkbUseCoreKbd, &state) == Success
            && (state.base_mods & RelevantModifiers()) != 0;
        if (held && !m_releaseDeadline.hasExpired() && m_notifier) {
            QTimer::singleShot(
                kModifierPollMilliseconds, m_notifier, [this] { PostWhenModifiersAreUp(); });
            return;
        }
        const HotKey released = *m_released;
        m_released.reset();
        PostMessage(released.window, WM_HOTKEY, static_cast<WPARAM>(released.id),
            static_cast<LPARAM>(MAKELONG(
                static_cast<WORD>(released.modifiers), static_cast<WORD>(released.virtualKey))));
    }

    static constexpr int kModifierWaitMilliseconds = 1000;
    static constexpr int kModifierPollMilliseconds = 10;

    Display* m_display = nullptr;
    unsigned int m_numLockMask = 0;
    QSocketNotifier* m_notifier = nullptr;
    bool m_drainScheduled = false;
    std::vector<HotKey> m_hotKeys;
    std::vector<std::pair<int, X11EventHandler>> m_eventHandlers;
    // The hot key pressed and not yet let go.
    std::optional<HotKey> m_held;
    // The hot key let go while its modifiers may still be held.
    std::optional<HotKey> m_released;
    QDeadlineTimer m_releaseDeadline;
};

CErrorTrap::~CErrorTrap()
{
    XSetErrorHandler(m_previous);
    if (CX11Connection* connection = CX11Connection::Instance())
        connection->ScheduleDrain();
}

unsigned int ModifierMask(UINT modifiers)
{
    unsigned int mask = 0;
    if (modifiers & MOD_ALT)
        mask |= Mod1Mask;
    if (modifiers & MOD_CONTROL)
        mask |= ControlMask;
    if (modifiers & MOD_SHIFT)
        mask |= ShiftMask;
    if (modifiers & MOD_WIN)
        mask |= Mod4Mask;
    return mask;
}

// The keyboard's layout as the server holds it at the moment: read afresh for
// each look-up, since the user may switch layouts while the program runs and
// look-ups are few (a key typed into a hot-key control, a key registered or
// synthesised). A key is known by what it types without Shift in the layout
// in use, else in the first layout (a Latin one beside a Cyrillic one).
class CKeyboardLayout
{
public:
    explicit CKeyboardLayout(Display* display)
        : m_display(display)
        , m_xkb(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd))
    {
        XkbStateRec state {};
        if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
            m_groups = {state.group, 0};
    }
    ~CKeyboardLayout()
    {
        if (m_xkb)
            XkbFreeKeyboard(m_xkb, 0, True);
    }
    CKeyboardLayout(const CKeyboardLayout&) = delete;
    CKeyboardLayout& operator=(const CKeyboardLayout&) = delete;

    UINT VirtualKeyOf(KeyCode code) const
    {
        for (int group : Groups()) {
            if (UINT virtualKey = VirtualKeyAt(code, group))
                return virtualKey;
        }
        return 0;
    }

    // The key that gives the virtual key; a numeric-pad digit, which its key
    // types only with Num Lock, is looked up among every key's symbols.
    KeyCode KeyCodeOf(UINT virtualKey) const
    {
        if (m_xkb) {
            for (int group : Groups()) {
                for (int code = m_xkb->min_key_code; code <= m_xkb->max_key_code; ++code) {
                    if (VirtualKeyAt(static_cast<KeyCode>(code), group) == virtualKey)
                        return static_cast<KeyCode>(code);
                }
            }
        }
        const KeySym symbol = VirtualKeyToKeySym(virtualKey);
        return symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
    }

    KeySym UnshiftedOf(UINT virtualKey) const
    {
        const KeyCode code = KeyCodeOf(virtualKey);
        for (int group : Groups()) {
            if (VirtualKeyAt(code, group) == virtualKey)
                return Symbol(code, group, 0);
        }
        return NoSymbol;
    }

private:
    std::vector<int> Groups() const
    {
        if (m_groups[0] == m_groups[1])
            return {m_groups[0]};
        return {m_groups[0], m_groups[1]};
    }

    UINT VirtualKeyAt(KeyCode code, int group) const
    {
        return KeyToVirtualKey(Symbol(code, group, 0), Symbol(code, group, 1));
    }

    // What the key types at the shift level (0 without Shift, 1 with it).
    KeySym Symbol(KeyCode code, int group, int level) const
    {
        if (!m_xkb || code < m_xkb->min_key_code || code > m_xkb->max_key_code)
            return NoSymbol;
        if (group >= XkbKeyNumGroups(m_xkb, code) || level >= XkbKeyGroupWidth(m_xkb, code, group))
            return NoSymbol;
        return XkbKeySymEntry(m_xkb, code, level, group);
    }

    Display* m_display;
    XkbDescPtr m_xkb;
    std::array<int, 2> m_groups {0, 0};
};

// A property of the window as text (STRING or UTF8_STRING); empty for none.
std::string TextProperty(Display* display, Window window, Atom property)
{
    XTextProperty text;
    std::string result;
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

    std::string Key() const override { return "x11:" + std::to_string(m_window); }
    bool IsAlive() override
    {
        CX11Connection* connection = CX11Connection::Instance();
        if (!connection)
            return false;
        CErrorTrap trap(connection->display());
        XWindowAttributes attributes;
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
        if (showCommand == SW_HIDE)
            XUnmapWindow(display, m_window);
        else if (showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE
            || showCommand == SW_SHOWMINNOACTIVE)
            XIconifyWindow(display, m_window, DefaultScreen(display));
        else
            XMapRaised(display, m_window);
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
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &event);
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
        if (title.empty())
            title = TextProperty(display, m_window, XA_WM_NAME);
        return Utf8ToCp932(title);
    }

private:
    Window m_window;
};

// The client window (the one with WM_STATE) at or below `window`; `window`
// itself when none is found.
Window ClientWindow(Display* display, Window window)
{
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    std::vector<Window> queue {window};
    for (std::size_t i = 0; i < queue.size() && i < 256; ++i) {
        Atom type = 0;
        int format;
        unsigned long count;
        unsigned long after;
        unsigned char* data = nullptr;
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
    return window;
}

} // namespace

bool IsBrowserWindowClass(const char* x11Class)
{
    static const char* const browsers[] = {"firefox", "firefox-esr", "navigator", "chromium",
        "chromium-browser", "google-chrome", "microsoft-edge", "brave-browser", "vivaldi-stable",
        "opera", "epiphany", "falkon", "konqueror"};
    CString name(x11Class);
    for (const char* browser : browsers) {
        if (name.CompareNoCase(browser) == 0)
            return true;
    }
    return false;
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!connection) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    Display* display = connection->display();
    const KeyCode keyCode = CKeyboardLayout(display).KeyCodeOf(virtualKey);
    unsigned int mask = ModifierMask(modifiers);
    for (const HotKey& existing : connection->HotKeys()) {
        if (existing.keyCode == keyCode && existing.mask == mask) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    if (keyCode == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Window root = DefaultRootWindow(display);
    CErrorTrap trap(display);
    for (unsigned int variant : connection->LockVariants(mask))
        XGrabKey(display, keyCode, variant, root, False, GrabModeAsync, GrabModeAsync);
    if (trap.Check() != 0) {
        // Another program holds the key: what was grabbed goes again.
        for (unsigned int variant : connection->LockVariants(mask))
            XUngrabKey(display, keyCode, variant, root);
        XSync(display, False);
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    connection->HotKeys().push_back({window, id, modifiers, virtualKey, keyCode, mask});
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    std::vector<HotKey>& hotKeys = connection->HotKeys();
    for (auto it = hotKeys.begin(); it != hotKeys.end(); ++it) {
        if (it->window != window || it->id != id)
            continue;
        Display* display = connection->display();
        CErrorTrap trap(display);
        for (unsigned int variant : connection->LockVariants(it->mask))
            XUngrabKey(display, it->keyCode, variant, DefaultRootWindow(display));
        trap.Check();
        hotKeys.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return;
    Display* display = connection->display();
    const KeyCode keyCode = CKeyboardLayout(display).KeyCodeOf(virtualKey);
    if (keyCode == 0)
        return;
    XTestFakeKeyEvent(display, keyCode, (flags & KEYEVENTF_KEYUP) ? False : True, CurrentTime);
    XFlush(display);
    connection->ScheduleDrain();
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
        if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x,
                &y, &mask)) {
            *point = POINT {rootX, rootY};
            return TRUE;
        }
    }
    QPoint position = QCursor::pos();
    *point = POINT {position.x(), position.y()};
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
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
    if (!XTranslateCoordinates(display, root, root, point.x, point.y, &x, &y, &child) || child == 0)
        return nullptr;
    Window client = ClientWindow(display, child);
    if (trap.Check() != 0)
        return nullptr;
    return ForeignWindowHandle(std::make_shared<CX11Window>(client));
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
    if (focus == None || focus == PointerRoot || focus == root)
        return nullptr;
    // The focus may sit on an inner window of the program: its top-level
    // window is the child of the root above it.
    Window top = focus;
    for (int depth = 0; depth < 64; ++depth) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &rootReturn, &parent, &children, &count))
            return nullptr;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        top = parent;
    }
    const Window client = ClientWindow(display, top);
    if (trap.Check() != 0)
        return nullptr;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QWidget* widget = QWidget::find(static_cast<WId>(client)))
            return GetWidgetHandle(widget->window());
    }
    return ForeignWindowHandle(std::make_shared<CX11Window>(client));
}

UINT VirtualKeyOfKeyCode(UINT keyCode)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection || keyCode > 255)
        return 0;
    return CKeyboardLayout(connection->display()).VirtualKeyOf(static_cast<KeyCode>(keyCode));
}

char32_t LayoutCharacterOfVirtualKey(UINT virtualKey)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return 0;
    const KeySym symbol = CKeyboardLayout(connection->display()).UnshiftedOf(virtualKey);
    // Latin-1 keysyms are their characters; others carry the character above
    // 0x1000000.
    if ((symbol >= 0x21 && symbol <= 0x7E) || (symbol >= 0xA1 && symbol <= 0xFF))
        return static_cast<char32_t>(symbol);
    if (symbol > 0x1000020 && symbol <= 0x110FFFF)
        return static_cast<char32_t>(symbol - 0x1000000);
    return 0;
}

Display* GetProgramDisplay()
{
    CX11Connection* connection = CX11Connection::Instance();
    return connection ? connection->display() : nullptr;
}

int AddX11EventHandler(X11EventHandler handler)
{
    static int lastId = 0;
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection || !handler)
        return 0;
    connection->EventHandlers().emplace_back(++lastId, std::move(handler));
    return lastId;
}

void RemoveX11EventHandler(int id)
{
    if (CX11Connection* connection = CX11Connection::Instance()) {
        auto& handlers = connection->EventHandlers();
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                           [id](const auto& handler) { return handler.first == id; }),
            handlers.end());
    }
}

void ReadPendingX11Events()
{
    if (CX11Connection* connection = CX11Connection::Instance()) {
        XSync(connection->display(), False);
        connection->ReadEventsNow();
    }
}

int TrapX11Errors(const std::function<void()>& calls)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection)
        return BadImplementation;
    CErrorTrap trap(connection->display());
    calls();
    return trap.Check();
}
