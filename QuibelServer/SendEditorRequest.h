// The request that hands a page to a running editor (shell/link/EditorRequest.h):
// built from the three texts of a call and sent to the editor chosen, found
// or started.
#pragma once

#include "platform/com/BStr.h"
#include "platform/text/CString.h"

// The text in the ANSI code page, up to its first zero character; a
// character that code page lacks becomes '?', a null string the empty text.
CString ToAnsiText(BSTR text);

// "TITLE|...,URL|...,OPTION|..." with every "," of a value escaped. False
// when the list cannot carry the three values so that each reads back: two
// of them end in a backslash, which only the last entry may.
bool BuildEditorRequestText(
    const CString& title, const CString& url, const CString& option, CString& text);

// Sends the request to the target editor and waits until it has handled it.
// False when nothing was sent: no editor was reached, or the values cannot
// be carried (the user is told).
bool SendEditorRequest(ULONG_PTR code, BSTR title, BSTR url, BSTR option);
