// Time values to texts and back. Times are seconds since 1970-01-01 00:00 UTC;
// the computer's local time is taken as Japan Standard Time by the parsers.
#pragma once

#include "platform/text/CString.h"

#include <cstdint>
#include <ctime>

// "%a, %d %b %Y %H:%M:%S GMT" of the time in UTC, with English names whatever
// the user's locale; empty for a time that cannot be broken down.
CString FormatHttpDate(std::int32_t time);
// The local time in the strftime format; empty below 32400 (nine hours after
// the epoch, the first time that is not before 1970 in Japan).
CString FormatTime(std::int32_t time, const char* format);
// The local calendar fields FormatTime formats: false where it gives an empty
// text for any format.
bool GetFormattedLocalTime(std::int32_t time, std::tm* fields);
// Seconds east of UTC of "JST", "GMT" or a signed hhmm form; minutes are dropped.
std::int64_t GetZoneOffset(const char* zone);
// Seconds to add to a time read as JST wall-clock time to get the same reading in `zone`.
std::int64_t GetJstCorrection(const char* zone);
// The time of local calendar fields; a year below 1900 counts from 1900; -1
// when the fields cannot be represented.
std::int64_t MakeTime(int year, int month, int day, int hour, int minute, int second);
