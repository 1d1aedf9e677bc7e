// How the class library's exceptions hand out their messages.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

// Copies `text` into `error`, cut to `maxError` bytes with its zero at a
// character boundary, clears the help context and gives TRUE; FALSE when
// there is no buffer.
BOOL CopyErrorMessage(const CString& text, LPSTR error, UINT maxError, UINT* helpContext);
