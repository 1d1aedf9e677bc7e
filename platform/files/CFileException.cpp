/*
 * Turns a file exception into a Japanese message built from its cause and file name, maps Windows
 * error numbers to causes, and throws the exception. CFile's ThrowErrno and badSeek paths end in
 * AfxThrowFileException, which throws by value rather than allocating.
 */
#include "platform/files/CFileException.h"

#include "platform/errors/ErrorMessageCopy.h"
#include "platform/errors/ErrorText.h"

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause)
    , m_lOsError(osError)
    , m_strFileName(fileName)
{
}

BOOL CFileException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const
{
    // An exception with no file name still reads sensibly, using the word for a file.
    const CString name = m_strFileName.IsEmpty() ? CString("ファイル") : m_strFileName;
    CString text;
    switch (m_cause) {
    case fileNotFound:
        text.Format("%s が見つかりません。", name.GetString());
        break;
    case badPath:
        text.Format("%s のパスが正しくありません。", name.GetString());
        break;
    case accessDenied:
        text.Format("%s にアクセスできません。", name.GetString());
        break;
    case diskFull:
        text.Format("%s を書き込む空き領域がありません。", name.GetString());
        break;
    case endOfFile:
        text.Format("%s の終わりを越えて読み込もうとしました。", name.GetString());
        break;
    default:
        text.Format("%s にアクセス中にエラーが発生しました。", name.GetString());
        break;
    }
    // Fitting the text into the caller's buffer is left to CopyErrorMessage, whose result is
    // returned.
    return CopyErrorMessage(text, error, maxError, helpContext);
}

int CFileException::OsErrorToException(LONG osError)
{
    // The cast makes the default -1 ("no number") miss every case and fall to genericException.
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return hardIO;
    default:
        return genericException;
    }
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName)
{
    throw CFileException(cause, osError, fileName);
}
