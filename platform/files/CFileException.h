// The class library's file errors: a cause the program can act on, the
// Windows error number behind it and the file's name.
#pragma once

#include "platform/errors/CException.h"
#include "platform/text/CString.h"

constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

class CFileException : public CException
{
public:
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);

    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

    // The cause for a Windows error number; genericException for one that
    // has no cause of its own.
    static int OsErrorToException(LONG osError);

    int m_cause;
    // The Windows error number; -1 when there is none.
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);
