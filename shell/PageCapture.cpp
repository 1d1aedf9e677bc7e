#include "shell/PageCapture.h"

#include "checker/CheckerConfig.h"
#include "checker/PageText.h"
#include "checker/WebPage.h"
#include "foundation/ClipboardWatcher.h"
#include "foundation/TextEncoding.h"
#include "foundation/WindowUtils.h"
#include "model/HtmlClipboard.h"
#include "platform/threads/WinSync.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "platform/x11/X11Input.h"
#include "shell/AppServices.h"

namespace {

// The class name that stands for a browser's page window.
constexpr const char kPageWindowClass[] = "Internet Explorer_Server";
// How long the window under a point is looked for: the browser may still be
// coming up when its request arrives.
constexpr int kPointTries = 100;
constexpr DWORD kPointTryMilliseconds = 10;
// The scan code of the left Ctrl key.
constexpr BYTE kControlScanCode = 0x1D;
// A capture that presses no keys says why, or the user is left waiting.
constexpr const char kNoPageWindow[]
    = "ページを取り込めませんでした: キーボードを持つブラウザのページが見つかりません。";

CCaptureDesktop g_realDesktop;
CCaptureDesktop* g_desktop = &g_realDesktop;

bool IsPageWindow(CCaptureDesktop& desktop, HWND window)
{
    return window && desktop.GetClassName(window) == CString(kPageWindowClass);
}

// Ctrl and the key, pressed and let go.
void PressWithControl(CCaptureDesktop& desktop, BYTE key)
{
    desktop.SendKey(static_cast<BYTE>(VK_CONTROL), kControlScanCode, FALSE);
    desktop.SendKey(key, 0, FALSE);
    desktop.SendKey(key, 0, TRUE);
    desktop.SendKey(static_cast<BYTE>(VK_CONTROL), kControlScanCode, TRUE);
}

} // namespace

HWND CCaptureDesktop::WindowFromPoint(POINT point)
{
    return ::WindowFromPoint(point);
}

HWND CCaptureDesktop::GetKeyboardWindow()
{
    return ::GetKeyboardFocusWindow();
}

CString CCaptureDesktop::GetClassName(HWND window)
{
    return GetWindowClassName(window);
}

void CCaptureDesktop::SetFocus(HWND window)
{
    SetFocusAcrossThreads(GetForegroundWindow(), window);
}

void CCaptureDesktop::SendKey(BYTE virtualKey, BYTE scanCode, BOOL up)
{
    keybd_event(virtualKey, scanCode, up ? KEYEVENTF_KEYUP : 0, 0);
}

void CCaptureDesktop::Sleep(DWORD milliseconds)
{
    ::Sleep(milliseconds);
}

HWND FindPageWindow(CCaptureDesktop& desktop, const POINT* point)
{
    if (point) {
        for (int i = 0; i < kPointTries; ++i) {
            if (i > 0)
                desktop.Sleep(kPointTryMilliseconds);
            const HWND window = desktop.WindowFromPoint(*point);
            if (IsPageWindow(desktop, window))
                return window;
        }
    }
    // The browser that has the keyboard is the one the user is looking at.
    const HWND keyboard = desktop.GetKeyboardWindow();
    return IsPageWindow(desktop, keyboard) ? keyboard : nullptr;
}

BOOL ReadCapturedPage(int mode, CCapturedPage* page)
{
    if (mode == CAPTURE_NONE || !page)
        return FALSE;
    CString url;
    CString html;
    if (!ReadHtmlClipboard(url, html))
        return FALSE;
    url = CString(Utf8ToShiftJIS(url.Str()));
    page->url = url;
    // The clipboard's HTML is UTF-8, whatever the page it was taken from
    // names for itself. The entry's title takes best fits; the page is
    // saved as it was copied, and the save converts it on its worker with
    // references for what Shift_JIS lacks, as every saved page.
    std::size_t lost = 0;
    page->title = ExtractTitle(html.Str(), kCapturedPageHeaders, &lost);
    LogLostCharacters(PAGE_TEXT_TITLE, lost, url,
        page->title.IsEmpty() ? "アドレスをタイトルにしました" : nullptr);
    if (page->title.IsEmpty())
        page->title = url;
    page->content = mode == CAPTURE_SELECTION ? html : CString();
    return TRUE;
}

CPageCapture::CPageCapture(CWnd* target)
    : m_target(target)
{
}

CPageCapture::~CPageCapture() = default;

CCaptureDesktop* CPageCapture::SetDesktopForTesting(CCaptureDesktop* desktop)
{
    CCaptureDesktop* previous = g_desktop == &g_realDesktop ? nullptr : g_desktop;
    g_desktop = desktop ? desktop : &g_realDesktop;
    return previous;
}

void CPageCapture::Start(int mode, const POINT* point)
{
    m_mode = mode;
    m_watcher.reset();
    CCaptureDesktop& desktop = *g_desktop;
    const HWND page = FindPageWindow(desktop, point);
    if (!page) {
        WriteLog(kNoPageWindow);
        return;
    }
    if (point) {
        desktop.SetFocus(page);
        // A window that did not take the keyboard leaves it with another
        // program, which must not receive the keys.
        if (desktop.GetKeyboardWindow() != page) {
            WriteLog(kNoPageWindow);
            return;
        }
    }
    m_watcher = std::make_unique<CClipboardWatcher>();
    m_watcher->Watch(m_target->GetSafeHwnd(), WM_CAPTURECLIPBOARD);
    // The user may still hold the hot key's modifiers, which would change
    // the keys the page receives.
    for (UINT modifier : {VK_MENU, VK_SHIFT, VK_CONTROL})
        desktop.SendKey(static_cast<BYTE>(modifier), 0, TRUE);
    if (mode != CAPTURE_SELECTION)
        PressWithControl(desktop, 'A');
    PressWithControl(desktop, 'C');
}

BOOL CPageCapture::OnClipboardMessage(WPARAM changed, CCapturedPage* page)
{
    // The watch that ran out stays until the next capture.
    if (!m_watcher)
        return FALSE;
    if (changed != 1) {
        WriteLog("ページを取り込めませんでした: ブラウザから何もコピーされませんでした。");
        return FALSE;
    }
    m_watcher.reset();
    if (ReadCapturedPage(m_mode, page))
        return TRUE;
    WriteLog(
        "ページを取り込めませんでした: コピーされた内容にページのHTMLとアドレスがありません。");
    return FALSE;
}
