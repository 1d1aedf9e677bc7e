// Functions that the editing controller, the document, the views, the
// property pages and the run code share: the browser's current page, the
// default user agent, the saved page of a node, the colour of a score, the
// check-flag controls, range texts, stored passwords and opening nodes in
// the browser. They keep no state.
#pragma once

#include "model/QbObject.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

class CWnd;

// Asks the browsers named in the program's "dde.txt", in order, for their
// active window; TRUE with the URL and title of the first that answers.
BOOL QueryBrowserWindowInfo(CString& url, CString& title);

// "Quibel/" and the program's version without its build number, blanks
// removed.
CString BuildUserAgent();

// Where the node's saved page can be opened: for a file or "about" URL the
// URL itself, for a web URL the saved file below the save folder when it
// exists. Empty for a null node, a URL that does not crack, a node without a
// saved page or a file that is gone.
CString ResolveObjectPath(const CQbObject* node);

// The colour between "MinScoreColor" (0) and "MaxScoreColor" (100), channel
// by channel, truncated.
COLORREF GetScoreColor(int percentage);

// The keys both views share, sent as commands to the view's frame: Tab
// moves to the next pane (and is used up: TRUE), Backspace goes up a
// folder, Enter runs the action of the current node.
BOOL HandleViewKey(UINT key, CWnd* frame);

// The check-flag controls of the property and option pages. `Button` is a
// check box or radio button of the class library (GetCheck, SetCheck,
// IsWindowEnabled); an optional one may be null.

// METHOD_DATE, METHOD_SIZE and METHOD_REGEX for the boxes that are checked
// and enabled.
template <typename Button>
std::int32_t GetJudgeFlagsFromButtons(Button* date, Button* size, Button* regex = nullptr)
{
    auto on = [](Button* box) { return box && box->GetCheck() && box->IsWindowEnabled(); };
    return (on(date) ? METHOD_DATE : 0) | (on(size) ? METHOD_SIZE : 0)
        | (on(regex) ? METHOD_REGEX : 0);
}

template <typename Button>
void SetJudgeFlagButtons(std::int32_t flags, Button* date, Button* size, Button* regex = nullptr)
{
    for (Button* box : {date, size, regex}) {
        if (box)
            box->SetCheck(0);
    }
    if (flags & METHOD_DATE)
        date->SetCheck(1);
    if (flags & METHOD_SIZE)
        size->SetCheck(1);
    if (regex && (flags & METHOD_REGEX))
        regex->SetCheck(1);
}

// The request bits of three radio buttons: HEAD and GET for the first, GET
// for the third, otherwise HEAD.
template <typename Button>
std::int32_t GetRequestMethodFromButtons(Button* both, Button* /*head*/, Button* get)
{
    if (both->GetCheck())
        return METHOD_HEAD | METHOD_GET;
    return get->GetCheck() ? METHOD_GET : METHOD_HEAD;
}

// Checks one of the three: the first for HEAD and GET, the third for GET
// alone, the second otherwise.
template <typename Button>
void SetRequestMethodButtons(std::int32_t flags, Button* both, Button* head, Button* get)
{
    both->SetCheck(0);
    head->SetCheck(0);
    get->SetCheck(0);
    const std::int32_t request = flags & METHOD_REQUEST_MASK;
    if (request == (METHOD_HEAD | METHOD_GET))
        both->SetCheck(1);
    else if (request == METHOD_GET)
        get->SetCheck(1);
    else
        head->SetCheck(1);
}

// "lowest～highest" with both ends scaled by numerator / denominator (the
// ends INT_MIN and INT_MAX stand for none and stay empty); a scaled end
// outside 32 bits stands for none too. Answers `text`.
CString& FormatRangeText(CString& text, int lowest, int highest, int numerator, int denominator);

// The stored form of a password and back: the same call turns one into the
// other.
CString TransformPassword(const CString& text);

// Opens a path or URL with the desktop's program for it.
BOOL ShellOpen(const CString& target);

// Opens each node's address (with `useCheckURL` its check URL, or its URL
// when that is empty) and records the visit: count, time and the normal
// state. TRUE when every node was opened; a node without an address is
// skipped and makes the result FALSE.
BOOL OpenObjects(const CQbObjectVector& nodes, BOOL useCheckURL);
