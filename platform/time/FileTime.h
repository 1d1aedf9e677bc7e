// Windows file times (100-nanosecond intervals since 1601-01-01 UTC) and
// calendar records, with the two conversions that turn a file time from a
// server listing into the user's local calendar.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// Seconds since 1970 (UTC) as a file time, and back (rounded down to the
// second). The value must not lie before 1601.
FILETIME FileTimeFromUnixTime(std::int64_t seconds);
std::int64_t UnixTimeFromFileTime(const FILETIME& time);

// The calendar fields of a file time; FALSE with ERROR_INVALID_PARAMETER for
// a time with the top bit set (beyond the year 30827).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// A UTC file time shifted by the local time zone's offset at that instant.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
