// How the editing controller shows a fetched page's headers or body: in the
// main window's page-source dialog, which lives in the views' library above
// this one. The program registers the one way to show a text in that dialog
// (created on first use, then shown, then given the caption and the text);
// tests register a fake. Used on the user-interface thread only.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>

class CSrcDlg;

// FALSE when the dialog cannot be shown; otherwise what setting the text
// gave.
using PageSourceShower
    = std::function<BOOL(CSrcDlg* dialog, const CString& caption, const CString& text)>;
// Returns the shower it replaces.
PageSourceShower SetPageSourceShower(PageSourceShower shower);
// FALSE without a dialog or without a registered shower.
BOOL ShowPageSource(CSrcDlg* dialog, const CString& caption, const CString& text);
