// A line stream over a list of lines, so that record tests read and write
// exact lines. Reading past the last line raises the archive's end-of-file
// error, as every real stream must raise at its end.
#pragma once

#include "model/QbStream.h"
#include "platform/streams/CArchiveException.h"

#include <cstddef>
#include <string>
#include <vector>

class CMemoryLineStream : public CQbStream
{
public:
    CMemoryLineStream() = default;
    explicit CMemoryLineStream(std::vector<std::string> lines)
        : lines(std::move(lines))
    {
    }

    void ReadLine(CString& line) override
    {
        if (next >= lines.size())
            AfxThrowArchiveException(CArchiveException::endOfFile);
        line = CString(lines[next++]);
    }
    void WriteLine(const CString& line) override { lines.push_back(line.Str()); }

    // The lines not read yet.
    std::vector<std::string> Unread() const
    {
        return std::vector<std::string>(
            lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end());
    }

    std::vector<std::string> lines;
    std::size_t next = 0;
};

using Lines = std::vector<std::string>;
