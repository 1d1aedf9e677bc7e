/*
 * The base exception's empty message: it clears the caller's buffer and help context, then returns
 * FALSE.
 */
#include "platform/errors/CException.h"

BOOL CException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const
{
    if (error && maxError > 0)
        error[0] = '\0';
    if (helpContext)
        *helpContext = 0;
    return FALSE;
}
