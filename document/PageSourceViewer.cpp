/*
 * Holds the registered shower in a function-local static, so registration and lookup share one
 * instance; ShowPageSource forwards to it after its null checks.
 */
#include "document/PageSourceViewer.h"

#include <utility>

namespace {

PageSourceShower& Shower()
{
    static PageSourceShower shower;
    return shower;
}

} // namespace

PageSourceShower SetPageSourceShower(PageSourceShower shower)
{
    return std::exchange(Shower(), std::move(shower));
}

BOOL ShowPageSource(CSrcDlg* dialog, const CString& caption, const CString& text)
{
    const PageSourceShower& shower = Shower();
    if (!dialog || !shower)
        return FALSE;
    return shower(dialog, caption, text);
}
