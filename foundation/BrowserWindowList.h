// The browser windows the desktop lists, to take a page's title from the
// window that shows its URL. Linux desktops keep no such list of browser
// windows, so a refresh finds none and every look-up answers nothing; the
// callers then go without the title, as on a system with no browser open.
#pragma once

#include "platform/text/CString.h"

#include <memory>
#include <vector>

// One browser window: the address and title of the page it shows.
class BrowserWindow
{
public:
    BrowserWindow(const CString& locationUrl, const CString& locationName);
    CString GetLocationURL() const { return m_url; }
    CString GetLocationName() const { return m_name; }

private:
    CString m_url;
    CString m_name;
};

class CBrowserWindowList
{
public:
    // Refreshes at once.
    CBrowserWindowList();

    // FALSE when the desktop gives no list of browser windows (always here).
    bool Refresh();
    // The first window, in list order, whose URL equals `url` exactly; null
    // when none does.
    BrowserWindow* FindByURL(const CString& url) const;

private:
    std::vector<std::unique_ptr<BrowserWindow>> m_windows;
};

// The title of the browser window that shows `url`; "" when none does.
CString GetBrowserWindowTitle(const CString& url);
