// The lines of FTP folder listings in the Unix and the DOS form, with the
// odd corners servers produce: missing owner fields, names with blanks,
// links, dates without a year, and lines that are no entries.
#include "platform/inet/FtpListing.h"
#include "platform/time/WinTime.h"

#include <gtest/gtest.h>

#include <ctime>

using quibel_inet::FtpListingEntry;
using quibel_inet::ParseFtpListLine;

namespace {

// Builds a UTC Unix time from calendar fields so expectations do not depend on the local zone.
// tm_year counts from 1900 and tm_mon from 0, so Utc(2024, 3, 10, 12) sets tm_year 124 and tm_mon
// 2.
std::int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return MkGmTime64(&fields);
}

} // namespace

TEST(FtpListing, EntriesOfBothForms)
{
    // 2024-03-10 12:00 UTC.
    const std::int64_t now = Utc(2024, 3, 10, 12);
    // time is the expected UTC Unix time, and size is 0 for a DOS <DIR> line.
    const struct
    {
        const char* line;
        const char* name;
        bool directory;
        std::uint64_t size;
        std::int64_t time;
    } cases[] = {
        {"-rw-r--r--   1 owner    group        3000 Jan 15 10:30 file.txt", "file.txt", false, 3000,
            Utc(2024, 1, 15, 10, 30)},
        // A time of day more than a day ahead belongs to last year.
        {"-rw-r--r--   1 owner    group           1 Dec 24 18:00 xmas.txt", "xmas.txt", false, 1,
            Utc(2023, 12, 24, 18)},
        {"-rw-r--r--   1 owner    group           1 Mar 11 09:00 tomorrow", "tomorrow", false, 1,
            Utc(2024, 3, 11, 9)},
        {"-rw-r--r--   1 owner    group       12345 Jun  5  2019 old.tar.gz", "old.tar.gz", false,
            12345, Utc(2019, 6, 5)},
        {"drwxr-xr-x   2 owner    group        4096 Feb  2 08:00 folder", "folder", true, 4096,
            Utc(2024, 2, 2, 8)},
        {"lrwxrwxrwx   1 owner    group          11 Feb  2 08:00 latest -> old.tar.gz", "latest",
            false, 11, Utc(2024, 2, 2, 8)},
        // No group column, and a name with blanks (the blanks kept).
        {"-rw-r--r--   1 owner  77 Feb  2 08:00 my  file .txt", "my  file .txt", false, 77,
            Utc(2024, 2, 2, 8)},
        {"-rw-r--r--   1 owner    group  6000000000 Feb  2  2020 huge.iso", "huge.iso", false,
            6000000000ULL, Utc(2020, 2, 2)},
        {"-rw-r--r--   1 owner    group        3000 Jan 15 10:30 file.txt\r", "file.txt", false,
            3000, Utc(2024, 1, 15, 10, 30)},
        {"01-15-20  10:30AM                 3000 file.txt", "file.txt", false, 3000,
            Utc(2020, 1, 15, 10, 30)},
        {"12-31-1999  11:59PM       <DIR>          old folder", "old folder", true, 0,
            Utc(1999, 12, 31, 23, 59)},
        {"03-01-24  12:05AM                   10 midnight", "midnight", false, 10,
            Utc(2024, 3, 1, 0, 5)},
        {"03-01-24  12:05PM                   10 noon", "noon", false, 10, Utc(2024, 3, 1, 12, 5)},
    };
    // Every line is parsed against the same now, which matters only for Unix dates without a year.
    // Dec 24 18:00 in 2024 lies more than a day past Mar 10 12:00, so it goes to 2023, while Mar
    // 11 09:00 is under a day ahead and stays in 2024. DOS two-digit years become 20xx, so 20
    // gives 2020; 12:05AM gives 00:05 and 12:05PM gives 12:05.
    for (const auto& c : cases) {
        FtpListingEntry entry;
        // ASSERT stops at the first line that does not parse, so the field checks never read an
        // unfilled entry.
        ASSERT_TRUE(ParseFtpListLine(c.line, now, entry)) << c.line;
        EXPECT_EQ(entry.name, c.name) << c.line;
        EXPECT_EQ(entry.directory, c.directory) << c.line;
        EXPECT_EQ(entry.size, c.size) << c.line;
        EXPECT_EQ(entry.time, c.time) << c.line;
    }
}

TEST(FtpListing, LinesThatAreNoEntries)
{
    // Each line must be rejected: empty, a total or status reply, no name, a non-numeric size, an
    // unknown month, day 32, hour 25, month 13, 13 PM, a bad DOS size, a <DIR> without a name, or
    // an unknown type letter.
    for (const char* line :
        {"", "total 12", "226 Transfer complete", "-rw-r--r--   1 owner group 3000 Jan 15 10:30",
            "-rw-r--r-- 1 a b x Jan 15 10:30 f", "-rw-r--r-- 1 a b 1 Foo 15 10:30 f",
            "-rw-r--r-- 1 a b 1 Jan 32 10:30 f", "-rw-r--r-- 1 a b 1 Jan 15 25:30 f",
            "13-01-20  10:30AM  1 f", "01-15-20  13:30PM  1 f", "01-15-20  10:30AM  12x f",
            "01-15-20  10:30AM  <DIR>", "?rw-r--r-- 1 a b 1 Jan 15 10:30 f"}) {
        FtpListingEntry entry;
        // now only decides years for yearless dates, so any fixed value works here.
        EXPECT_FALSE(ParseFtpListLine(line, Utc(2024, 3, 10), entry)) << line;
    }
}
