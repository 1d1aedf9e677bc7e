// The class library's archive errors: a read past the end of the data, data
// that is not in the expected form, or a read or write against the archive's
// direction.
#pragma once

#include "platform/errors/CException.h"
#include "platform/text/CString.h"

class CArchiveException : public CException
{
public:
    enum
    {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
    };

    explicit CArchiveException(int cause = none, LPCTSTR archiveName = nullptr);

    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR archiveName = nullptr);
