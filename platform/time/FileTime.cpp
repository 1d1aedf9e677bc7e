/*
 * Converts Windows file times (100-nanosecond ticks since 1601) to and from Unix seconds, calendar
 * fields and local time. Ticks and FromTicks join and split the two 32-bit halves.
 * FileTimeToSystemTime goes from ticks to Unix seconds to a day count, which CivilFromDays turns
 * into a date. FileTimeToLocalFileTime asks the C library for the zone offset at that instant and
 * adds it in ticks. Each failure sets ERROR_INVALID_PARAMETER and returns FALSE.
 */
#include "platform/time/FileTime.h"

#include "platform/errors/WinError.h"

#include <ctime>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 11644473600LL;
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;
constexpr std::uint64_t kTicksPerMillisecond = 10000ULL;
// Windows refuses file times with the top bit set (beyond the year 30827).
constexpr std::uint64_t kLastTick = 0x7FFFFFFFFFFFFFFFULL;

std::uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t ticks)
{
    return FILETIME {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The proleptic Gregorian date of a day count since 1970-01-01.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Shifts the count so each year runs from March to February, putting any leap day last; an era
    // is 400 years, 146097 days.
    days += 719468;
    // C++ division truncates toward zero, so negative counts are moved down first to round toward
    // minus infinity: days -1 gives era -1, not 0.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // shiftedMonth counts from March, so 10 and 11 are January and February.
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February belong to the next calendar year of their March-based year.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

FILETIME FileTimeFromUnixTime(std::int64_t seconds)
{
    // For seconds 0, the tick count is 11644473600 × 10000000 = 116444736000000000.
    return FromTicks(static_cast<std::uint64_t>(seconds + kEpochDifference) * kTicksPerSecond);
}

std::int64_t UnixTimeFromFileTime(const FILETIME& time)
{
    // Integer division of the unsigned ticks drops the sub-second part, rounding down.
    return static_cast<std::int64_t>(Ticks(time) / kTicksPerSecond) - kEpochDifference;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (!fileTime || !systemTime || Ticks(*fileTime) > kLastTick) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = Ticks(*fileTime);
    const std::int64_t seconds = UnixTimeFromFileTime(*fileTime);
    std::int64_t days = seconds / 86400;
    // C++ keeps the sign of a negative remainder; seconds -1 gives days 0 and secondOfDay -1,
    // shifted below to 1969-12-31 23:59:59.
    std::int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    // 1970-01-01 was a Thursday.
    systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);
    systemTime->wDay = static_cast<WORD>(day);
    systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
    systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
    // The seconds above dropped the fraction, so milliseconds come from the ticks.
    systemTime->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / kTicksPerMillisecond);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::time_t instant = static_cast<std::time_t>(UnixTimeFromFileTime(*fileTime));
    std::tm fields;
    if (!localtime_r(&instant, &fields)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // tm_gmtoff is seconds east of UTC at that instant, so the date's own daylight saving applies.
    const std::int64_t shifted = static_cast<std::int64_t>(Ticks(*fileTime))
        + static_cast<std::int64_t>(fields.tm_gmtoff) * static_cast<std::int64_t>(kTicksPerSecond);
    // Negative only for a time within a zone's offset of 1601 west of UTC.
    if (shifted < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = FromTicks(static_cast<std::uint64_t>(shifted));
    return TRUE;
}
