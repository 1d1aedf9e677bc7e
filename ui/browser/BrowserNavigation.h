// What the browser pane does with an address it is asked to go to. The pane
// shows local content only: saved pages ("file:") and blank pages
// ("about:"). A web address that the user chose (a link clicked, an address
// typed or chosen) is handed to the desktop's browser instead; nothing else
// that would leave the machine or run a script is ever followed.
#pragma once

#include "platform/text/CString.h"

enum class BrowserNavigation
{
    // The pane loads the address.
    Load,
    // The pane stays as it is and the desktop opens the address.
    OpenOutside,
    // The pane stays as it is and nothing is opened.
    Refuse,
};

// The scheme is compared without case. `mainFrame` is false for a frame
// inside the page; `chosenByUser` is true for a link the user clicked and an
// address typed or chosen in the pane, false for redirects, reloads by the
// page and form submissions. Addresses that would run code where they are
// opened ("javascript:", "data:") are never handed outside.
BrowserNavigation DecideNavigation(const CString& address, bool mainFrame, bool chosenByUser);
