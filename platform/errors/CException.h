// The class library's exception base. The program throws its exceptions by
// value and catches them by reference; an exception that has a message gives
// it through GetErrorMessage.
#pragma once

#include "platform/WinTypes.h"

class CException
{
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    virtual ~CException() = default;

    // Copies the message, cut to `maxError` bytes with its zero, and gives
    // TRUE; the base has no message: an empty text and FALSE.
    virtual BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const;
};
