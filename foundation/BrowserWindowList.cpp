/*
 * Keeps the window list empty, so every look-up by URL fails and the title helper returns an empty
 * string.
 */
#include "foundation/BrowserWindowList.h"

BrowserWindow::BrowserWindow(const CString& locationUrl, const CString& locationName)
    : m_url(locationUrl)
    , m_name(locationName)
{
}

CBrowserWindowList::CBrowserWindowList()
{
    Refresh();
}

bool CBrowserWindowList::Refresh()
{
    // Clearing first means a repeated refresh drops any windows held before.
    m_windows.clear();
    return false;
}

BrowserWindow* CBrowserWindowList::FindByURL(const CString& url) const
{
    for (const auto& window : m_windows) {
        if (window->GetLocationURL() == url)
            return window.get();
    }
    return nullptr;
}

CString GetBrowserWindowTitle(const CString& url)
{
    // A new list is built for each call, so each look-up starts from a fresh refresh.
    CBrowserWindowList windows;
    BrowserWindow* window = windows.FindByURL(url);
    return window ? window->GetLocationName() : CString();
}
