#include "ui/browser/BrowserNavigation.h"

namespace {

// The scheme before the first ':' in lower case; empty when the address has
// none (a scheme is a letter followed by letters, digits, '+', '-', '.').
CString SchemeOf(const CString& address)
{
    const int colon = address.Find(':');
    if (colon <= 0)
        return CString();
    CString scheme = address.Left(colon);
    for (int i = 0; i < scheme.GetLength(); ++i) {
        const char c = scheme[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other))
            return CString();
    }
    scheme.MakeLower();
    return scheme;
}

} // namespace

BrowserNavigation DecideNavigation(const CString& address, bool mainFrame, bool chosenByUser)
{
    const CString scheme = SchemeOf(address);
    if (scheme == "file" || scheme == "about")
        return BrowserNavigation::Load;
    // A script or an inline document would run in the desktop's browser,
    // outside the pane that keeps scripts off.
    if (scheme.IsEmpty() || scheme == "javascript" || scheme == "data")
        return BrowserNavigation::Refuse;
    // A frame or a redirect of a saved page never opens the desktop's
    // browser by itself: only what the user chose does.
    return mainFrame && chosenByUser ? BrowserNavigation::OpenOutside : BrowserNavigation::Refuse;
}
