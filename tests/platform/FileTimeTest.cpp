/*
 * Tests conversion between Unix seconds and FILETIME, the split into calendar fields, and the
 * shift to local time. Each case round-trips the seconds and then checks every calendar field
 * except milliseconds.
 */
#include "platform/time/FileTime.h"
#include "platform/errors/WinError.h"

#include <gtest/gtest.h>

TEST(FileTime, CalendarFieldsOfFileTimes)
{
    const struct
    {
        std::int64_t unixTime;
        // SYSTEMTIME brace order is year, month, day of week (Sunday 0), day, hour, minute,
        // second, milliseconds. For example, 0 is Thursday 1970-01-01 and -11644473600 is Monday
        // 1601-01-01.
        SYSTEMTIME fields;
    } cases[] = {
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {951782400, {2000, 2, 2, 29, 0, 0, 0, 0}},
        {1551675963, {2019, 3, 1, 4, 5, 6, 3, 0}},
        {-11644473600LL, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {-2208988800LL, {1900, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const FILETIME time = FileTimeFromUnixTime(c.unixTime);
        EXPECT_EQ(UnixTimeFromFileTime(time), c.unixTime);
        SYSTEMTIME fields;
        ASSERT_TRUE(FileTimeToSystemTime(&time, &fields)) << c.unixTime;
        EXPECT_EQ(fields.wYear, c.fields.wYear) << c.unixTime;
        EXPECT_EQ(fields.wMonth, c.fields.wMonth) << c.unixTime;
        EXPECT_EQ(fields.wDayOfWeek, c.fields.wDayOfWeek) << c.unixTime;
        EXPECT_EQ(fields.wDay, c.fields.wDay) << c.unixTime;
        EXPECT_EQ(fields.wHour, c.fields.wHour) << c.unixTime;
        EXPECT_EQ(fields.wMinute, c.fields.wMinute) << c.unixTime;
        EXPECT_EQ(fields.wSecond, c.fields.wSecond) << c.unixTime;
    }
    // Milliseconds come from the ticks below the second.
    FILETIME time = FileTimeFromUnixTime(0);
    // FILETIME ticks are 100 ns, so 1234567 ticks is 123.4567 ms, which comes out as 123.
    time.dwLowDateTime += 1234567;
    SYSTEMTIME fields;
    ASSERT_TRUE(FileTimeToSystemTime(&time, &fields));
    EXPECT_EQ(fields.wMilliseconds, 123);

    // A FILETIME whose top bit is set is rejected with ERROR_INVALID_PARAMETER.
    const FILETIME tooLate = {0, 0x80000000};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &fields));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileTime, LocalFileTimeFollowsTheTimeZone)
{
    // The test main runs in Asia/Tokyo: nine hours ahead of UTC.
    const FILETIME utc = FileTimeFromUnixTime(1551675960);
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // 9 * 3600 = 32400 seconds are added to the UTC value.
    EXPECT_EQ(UnixTimeFromFileTime(local), 1551675960 + 9 * 3600);
}
