// Lines as text lines of a file in the Windows text mode: the text data file
// (qbt). On disk every line ends in CR LF; a line feed inside a value is
// stored as the byte 0x0B, so every record line stays one text line.
#pragma once

#include "model/QbStream.h"
#include "platform/streams/TextFileStream.h"

class CQbTextStream : public CQbStream
{
public:
    // The file streams are not owned. Their user asks them to raise on the
    // failed and the bad state.
    explicit CQbTextStream(CTextFileInput& input);
    explicit CQbTextStream(CTextFileOutput& output);

    // The text up to the next line end, cut at its first NUL byte, with
    // every 0x0B turned back into a line feed. At the end of the file it
    // raises std::ios_base::failure, whether or not the stream was asked to.
    void ReadLine(CString& line) override;
    // The line with every line feed written as 0x0B, then the line end.
    // Written out when the buffer fills and on Close.
    void WriteLine(const CString& line) override;
    // Closes the input stream, then the output stream; a failed close puts
    // that stream in its failed state (which raises when asked to).
    void Close() override;

private:
    CTextFileOutput* output = nullptr;
    CTextFileInput* input = nullptr;
    CString buffer;
};
