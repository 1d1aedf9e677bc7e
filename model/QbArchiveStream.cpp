#include "model/QbArchiveStream.h"

CQbArchiveStream::CQbArchiveStream(CArchive& archive)
    : archive(archive)
{
}

void CQbArchiveStream::ReadLine(CString& line)
{
    archive >> line;
}

void CQbArchiveStream::WriteLine(const CString& line)
{
    archive << line;
}

void CQbArchiveStream::Close()
{
    archive.Close();
}
