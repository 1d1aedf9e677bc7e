/*
 * Converts between time values and texts. The formatters break a time into calendar fields with
 * GmTime64 or LocalTime64 and pass them to the strftime-style Format helper. MakeTime goes the
 * other way through MkTime64. GetJstCorrection builds on GetZoneOffset's reading of a zone name or
 * a signed hhmm offset.
 */
#include "foundation/DateTimeUtils.h"

#include "platform/text/Numbers.h"
#include "platform/time/WinTime.h"

#include <limits>

namespace {

constexpr std::size_t kFormatBuffer = 128;
constexpr std::int32_t kEarliestLocalTime = 32400;

CString Format(const std::tm& fields, const char* format)
{
    char buffer[kFormatBuffer];
    // A zero result gives an empty string, and that includes a text too long for the 128-byte
    // buffer.
    if (StrFTimeC(buffer, sizeof buffer, format, &fields) == 0)
        return CString();
    return CString(buffer);
}

} // namespace

CString FormatHttpDate(std::int32_t time)
{
    std::tm fields {};
    if (!GmTime64(time, &fields))
        return CString();
    return Format(fields, "%a, %d %b %Y %H:%M:%S GMT");
}

CString FormatTime(std::int32_t time, const char* format)
{
    std::tm fields {};
    if (!format || !GetFormattedLocalTime(time, &fields))
        return CString();
    return Format(fields, format);
}

bool GetFormattedLocalTime(std::int32_t time, std::tm* fields)
{
    return time >= kEarliestLocalTime && LocalTime64(time, fields);
}

std::int64_t GetZoneOffset(const char* zone)
{
    CString upper = zone ? zone : "";
    upper.MakeUpper();
    if (upper.IsEmpty())
        return 0;
    if (upper == "JST")
        return 32400;
    if (upper == "GMT")
        return 0;
    const char* digits = upper.GetString();
    if (*digits == '+')
        ++digits;
    // Dividing by 100 and truncating toward zero keeps only the hours.
    std::int64_t hhmm = WinAtoi(digits);
    // For "-0530" this gives -5 * 3600 = -18000, and for "+0930" it gives 9 * 3600 = 32400.
    return (hhmm / 100) * 3600;
}

std::int64_t GetJstCorrection(const char* zone)
{
    // For "GMT" the correction is 32400, and for "+0900" it is 0.
    return 32400 - GetZoneOffset(zone);
}

std::int64_t MakeTime(int year, int month, int day, int hour, int minute, int second)
{
    // This rejects the one month value for which month - 1 would overflow.
    if (month == std::numeric_limits<int>::min())
        return -1;
    std::tm fields {};
    fields.tm_sec = second;
    fields.tm_min = minute;
    fields.tm_hour = hour;
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    // 2004 becomes 104, while a year such as 99 is taken as already counted from 1900.
    fields.tm_year = year >= 1900 ? year - 1900 : year;
    fields.tm_isdst = 0;
    return MkTime64(&fields);
}
