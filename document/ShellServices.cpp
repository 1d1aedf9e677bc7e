/*
 * Each service is a function kept in a function-local static, made on first use. Each setter swaps
 * the new function in and returns the one it replaced, so a test can put the previous one back
 * afterwards. Every caller checks that a function is stored before calling it.
 */
#include "document/ShellServices.h"

#include <utility>

namespace {

StatusTextWriter& StatusWriter()
{
    static StatusTextWriter writer;
    return writer;
}

BrowserWindowInfoQuery& BrowserQuery()
{
    static BrowserWindowInfoQuery query;
    return query;
}

ColumnTextSource& ColumnSource()
{
    static ColumnTextSource source;
    return source;
}

} // namespace

StatusTextWriter SetStatusTextWriter(StatusTextWriter writer)
{
    std::swap(StatusWriter(), writer);
    return writer;
}

void ShowStatusText(const CString& text)
{
    if (StatusWriter())
        StatusWriter()(text);
}

BrowserWindowInfoQuery SetBrowserWindowInfoQuery(BrowserWindowInfoQuery query)
{
    std::swap(BrowserQuery(), query);
    return query;
}

BOOL QueryBrowserServices(const CStringVector& services, CString& url, CString& title)
{
    // Without a registered query, the answer is FALSE and `url` and `title` are left untouched.
    return BrowserQuery() ? BrowserQuery()(services, url, title) : FALSE;
}

ColumnTextSource SetColumnTextSource(ColumnTextSource source)
{
    std::swap(ColumnSource(), source);
    return source;
}

CString GetColumnText(const CQbObject& node, int columnId)
{
    return ColumnSource() ? ColumnSource()(node, columnId) : CString();
}
