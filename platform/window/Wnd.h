// Window handles and window messages on the Qt event loop.
//
// A window is an object derived from CWnd that has been given a handle: it
// belongs to the thread that created it and receives its messages through the
// virtual WindowProc on that thread. Handles are table values, so a message to
// a window that is gone is dropped and a stale handle fails safely.
//
// - PostMessage is thread-safe and queues the message on the owner thread's
//   Qt event loop.
// - SendMessage calls WindowProc directly on the owner thread and blocks
//   across threads until the message was handled.
// - SendMessageTimeout delivers within its time-out or withdraws the message
//   for good. Once the receiver has taken the message the sender waits for the
//   handler whatever the time-out, since the handler may read the sender's
//   stack.
// - Messages sent from other threads are handled before posted ones.
// - A sender never handles messages while it waits.
#pragma once

#include "platform/WinTypes.h"
#include "platform/afx/CmdTarget.h"
#include "platform/text/CString.h"
#include "platform/window/WinMessages.h"

class CFrameWnd;
class CWnd;
class QWidget;

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD tickCount);

// A window is also a command target: WM_COMMAND reaches OnCommand, which
// routes the command through OnCmdMsg.
class CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    // Destroys a window that still exists. The derived object is gone by
    // then, so only CWnd::WindowProc sees WM_DESTROY: derived windows destroy
    // their window in their own destructor.
    virtual ~CWnd();

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The window object of a handle of this process; null for none.
    static CWnd* FromHandle(HWND window);
    // The window object shown by `widget` or by its nearest ancestor that
    // shows one; null for none.
    static CWnd* FromWidget(const QWidget* widget);
    // The widget that shows this window; null for a hidden message window.
    virtual QWidget* GetWindowWidget() const { return nullptr; }
    operator HWND() const { return m_hWnd; }

    // Gives this object a window of the calling thread with the given class
    // name. FALSE when it has one already. No creation messages are sent: a
    // window object does its setting up itself.
    BOOL CreateWindowHandle(const char* className);
    BOOL DestroyWindow();

    // Handles WM_COMMAND through OnCommand; everything else goes to
    // DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A command from a menu, a button or an accelerator (lParam 0) runs only
    // when its state says it is enabled; a control's notification (lParam its
    // window) is routed with its notification code.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // Window operations on the widget that shows the window (platform/ui);
    // without a widget they do nothing and answer FALSE or null.
    BOOL ShowWindow(int showCommand);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetWindowText(LPCSTR text);
    void GetWindowText(CString& text) const;
    void SetFocus();
    // The window object of the nearest ancestor widget that shows one.
    CWnd* GetParent() const;
    // The control below this window that carries the identifier; null for none.
    QWidget* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    // The nearest frame window above this one (splitters are stepped over).
    CFrameWnd* GetParentFrame() const;
    CWnd* GetTopLevelParent() const;
    // The widget's own area (0, 0, width, height) and its place on the
    // screen; empty without a widget.
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    // The rectangle a top-level window is stored with, so that MoveWindow
    // gives it back its place and size: the window's own area without the
    // window manager's frame (which MoveWindow does not take), on the
    // screen, as it is when neither maximised nor minimised.
    void GetNormalWindowRect(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    HWND m_hWnd = nullptr;

protected:
    // Called after the window's last message (WM_NCDESTROY), when m_hWnd is
    // already null.
    virtual void PostNcDestroy() { }

    friend BOOL DestroyWindow(HWND window);
};

// The hidden window of a window object that has none yet: no widget, never
// visible, top-level, zero-sized.
BOOL CreateMessageWindow(CWnd* window);

// FALSE (ERROR_INVALID_WINDOW_HANDLE) for a window that does not exist. A
// thread marked terminated can neither post nor send.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(window, message, wParam, lParam);
}
// Nonzero when the message was handled, with the handler's result in
// `result`; 0 with ERROR_TIMEOUT when it was withdrawn at the time-out.
// SMTO_ABORTIFHUNG is not looked at: the time-out bounds every wait.
LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
    UINT timeout, DWORD_PTR* result);
inline LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
    UINT flags, UINT timeout, DWORD_PTR* result)
{
    return SendMessageTimeout(window, message, wParam, lParam, flags, timeout, result);
}

// One number per name from 0xC000 up, shared with the clipboard formats.
UINT RegisterWindowMessageA(LPCSTR name);
inline UINT RegisterWindowMessage(LPCSTR name)
{
    return RegisterWindowMessageA(name);
}

// Timers deliver WM_TIMER (wParam the timer id) on the owner thread, or call
// `proc` when one is given. Only the owner thread sets and kills them; a
// period below 10 ms counts as 10 ms.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

BOOL IsWindow(HWND window);
// Sends WM_DESTROY and WM_NCDESTROY, then the handle is gone. Only the owner
// thread may destroy a window (ERROR_ACCESS_DENIED otherwise).
BOOL DestroyWindow(HWND window);
// The owner thread's identifier; 0 for no window.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
// The class name given when the window was created, cut to the buffer; the
// number of bytes copied, 0 for no window.
int GetClassNameA(HWND window, LPSTR buffer, int bufferSize);
inline int GetClassName(HWND window, LPSTR buffer, int bufferSize)
{
    return GetClassNameA(window, buffer, bufferSize);
}
