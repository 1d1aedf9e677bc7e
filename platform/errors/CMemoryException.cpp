/*
 * The out-of-memory exception: a fixed message handed out through CopyErrorMessage, and a thrower
 * that throws by value.
 */
#include "platform/errors/CMemoryException.h"

#include "platform/errors/ErrorMessageCopy.h"

BOOL CMemoryException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const
{
    return CopyErrorMessage("メモリが不足しています。", error, maxError, helpContext);
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}
