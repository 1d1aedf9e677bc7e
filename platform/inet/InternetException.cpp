/*
 * Gives the WinINet exception its message, the system's text for the stored number, and provides
 * the helper that throws it with its context.
 */
#include "platform/inet/InternetException.h"

#include "platform/errors/ErrorMessageCopy.h"
#include "platform/errors/ErrorText.h"

CInternetException::CInternetException(DWORD error)
    : m_dwError(error)
{
}

BOOL CInternetException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const
{
    char text[1024];
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            m_dwError, 0, text, sizeof text, nullptr)
        == 0)
        return CException::GetErrorMessage(error, maxError, helpContext);
    return CopyErrorMessage(text, error, maxError, helpContext);
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error)
{
    // An error of 0 is replaced by GetLastError, so callers can throw right after a failed call.
    CInternetException exception(error != 0 ? error : GetLastError());
    exception.m_dwContext = context;
    throw exception;
}
