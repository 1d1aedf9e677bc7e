// The window calls of the system on window handles: this process's windows
// act on the widgets that show them; another editor's main window is asked
// over its socket (platform/ipc); another program's X11 window through X11
// (platform/x11). A handle that names no window makes each call fail.
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/AfxRes.h"
#include "platform/text/CString.h"

BOOL ShowWindow(HWND window, int showCommand);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL SetForegroundWindow(HWND window);
// The active top-level window of this process; null when none is active.
HWND GetForegroundWindow();
// Gives the keyboard focus to the window (null: takes it away) and returns
// the window that had it.
HWND SetFocus(HWND window);
// The window holding the keyboard focus in this process; null for none.
HWND GetFocus();
HWND GetParent(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
// The window's text cut to the buffer; its length in bytes.
int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize);
inline BOOL SetWindowText(HWND window, LPCSTR text)
{
    return SetWindowTextA(window, text);
}
inline int GetWindowText(HWND window, LPSTR buffer, int bufferSize)
{
    return GetWindowTextA(window, buffer, bufferSize);
}

using WNDENUMPROC = BOOL (*)(HWND window, LPARAM parameter);
// The top-level windows that this process and the other editors of this user
// published (platform/ipc/WindowEndpoints.h), in the order they were
// published; the callback's FALSE stops the enumeration.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM parameter);

// The system's sounds (MB_OK, MB_ICONHAND, ..., 0xFFFFFFFF); every one is
// the desktop's beep here.
BOOL MessageBeep(UINT type);

// The desktop's colours by their system indices.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
// The colour; black for an index without one.
COLORREF GetSysColor(int index);
