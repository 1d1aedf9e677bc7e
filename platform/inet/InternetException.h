// The class library's WinINet error: the WinINet error number of a failed
// call and the context value the call was made with. Its message is the
// system's text for the number.
#pragma once

#include "platform/WinTypes.h"
#include "platform/errors/CException.h"

class CInternetException : public CException
{
public:
    explicit CInternetException(DWORD error);

    // FALSE with an empty text for a number the system has no text for.
    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

    DWORD_PTR m_dwContext = 0;
    DWORD m_dwError;
};

// Throws CInternetException; an error of 0 takes the thread's last error.
[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);
