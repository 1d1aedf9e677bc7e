// Asks a running web browser, through the DDE services named in the
// program's "conf/dde.txt", for the URL and title of the page in its active
// window.
#pragma once

#include "foundation/BrowserWindowList.h"
#include "foundation/StringUtils.h"
#include "platform/text/CString.h"
#include "shell/DdeRequest.h"

#include <functional>

struct BrowserWindowInfo
{
    CString url;
    CString title;
    // The third field of the browser's answer; empty when it gives none.
    CString windowName;
};

// The title of a browser window of the desktop that shows exactly the URL;
// empty when none does.
using BrowserTitleLookup = std::function<CString(const CString& url)>;

// Splits a reply of the form "url","title","window": a field runs to the next
// double quote, a backslash protects the character after it, commas inside a
// field are kept, and the quotes and commas between fields are stepped over
// (so an empty field moves the next one up). Double-byte characters are never
// split.
void SplitWindowInfoReply(const CString& reply, CString& field1, CString& field2, CString& field3);
// The reply's fields; a title that the lookup finds for the URL replaces the
// browser's.
BrowserWindowInfo ParseWindowInfo(const CString& reply, const BrowserTitleLookup& titleLookup);

class CBrowserDDE
{
public:
    // The topic and item of the question.
    static const char* const kTopic;
    static const char* const kItem;

    // The services are asked in this order; by default the title comes from
    // the desktop's browser window of the URL when there is one.
    explicit CBrowserDDE(CStringVector services,
        BrowserTitleLookup titleLookup = GetBrowserWindowTitle, DWORD timeout = kDdeRequestTimeout);

    // TRUE with the answer of the first service that gives one. Each service
    // asked sets `info` to three empty texts first.
    BOOL GetActiveWindowInfo(BrowserWindowInfo& info) const;

private:
    CStringVector m_services;
    BrowserTitleLookup m_titleLookup;
    DWORD m_timeout;
};

// The question of the services for the document's "browser window" query:
// TRUE with the URL and title of the first service that answers.
BOOL QueryBrowserWindowInfoByDde(const CStringVector& services, CString& url, CString& title);
