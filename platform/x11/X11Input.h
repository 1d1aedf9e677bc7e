// The desktop services of X11: global hot keys, synthesised key strokes and
// the other programs' windows on the screen. They work where DISPLAY names
// an X server (the program's own connection, whatever Qt's platform is);
// elsewhere each call fails as on a system without the feature. Each job
// is a file of x11/: the connection and its events (X11Connection), hot
// keys (X11HotKeys), keys by the layout in use (KeyboardLayout) and other
// programs' windows (X11Window).
#pragma once

#include "platform/WinTypes.h"

#include <functional>

// Xlib's own types, without its headers (their macros would break Qt's).
struct _XDisplay;
union _XEvent;

// A hot key reaches the window as WM_HOTKEY (wParam the id, lParam the MOD_*
// flags in the low word and the virtual key in the high word) while the
// window exists, whichever program has the focus. It comes once the key is
// let go and its modifiers are up (or a second later), not at the press:
// until the key is released X gives the whole keyboard to this program, so
// keys synthesised for the focused window would not reach it. A key is the
// key that types the virtual key without Shift in the layout in use. FALSE
// (ERROR_HOTKEY_ALREADY_REGISTERED) when another program holds the key, and
// without an X server.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);

constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED = 1419;

// Presses or releases the key as if the user did (XTest); nothing without an
// X server or for a virtual key that no key of the layout in use gives.
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);

// The window at the screen point: one of this program's when it is there,
// else the top-level window of another program (whose class is
// "Internet Explorer_Server" for a web browser, its X11 class otherwise);
// null for none.
HWND WindowFromPoint(POINT point);
BOOL GetCursorPos(POINT* point);
// The top-level window that has the keyboard focus of the display: one of
// this program's, else another program's (its class as WindowFromPoint
// gives it); null without an X server or while no window has the focus.
HWND GetKeyboardFocusWindow();

// The X11 class names that stand for a web browser's page window.
bool IsBrowserWindowClass(const char* x11Class);

// The virtual key of the keyboard's key `keyCode` (an X keycode, which Qt
// gives as a key event's native scan code): the key is known by what it
// types without Shift in the layout in use. 0 for a key without a virtual
// key, and without an X server.
UINT VirtualKeyOfKeyCode(UINT keyCode);
// The character that the key of the virtual key types without Shift in the
// layout in use; 0 for a key that types none, and without an X server.
char32_t LayoutCharacterOfVirtualKey(UINT virtualKey);

// The program's own connection, for watching its own windows: null without
// an X server.
_XDisplay* GetProgramDisplay();
// The events of windows that selected them on the program's connection (other
// than keys) go to each handler in the order the server sent them, from the
// event loop, until the handler is removed; 0 without an X server.
using X11EventHandler = std::function<void(const _XEvent&)>;
int AddX11EventHandler(X11EventHandler handler);
void RemoveX11EventHandler(int id);
// Hands out every event the server has sent until now.
void ReadPendingX11Events();
// Makes calls on the program's connection that may fail, for a window gone
// meanwhile, without ending the program: the first error code, 0 for none.
int TrapX11Errors(const std::function<void()>& calls);
// The window's ancestor just below the root on the program's connection: the
// window manager's frame around it, or the window itself where it has none;
// 0 for a window gone (an error of the call, which the caller traps).
unsigned long TopLevelAncestor(unsigned long window);
