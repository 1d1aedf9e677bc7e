/*
 * Tests ParseTimeText and TimeFromText across a table of date shapes and their expected Unix
 * seconds. Texts without a zone are read as Japan time, nine hours ahead of UTC, whatever the
 * computer's TZ. The tests cover the simple and general parsers separately, the name lists, the
 * length cap and the -1 result of TimeFromText on failure. The current time is fixed through
 * SetTimeForTesting where a missing year is filled in.
 */
#include "foundation/DateTimeParser.h"
#include "platform/time/WinTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A sentinel that no table entry expects, so a failure cannot pass for a real time.
constexpr std::int64_t kFailed = -12345;

std::int64_t Parse(const std::string& text)
{
    std::int64_t time = kFailed;
    // A failed parse gives kFailed whatever it left in time.
    return ParseTimeText(text, time) ? time : kFailed;
}

struct DateCase
{
    const char* text;
    std::int64_t expected; // seconds since 1970 UTC, or kFailed
    const char* shape;
};

// Zoneless texts are Japan time. "Sun Nov  6 08:49:37 1994" gives 784079377, which is 784111777 -
// 32400, nine hours earlier than the same clock time in GMT. "20041225T103000Z" is likewise 32400
// above the zoneless 1103938200. Values before 1970 in UTC, era dates before the supported range
// and years past the runtime's limit all fail.
const DateCase kDates[] = {
    {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777, "RFC 1123"},
    {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777, "RFC 850 with a two-digit year"},
    {"Sun Nov  6 08:49:37 1994", 784079377, "asctime: no zone, so JST"},
    {"Sun Nov  6 08:49:37 1994 GMT", 784079377, "a zone must follow the time"},
    {"2004/12/25 10:30", 1103938200, "simple parser"},
    {"  2004/12/25 10:30:00\t", 1103938200, "simple parser with seconds and blanks"},
    {"H16.12.25", 1103900400, "Heisei era"},
    {"s64.1.7", 600102000, "Showa era"},
    {"20041225T103000Z", 1103970600, "compact ISO 8601 in UTC"},
    {"20041225 103000", 1103938200, "compact ISO 8601 without a zone"},
    {"20041225 10:30", 1103938200, "compact date with a separate time of day"},
    {"10:30 GMT 20041225", 1103938200, "a compact date drops the zone read before it"},
    {"10:30 GMT 20041225Z", 1103970600, "a compact date with a zone of its own"},
    {"25-12-2004", 1103900400, "year and day swapped"},
    {"2004-12-25", 1103900400, "date only"},
    {"2004-12-25T10:30:00+09:00", 1103938200, "a zone written with a colon"},
    {"2004-12-25 10:30 -0500", 1103988600, "a zone west of UTC"},
    {"Dec 25 2004 1:05:09 PM", 1103947509, "afternoon"},
    {"25 December 2004 12:30 am", 1103938200 - 36000, "just after midnight"},
    {"Thu, 01 Jan 1970 00:00:00 GMT", 0, "the first second"},
    {"2040/01/01 00:00", 2208956400LL, "past 2038"},
    {"Dec 12", kFailed, "no year"},
    {"12 Dec", kFailed, "no year"},
    {"no digits at all", kFailed, "no date"},
    {"", kFailed, "empty"},
    {"1994", kFailed, "a year alone"},
    {"Wed, 31 Dec 1969 23:59:59 GMT", kFailed, "before 1970"},
    {"Thu, 01 Jan 1970 08:59:59", kFailed, "before 1970 in UTC"},
    {"M1.1.1", kFailed, "Meiji 1, 1868"},
    {"H2147483647.12.25", kFailed, "an era year past 32 bits"},
    {"3001/01/01 00:00", kFailed, "past the last time of the runtime"},
};

TEST(DateTimeParserTest, ParsesTheKnownShapes)
{
    for (const DateCase& c : kDates)
        EXPECT_EQ(Parse(c.text), c.expected) << c.text << " (" << c.shape << ")";
}

