/*
 * Adapts a borrowed archive to the line-stream interface, forwarding each read, write and close to
 * the archive's own string operations.
 */
#include "model/QbArchiveStream.h"

CQbArchiveStream::CQbArchiveStream(CArchive& archive)
    : archive(archive)
{
}

void CQbArchiveStream::ReadLine(CString& line)
{
    archive >> line;
}

std::string_view CQbArchiveStream::ReadLineView(CString& spill)
{
    return archive.ReadStringView(spill.Str());
}

void CQbArchiveStream::WriteLine(const CString& line)
{
    archive << line;
}

void CQbArchiveStream::Close()
{
    archive.Close();
}
