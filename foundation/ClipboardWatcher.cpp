/*
 * The constructor creates a hidden message window and joins the clipboard-viewer chain. Watch arms
 * a timer, and on each tick WindowProc posts one result: "no change" once the deadline passes,
 * otherwise "changed" once a change was seen. Chain messages are passed on, so later viewers keep
 * being told while this window sits in the chain.
 */
#include "foundation/ClipboardWatcher.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/time/WinTime.h"

CClipboardWatcher::CClipboardWatcher()
{
    if (!CreateMessageWindow(this))
        return;
    // SetClipboardViewer sends WM_DRAWCLIPBOARD during the call itself, so the flag must be set
    // around it for WindowProc to ignore that message.
    m_joining = TRUE;
    m_nextViewer = SetClipboardViewer(m_hWnd);
    m_joining = FALSE;
}

CClipboardWatcher::~CClipboardWatcher()
{
    if (!m_hWnd)
        return;
    // Leaving the chain hands this window's place to m_nextViewer, so the chain stays linked after
    // it goes.
    ChangeClipboardChain(m_hWnd, m_nextViewer);
    DestroyWindow();
}

void CClipboardWatcher::Watch(HWND target, UINT message)
{
    m_target = target;
    m_message = message;
    m_changed = FALSE;
    // With 10000 ms, a watch started at tick 5000 ends at tick 15000.
    m_deadline = static_cast<LONGLONG>(GetTickCount64() + kWatchMilliseconds);
    // Without a window or a timer no tick would ever arrive, so the no-change answer is posted at
    // once rather than never.
    if (!m_hWnd || !SetTimer(kTimerId, kTickMilliseconds)) {
        m_deadline = -1;
        ::PostMessage(m_target, m_message, 0, 0);
    }
}

LRESULT CClipboardWatcher::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        // Timers with other ids go straight to the base handling below.
        if (wParam != kTimerId)
            break;
        // The deadline is tested first: a change seen in the same tick after
        // it still reports no change.
        if (m_deadline >= 0 && static_cast<LONGLONG>(GetTickCount64()) >= m_deadline) {
            KillTimer(kTimerId);
            m_deadline = -1;
            ::PostMessage(m_target, m_message, 0, 0);
        } else if (m_changed) {
            KillTimer(kTimerId);
            m_deadline = -1;
            ::PostMessage(m_target, m_message, 1, 0);
        }
        break;
    case WM_DRAWCLIPBOARD:
        if (m_joining)
            break;
        m_changed = TRUE;
        // Forwarding keeps the viewers after this one informed of the change.
        if (m_nextViewer)
            ::SendMessage(m_nextViewer, message, wParam, lParam);
        break;
    case WM_CHANGECBCHAIN:
        // When the next viewer leaves, its successor in lParam takes its place. Otherwise the
        // notice travels on down the chain.
        if (reinterpret_cast<HWND>(wParam) == m_nextViewer)
            m_nextViewer = reinterpret_cast<HWND>(lParam);
        else if (m_nextViewer)
            ::SendMessage(m_nextViewer, message, wParam, lParam);
        break;
    default:
        break;
    }
    // Every message, handled here or not, also reaches the base window procedure.
    return CWnd::WindowProc(message, wParam, lParam);
}
