/*
 * Builds the archive exception from a cause code and an archive name and throws it through
 * AfxThrowArchiveException. GetErrorMessage turns the cause into a Japanese message that names the
 * archive, or a fixed word when the name is empty.
 */
#include "platform/streams/CArchiveException.h"

#include "platform/errors/ErrorMessageCopy.h"

CArchiveException::CArchiveException(int cause, LPCTSTR archiveName)
    : m_cause(cause)
    , m_strFileName(archiveName)
{
}

BOOL CArchiveException::GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext) const
{
    const CString name = m_strFileName.IsEmpty() ? CString("データ") : m_strFileName;
    CString text;
    switch (m_cause) {
    case endOfFile:
        text.Format("%s の終わりを越えて読み込もうとしました。", name.GetString());
        break;
    case readOnly:
        text.Format("読み込み中の %s に書き込もうとしました。", name.GetString());
        break;
    case writeOnly:
        text.Format("書き込み中の %s から読み込もうとしました。", name.GetString());
        break;
    // Every other cause, including none, genericException, badIndex, badClass and badSchema, gets
    // this one message.
    default:
        text.Format("%s の形式が正しくありません。", name.GetString());
        break;
    }
    return CopyErrorMessage(text, error, maxError, helpContext);
}

void AfxThrowArchiveException(int cause, LPCTSTR archiveName)
{
    throw CArchiveException(cause, archiveName);
}
