// A line stream: how the lines of the record format are put on a medium and
// taken back. The record readers have no end test of their own, so a stream
// that runs out of lines raises its medium's error.
#pragma once

#include "platform/text/CString.h"

#include <string_view>

class CQbStream
{
public:
    virtual ~CQbStream() = default;
    // Replaces `line` with the next line. At the end of the data it raises
    // the medium's error and never returns normally.
    virtual void ReadLine(CString& line) = 0;
    // The next line as a view that stays valid until the stream is read
    // again; `spill` may hold it. Raises like ReadLine.
    virtual std::string_view ReadLineView(CString& spill)
    {
        ReadLine(spill);
        return spill.Str();
    }
    virtual void WriteLine(const CString& line) = 0;
    // Finishes the medium.
    virtual void Close() { }
};
