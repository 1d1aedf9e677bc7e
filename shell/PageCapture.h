// Page capture from the browser: a hot key (or the automation server's
// request with a screen point) makes the editor press Ctrl+A and Ctrl+C in
// the browser's page window, wait for the clipboard to change and read the
// page the browser copied ("HTML Format" with its source URL).
//
// Keys go only to a browser's page window that was found: the window under
// the point, or the window that has the keyboard. Without one nothing is
// pressed and nothing is watched, so another program never receives the
// synthesised keys.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"
#include "platform/window/WinMessages.h"

#include <memory>

class CClipboardWatcher;
class CWnd;

// Posted by the clipboard watcher: wParam 1 the clipboard changed, 0 the
// watch ended without a change.
constexpr UINT WM_CAPTURECLIPBOARD = WM_APP + 1203;

// The capture modes, which are also the kinds of entry added.
constexpr int CAPTURE_NONE = 0;
constexpr int CAPTURE_URL = 1;
constexpr int CAPTURE_SELECTION = 2;
constexpr int CAPTURE_PAGE = 3;

// What a capture needs of the desktop; tests stand in for it.
class CCaptureDesktop
{
public:
    virtual ~CCaptureDesktop() = default;
    virtual HWND WindowFromPoint(POINT point);
    // The top-level window with the keyboard focus, whichever program's.
    virtual HWND GetKeyboardWindow();
    virtual CString GetClassName(HWND window);
    virtual void SetFocus(HWND window);
    virtual void SendKey(BYTE virtualKey, BYTE scanCode, BOOL up);
    virtual void Sleep(DWORD milliseconds);
};

// The browser's page window for a capture: with a point, the page window
// under it (looked for up to 100 times, 10 ms apart, while the browser
// comes up), else the page window that has the keyboard; null when there is
// none.
HWND FindPageWindow(CCaptureDesktop& desktop, const POINT* point);

struct CCapturedPage
{
    CString title;
    CString url;
    // The copied HTML for a selection, in the clipboard's UTF-8 as it was
    // copied; empty for the other modes.
    CString content;
};

// The page on the clipboard for a capture of `mode`: its title (the page's
// title, else its address) and address in the program's code page. FALSE
// for mode 0, and when the clipboard holds no "HTML Format" with a source
// URL.
BOOL ReadCapturedPage(int mode, CCapturedPage* page);

class CPageCapture
{
public:
    // `target`'s window receives WM_CAPTURECLIPBOARD.
    explicit CPageCapture(CWnd* target);
    ~CPageCapture();
    CPageCapture(const CPageCapture&) = delete;
    CPageCapture& operator=(const CPageCapture&) = delete;

    // Keeps the mode, ends a capture that runs and, when a page window is
    // found and holds the keyboard, watches the clipboard and has the page
    // copied: Ctrl+C for a selection, Ctrl+A and Ctrl+C otherwise. Without
    // such a page window the log says that nothing was captured.
    void Start(int mode, const POINT* point);
    // The watcher's message. When the clipboard changed during a watch the
    // watch ends and the page is read: TRUE with the page to add. A watch
    // that ran out, or a copy without a page, is told in the log. A message
    // of no running watch is ignored.
    BOOL OnClipboardMessage(WPARAM changed, CCapturedPage* page);
    int GetMode() const { return m_mode; }
    BOOL IsWatching() const { return m_watcher ? TRUE : FALSE; }

    // The desktop the captures use (not owned; null: the real one); returns
    // the one it replaces.
    static CCaptureDesktop* SetDesktopForTesting(CCaptureDesktop* desktop);

private:
    CWnd* m_target;
    int m_mode = CAPTURE_NONE;
    std::unique_ptr<CClipboardWatcher> m_watcher;
};
