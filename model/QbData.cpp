// The line format's helpers that the data sets share with the records:
// splitting a line at its key, and writing a header line of a number or a
// text. Writing and reading whole records are RecordWriter.cpp's and
// RecordReader.cpp's.
#include "model/QbData.h"

#include "platform/text/Mbcs.h"

#include <charconv>

void SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    key = {};
    value = {};
    for (std::size_t pos = 0; pos < line.size();) {
        if (line[pos] == ':') {
            key = line.substr(0, pos);
            value = line.substr(pos + 1);
            return;
        }
        pos += Cp932CharLength(line.data() + pos, line.size() - pos);
    }
}

void SplitKeyValue(const CString& line, CString& key, CString& value)
{
    std::string_view keyView;
    std::string_view valueView;
    SplitKeyValue(std::string_view(line.Str()), keyView, valueView);
    key = CString(std::string(keyView));
    value = CString(std::string(valueView));
}

void WriteKeyNumber(CQbStream& stream, const char* key, long long value)
{
    CString line(key);
    line += ':';
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.Append(digits, static_cast<int>(result.ptr - digits));
    stream.WriteLine(line);
}

void WriteKeyText(CQbStream& stream, const char* key, std::string_view value)
{
    CString line(key);
    line += ':';
    line.Str().append(value);
    stream.WriteLine(line);
}
