// Global hot keys: grabbing a key with its modifiers on the root window for
// a window of the program, and telling the window once the user has let go
// of the key and its modifiers. The connection hands over its key events;
// which key gives the virtual key is the keyboard layout's.
#include "platform/x11/X11Input.h"

#include "platform/errors/WinError.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <optional>
#include <vector>

// X11's headers last: their macros (None, Bool, Status) would break Qt's.
#include "platform/x11/KeyboardLayout.h"
#include "platform/x11/X11Connection.h"

using namespace quibel_platform;

namespace {

struct HotKey
{
    HWND window;
    int id;
    UINT modifiers;
    UINT virtualKey;
    KeyCode keyCode;
    unsigned int mask;
};

// The hot keys registered on the program's connection, which hands them its
// key events from their first use.
class CHotKeys
{
public:
    static CHotKeys& Of(CX11Connection& connection)
    {
        static auto* hotKeys = new CHotKeys(connection);
        return *hotKeys;
    }

    std::vector<HotKey>& Registered() { return m_hotKeys; }

    // The lock keys must not stop a hot key: every combination is grabbed.
    std::vector<unsigned int> LockVariants(unsigned int mask) const
    {
        const unsigned int numLock = m_connection.NumLockMask();
        return {mask, mask | LockMask, mask | numLock, mask | LockMask | numLock};
    }
    static unsigned int RelevantModifiers()
    {
        return ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    }

private:
    explicit CHotKeys(CX11Connection& connection)
        : m_connection(connection)
    {
        connection.SetKeyHandler([this](const XKeyEvent& key) {
            if (key.type == KeyPress)
                OnKeyPress(key);
            else
                OnKeyRelease(key);
        });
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

    // A hot key acts when it is let go, not when it is pressed: from the
    // press until the release the server keeps the whole keyboard for this
    // program (the passive grab turned active), so keys synthesised for the
    // window with the focus would come back here. The release ends that grab
    // before the window learns of the hot key.
    void OnKeyRelease(const XKeyEvent& key)
    {
        if (!m_held || m_held->keyCode != key.keycode)
            return;
        const HotKey held = *m_held;
        m_held.reset();
        // Where the server cannot tell repeats, a repeat is a release and a
        // press at the same time: the key is still held.
        Display* display = m_connection.display();
        if (XPending(display) > 0) {
            XEvent next;
            XPeekEvent(display, &next);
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
        const bool held = XkbGetState(m_connection.display(), XkbUseCoreKbd, &state) == Success
            && (state.base_mods & RelevantModifiers()) != 0;
        QObject* context = m_connection.EventContext();
        if (held && !m_releaseDeadline.hasExpired() && context) {
            QTimer::singleShot(
                kModifierPollMilliseconds, context, [this] { PostWhenModifiersAreUp(); });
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

    CX11Connection& m_connection;
    std::vector<HotKey> m_hotKeys;
    // The hot key pressed and not yet let go.
    std::optional<HotKey> m_held;
    // The hot key let go while its modifiers may still be held.
    std::optional<HotKey> m_released;
    QDeadlineTimer m_releaseDeadline;
};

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

} // namespace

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
    CHotKeys& hotKeys = CHotKeys::Of(*connection);
    Display* display = connection->display();
    const KeyCode keyCode = CKeyboardLayout(display).KeyCodeOf(virtualKey);
    unsigned int mask = ModifierMask(modifiers);
    for (const HotKey& existing : hotKeys.Registered()) {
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
    for (unsigned int variant : hotKeys.LockVariants(mask))
        XGrabKey(display, keyCode, variant, root, False, GrabModeAsync, GrabModeAsync);
    if (trap.Check() != 0) {
        // Another program holds the key: what was grabbed goes again.
        for (unsigned int variant : hotKeys.LockVariants(mask))
            XUngrabKey(display, keyCode, variant, root);
        XSync(display, False);
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    hotKeys.Registered().push_back({window, id, modifiers, virtualKey, keyCode, mask});
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    CX11Connection* connection = CX11Connection::Instance();
    if (!connection) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    CHotKeys& hotKeys = CHotKeys::Of(*connection);
    std::vector<HotKey>& registered = hotKeys.Registered();
    for (auto it = registered.begin(); it != registered.end(); ++it) {
        if (it->window != window || it->id != id)
            continue;
        Display* display = connection->display();
        CErrorTrap trap(display);
        for (unsigned int variant : hotKeys.LockVariants(it->mask))
            XUngrabKey(display, it->keyCode, variant, DefaultRootWindow(display));
        trap.Check();
        registered.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}
