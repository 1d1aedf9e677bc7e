// Access to the clipboard with the retries a browser's copy needs: another
// program often holds the clipboard for a moment right after it copied.
// Used on the user-interface thread, as a local object:
//   reading: Open(FALSE), GetData or GetText, copy what is needed, Close;
//   writing: Open(TRUE), SetData or SetText for each format, Close.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

class CClipboardAccess
{
public:
    // Up to 10 tries, sleeping 100 ms after each failure (the last too).
    BOOL TryOpen();
    // Raises std::runtime_error "Open failed!" when the clipboard stays busy,
    // "Empty failed!" when emptying fails (the clipboard is closed first).
    CClipboardAccess& Open(BOOL empty);
    BOOL Close();
    // The clipboard's block of the format, valid until Close; null when
    // absent.
    HGLOBAL GetData(UINT format);
    // The text of the format up to its first zero byte and never past the
    // block; "" when absent.
    CString GetText(UINT format);
    // The clipboard takes the block when it accepts it.
    BOOL SetData(UINT format, HGLOBAL data);
    // FALSE when no block can be had or the clipboard refuses it (the block
    // is then freed).
    BOOL SetText(const CString& text, UINT format);
};