TEST(DateTimeParserTest, ResultsDoNotDependOnTheComputersTimeZone)
{
    // TZ is changed for each zone and restored afterwards, so the whole table is checked under
    // three offsets.
    const char* saved = std::getenv("TZ");
    std::string previous = saved ? saved : "";
    for (const char* zone : {"America/New_York", "UTC", "Australia/Adelaide"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (const DateCase& c : kDates)
            EXPECT_EQ(Parse(c.text), c.expected) << c.text << " in " << zone;
    }
    setenv("TZ", previous.c_str(), 1);
    tzset();
}

TEST(DateTimeParserTest, SimpleParserTakesTheCurrentYearInJapan)
{
    // 2021-12-31 20:00 UTC is already 2022 in Japan.
    SetTimeForTesting(1640980800);
    // The fixed instant is already 2022 in Japan, so "12/25 10:30" becomes 2022-12-25 10:30 Japan
    // time.
    EXPECT_EQ(Parse("12/25 10:30"), 1671931800);
    SetTimeForTesting(std::nullopt);

    CSimpleTimeParser simple;
    DateTimeFields fields;
    std::string zone = "x";
    // The simple parser reads "12:31" after the year as month 12, day 31. It clears the zone it
    // was given, and it refuses the RFC 1123 shape.
    EXPECT_TRUE(simple.ParseFields("1999 12:31 23:59:58", fields, zone));
    EXPECT_EQ(fields.year, 1999);
    EXPECT_EQ(fields.month, 12);
    EXPECT_EQ(fields.day, 31);
    EXPECT_EQ(fields.second, 58);
    EXPECT_EQ(zone, "");
    EXPECT_FALSE(simple.ParseFields("Sun, 06 Nov 1994 08:49:37 GMT", fields, zone));
}

TEST(DateTimeParserTest, GeneralParserReadsTimesOfDay)
{
    struct Case
    {
        const char* text;
        int hour, minute, second;
        const char* zone;
    } cases[] = {
        {"2004-12-25 12:30 pm", 12, 30, -1, ""},
        {"2004-12-25 12:30 am", 0, 30, -1, ""},
        {"2004-12-25 1:05:09 PM +0900", 13, 5, 9, "+0900"},
        {"2004-12-25 1:05 pm EST DST", 13, 5, -1, "EST DST"},
        {"2004-12-25 1:05 p.m. EST", 13, 5, -1, ""}, // the zone must follow directly
        {"2004-12-25 10:30:00+09:00", 10, 30, 0, "+09:00"},
        {"20041225T1030Z", 10, 30, -1, "Z"},
    };
    // Times without seconds give -1 in second. "12 am" becomes hour 0 and "12 pm" hour 12. The
    // zone is kept as text, including "EST DST", but only when it directly follows the time: after
    // "p.m." none is read.
    for (const Case& c : cases) {
        CParseDateTimeParser parser;
        DateTimeFields fields;
        std::string zone;
        EXPECT_TRUE(parser.ParseFields(c.text, fields, zone));
        EXPECT_EQ(fields.year, 2004) << c.text;
        EXPECT_EQ(fields.hour, c.hour) << c.text;
        EXPECT_EQ(fields.minute, c.minute) << c.text;
        EXPECT_EQ(fields.second, c.second) << c.text;
        EXPECT_EQ(zone, c.zone) << c.text;
    }
}

TEST(DateTimeParserTest, NameLists)
{
    // The joined lists use lower case. Month names are matched without regard to case in short or
    // full form, but "sept" is neither. FindName counts from 0 at sun, so "Sat" is 6.
    EXPECT_EQ(JoinDayNames(), "sun|mon|tue|wed|thu|fri|sat");
    std::string months = JoinMonthNames();
    EXPECT_EQ(months.substr(0, 8), "jan|feb|");
    EXPECT_EQ(months.substr(months.size() - 9), "|december");
    EXPECT_EQ(MonthFromName("MAY"), 5);
    EXPECT_EQ(MonthFromName("Sep"), 9);
    EXPECT_EQ(MonthFromName("September"), 9);
    EXPECT_EQ(MonthFromName("sept"), -1);
    EXPECT_EQ(FindName(DayNames(), "Sat"), 6);
}

TEST(DateTimeParserTest, LongTextsAreRefusedAtOnce)
{
    // Tens of kilobytes of digits from a server's header kept the patterns
    // busy for hours.
    EXPECT_EQ(Parse(std::string(100000, '1')), kFailed);
    std::string page;
    while (page.size() < 1024 * 1024)
        page += "1a";
    EXPECT_EQ(Parse(page), kFailed);
    EXPECT_EQ(TimeFromText(page), -1);

    const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
    // Trailing blanks pad the date to exactly kMaxTimeTextLength, which still parses. One more
    // character is refused before any pattern runs.
    std::string longest = date + std::string(kMaxTimeTextLength - date.size(), ' ');
    EXPECT_EQ(Parse(longest), 784111777);
    EXPECT_EQ(Parse(longest + " "), kFailed);
}

TEST(DateTimeParserTest, TimeFromTextGivesThirtyTwoBits)
{
    // TimeFromText accepts both std::string and CString and returns -1 on failure, where
    // ParseTimeText returns false.
    EXPECT_EQ(TimeFromText("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    EXPECT_EQ(TimeFromText(CString("H16.12.25")), 1103900400);
    EXPECT_EQ(TimeFromText("12 Dec"), -1);
    std::int64_t time = 0;
    EXPECT_TRUE(ParseTimeText(CString("s64.1.7"), time));
    EXPECT_EQ(time, 600102000);
}

} // namespace
