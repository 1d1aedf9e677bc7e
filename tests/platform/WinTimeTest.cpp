/*
 * Checks the 64-bit time helpers: the range they accept matches the Windows runtime, from the
 * epoch to the year 3000. It also checks that formatting ignores the process locale, that tests
 * can fix the wall clock and the tick count, and that conversions stay consistent when many
 * threads run them at once.
 */
#include "platform/time/WinTime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>
#include <vector>

namespace {

TEST(WinTimeTest, RangeFollowsTheWindowsRuntime)
{
    std::tm fields{};
    // Times before 1970 and beyond kMaxTime64 fail, and the upper bound itself falls in the year
    // 3000.
    EXPECT_FALSE(GmTime64(-1, &fields));
    EXPECT_TRUE(GmTime64(0, &fields));
    EXPECT_TRUE(GmTime64(kMaxTime64, &fields));
    EXPECT_EQ(fields.tm_year + 1900, 3000);
    EXPECT_FALSE(GmTime64(kMaxTime64 + 1, &fields));
    EXPECT_FALSE(LocalTime64(-5, &fields));

    std::tm before{};
    before.tm_year = 69;
    before.tm_mon = 11;
    before.tm_mday = 31;
    before.tm_hour = 23;
    // MkTime64 reads local time, so 23:00 on 31 December 1969 lies before the epoch and gives -1.
    EXPECT_EQ(MkTime64(&before), -1);
    std::tm epoch{};
    epoch.tm_year = 70;
    epoch.tm_mday = 1;
    epoch.tm_hour = 9; // Japan is nine hours ahead
    EXPECT_EQ(MkTime64(&epoch), 0);
    std::tm late{};
    late.tm_year = 3001 - 1900;
    late.tm_mday = 2;
    // 2 January 3001 is past the range, so it also gives -1.
    EXPECT_EQ(MkTime64(&late), -1);
}

TEST(WinTimeTest, StrftimeIgnoresTheUserLocale)
{
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(previous, nullptr) << "the de_DE.UTF-8 locale is missing";
    std::tm fields{};
    ASSERT_TRUE(GmTime64(0, &fields));
    char buffer[64];
    StrFTimeC(buffer, sizeof buffer, "%a %b", &fields);
    // The locale is reset before the checks so a failing expectation does not leave the process in
    // another locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(buffer, "Thu Jan");
    // Three bytes cannot hold "1970-01" plus its zero, so the result is 0 and the buffer is left
    // empty.
    EXPECT_EQ(StrFTimeC(buffer, 3, "%Y-%m", &fields), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(WinTimeTest, TestClocksOverrideAndRestore)
{
    SetTimeForTesting(1000);
    EXPECT_EQ(Time64(), 1000);
    SetTimeForTesting(std::nullopt);
    // With the override cleared, Time64 follows the real clock again.
    EXPECT_GT(Time64(), 1700000000);

    SetTickCountForTesting(500);
    AdvanceTickCountForTesting(250);
    // The advance adds to the fixed tick count: 500 plus 250 gives 750.
    EXPECT_EQ(GetTickCount64(), 750u);
    SetTickCountForTesting(std::nullopt);
    ULONGLONG a = GetTickCount64();
    ULONGLONG b = GetTickCount64();
    EXPECT_LE(a, b);
}

TEST(WinTimeTest, ConversionsAreThreadSafe)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                // Thread t converts whole days t*1000 through t*1000+1999, so neighbouring threads
                // overlap; each writes only its own failure counter.
                std::int64_t time = 86400LL * (t * 1000 + i);
                std::tm fields{};
                if (!GmTime64(time, &fields) || MkGmTime64(&fields) != time)
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace
