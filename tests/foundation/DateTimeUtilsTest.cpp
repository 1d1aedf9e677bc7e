/*
 * Checks the date helpers: HTTP dates stay English GMT text under another locale, local times run
 * nine hours ahead of UTC, zone texts become offsets in seconds, calendar fields become
 * timestamps, and formatting gives stable text when eight threads call it at once.
 */
#include "foundation/DateTimeUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>
#include <vector>

namespace {

TEST(DateTimeUtilsTest, HttpDateIsEnglishUnderAnyLocale)
{
    // Results are taken under the German locale, which is set back to C before any check so no
    // later test runs under it.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    CString date = FormatHttpDate(0);
    CString later = FormatHttpDate(1102000000);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(date, "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(later, "Thu, 02 Dec 2004 15:06:40 GMT");
    EXPECT_EQ(FormatHttpDate(-1), "");
}

TEST(DateTimeUtilsTest, FormatTimeIsLocalAndEmptyBeforeNineHours)
{
    EXPECT_EQ(FormatTime(32399, "%Y/%m/%d %H:%M"), "");
    EXPECT_EQ(FormatTime(-100, "%Y/%m/%d %H:%M"), "");
    // 32400 seconds is 09:00 UTC, shown as 18:00, so local time runs nine hours ahead.
    EXPECT_EQ(FormatTime(32400, "%Y/%m/%d %H:%M"), "1970/01/01 18:00");
    EXPECT_EQ(FormatTime(1102000000, "%Y/%m/%d %H:%M:%S"), "2004/12/03 00:06:40");
}

TEST(DateTimeUtilsTest, ZoneOffsets)
{
    struct Case
    {
        const char* zone;
        std::int64_t offset;
    } cases[] = {
        {"jst", 32400},   {"JST", 32400}, {"GMT", 0},       {"+0900", 32400}, {"-0500", -18000},
        {"+0530", 18000}, {"-0930", -32400}, {"", 0},       {"Z", 0},         {"EST", 0},
        {"PST DST", 0},   {"+99999999999", 21474836LL * 3600},
    };
    // Unknown names such as EST give 0, and numeric offsets keep only their hours, so -0930 is -9
    // hours; the last expected value is 2147483647 / 100 hours.
    for (const Case& c : cases)
        EXPECT_EQ(GetZoneOffset(c.zone), c.offset) << c.zone;
    // The correction is 32400 minus the zone offset.
    EXPECT_EQ(GetJstCorrection("GMT"), 32400);
    EXPECT_EQ(GetJstCorrection("JST"), 0);
    EXPECT_EQ(GetJstCorrection("-0500"), 32400 + 18000);
}

TEST(DateTimeUtilsTest, MakeTime)
{
    EXPECT_EQ(MakeTime(104, 12, 25, 0, 0, 0), MakeTime(2004, 12, 25, 0, 0, 0));
    // Fields are local time: 2004-12-25 00:00 is 2004-12-24 15:00 UTC, and a year of 104 counts
    // from 1900.
    EXPECT_EQ(MakeTime(2004, 12, 25, 0, 0, 0), 1103900400);
    EXPECT_EQ(MakeTime(1970, 1, 1, 9, 0, 0), 0);
    // Dates before the epoch and the year 3001 give -1, while month 13 rolls into the next year.
    EXPECT_EQ(MakeTime(1969, 12, 31, 0, 0, 0), -1);
    EXPECT_EQ(MakeTime(2004, 13, 1, 0, 0, 0), MakeTime(2005, 1, 1, 0, 0, 0));
    EXPECT_EQ(MakeTime(3001, 1, 2, 0, 0, 0), -1);
}

TEST(DateTimeUtilsTest, FormattingFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // Each thread writes only its own slot of wrong, so the counters need no lock, and join
        // finishes every write before they are read.
        threads.emplace_back([t, &wrong] {
            const std::int32_t time = 1102000000 + t * 86400;
            const CString expected = FormatHttpDate(time);
            const CString local = FormatTime(time, "%Y/%m/%d %H:%M:%S");
            for (int i = 0; i < 1000; ++i) {
                if (FormatHttpDate(time) != expected || FormatTime(time, "%Y/%m/%d %H:%M:%S") != local)
                    ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int w : wrong)
        EXPECT_EQ(w, 0);
    EXPECT_EQ(FormatHttpDate(1102000000 + 86400), "Fri, 03 Dec 2004 15:06:40 GMT");
}

} // namespace
