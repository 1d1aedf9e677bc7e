// Lines as archived strings of the class library's archive: the archive data
// file (qbd), the clipboard and drag formats and the plug-in exchange blocks.
#pragma once

#include "model/QbStream.h"
#include "platform/streams/CArchive.h"

class CQbArchiveStream : public CQbStream
{
public:
    // The archive is not owned.
    explicit CQbArchiveStream(CArchive& archive);

    // A wide archived string reads in code page 932. The end of the data
    // raises CArchiveException (endOfFile).
    void ReadLine(CString& line) override;
    // A view into the archive's buffer where the line lies there whole.
    std::string_view ReadLineView(CString& spill) override;
    void WriteLine(const CString& line) override;
    // Closes the archive: its buffered bytes are written to the file, which
    // is then detached from it.
    void Close() override;

    CArchive& GetArchive() const { return archive; }

private:
    CArchive& archive;
};
