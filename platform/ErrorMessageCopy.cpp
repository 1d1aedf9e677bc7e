/*
 * Copies a message into a caller's buffer and zeroes the help context; returns FALSE without a
 * buffer or room.
 */
#include "platform/ErrorMessageCopy.h"

#include "platform/Mbcs.h"

BOOL CopyErrorMessage(const CString& text, LPSTR error, UINT maxError, UINT* helpContext)
{
    if (helpContext)
        *helpContext = 0;
    if (!error || maxError == 0)
        return FALSE;
    CopyWholeCharacters(text.Str(), error, maxError);
    return TRUE;
}
