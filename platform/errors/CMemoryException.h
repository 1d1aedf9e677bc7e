// The class library's error for memory that could not be had: a block that
// cannot be allocated or grown, or a memory file that may not grow.
#pragma once

#include "platform/errors/CException.h"

class CMemoryException : public CException
{
public:
    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowMemoryException();
