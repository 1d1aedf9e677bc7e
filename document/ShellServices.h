// Services of the program's windows that the document and the editing
// functions use: the status bar's message pane, the browser's current page
// and the list columns' texts. The windows live above this library: the
// program registers each service at start-up and tests register fakes.
// Without one, the status text goes nowhere, no browser answers and every
// column text is empty. Used on the user-interface thread only.
//
// The log bar's lines go through the log writer of the link checker
// (WriteCheckerLog), which the program registers for both.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>

class CQbObject;

using StatusTextWriter = std::function<void(const CString& text)>;
// Returns the writer it replaces.
StatusTextWriter SetStatusTextWriter(StatusTextWriter writer);
void ShowStatusText(const CString& text);

// Asks the browsers named by the services, in order, for their active
// window; TRUE with the URL and title of the first that answers.
using BrowserWindowInfoQuery
    = std::function<BOOL(const CStringVector& services, CString& url, CString& title)>;
BrowserWindowInfoQuery SetBrowserWindowInfoQuery(BrowserWindowInfoQuery query);
BOOL QueryBrowserServices(const CStringVector& services, CString& url, CString& title);

// The text the list shows for the node in the column (ids 0 to 26).
using ColumnTextSource = std::function<CString(const CQbObject& node, int columnId)>;
ColumnTextSource SetColumnTextSource(ColumnTextSource source);
CString GetColumnText(const CQbObject& node, int columnId);
