/*
 * Clears the help context before the buffer check, so it is zeroed even when FALSE is returned.
 */
#include "platform/errors/ErrorMessageCopy.h"

#include "platform/text/Mbcs.h"

BOOL CopyErrorMessage(const CString& text, LPSTR error, UINT maxError, UINT* helpContext)
{
    if (helpContext)
        *helpContext = 0;
    if (!error || maxError == 0)
        return FALSE;
    CopyWholeCharacters(text.Str(), error, maxError);
    return TRUE;
}
