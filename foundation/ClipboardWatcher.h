// A hidden window in the clipboard-viewer chain that tells one target window,
// by a posted message, whether the clipboard changed before a deadline:
// wParam 1 when it changed, 0 when the deadline passed first. Page capture
// makes one, has the browser copy the page, and waits for the message. Used
// on the user-interface thread.
//
// The deadline is a 64-bit time of the monotonic tick count, so a watch
// lasts its full time whatever happens to the wall clock.
#pragma once

#include "platform/window/Wnd.h"

class CClipboardWatcher : public CWnd
{
public:
    // How long a watch lasts, and how often it looks.
    static constexpr ULONGLONG kWatchMilliseconds = 10000;
    static constexpr UINT kTickMilliseconds = 10;
    static constexpr UINT_PTR kTimerId = 1;

    // Creates the hidden window and joins the chain; joining is not a change.
    CClipboardWatcher();
    // Leaves the chain and destroys the window.
    ~CClipboardWatcher() override;

    // Starts (or restarts) a watch: clears the change mark and sets the
    // deadline. Without a window nothing can be watched, and the deadline
    // result is posted at once.
    void Watch(HWND target, UINT message);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL m_joining = FALSE;
    BOOL m_changed = FALSE;
    HWND m_nextViewer = nullptr;
    HWND m_target = nullptr;
    UINT m_message = WM_APP;
    // Tick count at which the watch ends; -1 while none runs.
    LONGLONG m_deadline = -1;
};
