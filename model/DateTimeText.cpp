#include "model/DateTimeText.h"

#include "foundation/DateTimeUtils.h"

namespace {

char* PutTwoDigits(char* out, int value)
{
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

} // namespace

CString FormatDateTime(std::int32_t time)
{
    return FormatTime(time, "%Y/%m/%d %H:%M:%S");
}

CString FormatDateTimeShort(std::int32_t time)
{
    // A list shows this text for every time cell of thousands of rows, so
    // the digits are put down here instead of going through strftime.
    std::tm fields {};
    if (!GetFormattedLocalTime(time, &fields))
        return CString();
    const int year = fields.tm_year + 1900;
    // Every 32-bit time after the limit falls in 1970-2038; anything else
    // keeps strftime's own padding.
    if (year < 1000 || year > 9999)
        return FormatTime(time, "%Y/%m/%d %H:%M");
    char text[16];
    char* out = PutTwoDigits(text, year / 100);
    out = PutTwoDigits(out, year % 100);
    *out++ = '/';
    out = PutTwoDigits(out, fields.tm_mon + 1);
    *out++ = '/';
    out = PutTwoDigits(out, fields.tm_mday);
    *out++ = ' ';
    out = PutTwoDigits(out, fields.tm_hour);
    *out++ = ':';
    out = PutTwoDigits(out, fields.tm_min);
    return CString(text, static_cast<int>(out - text));
}
