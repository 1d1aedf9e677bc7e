/*
 * Turns date and time text into seconds since 1970 in UTC. Each parser fills a DateTimeFields and
 * a zone name through its ParseFields. CTimeParser::Parse then defaults the zone to JST, requires
 * year, month and day, and subtracts the zone's offset from the fields read as UTC. ParseTimeText
 * tries the strict form (a four-digit year plus "month/day hour:minute") first and the general
 * parser after it. The general parser takes the day name, the time of day and then the date from
 * the text, blanking each piece it used.
 */
#include "foundation/DateTimeParser.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/RegManager.h"
#include "foundation/StringUtils.h"
#include "platform/time/WinTime.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace {

// Nine hours in seconds, the offset of Japan's time from UTC.
constexpr std::int64_t kJstOffset = 32400;
// Every step replaces the piece it used by one blank, so that later steps do
// not read it again.
const char kUsed[] = " ";

std::string Join(const std::vector<std::string>& names)
{
    // {"jan", "feb"} gives "jan|feb", an alternation for the patterns below.
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty())
            out += '|';
        out += name;
    }
    return out;
}

// The year of the current time in Japan.
std::int32_t CurrentJstYear()
{
    std::tm fields {};
    // The UTC seconds are shifted by nine hours and split as UTC. A failed split gives -1, which
    // makes Parse refuse the text.
    if (!GmTime64(Time64() + kJstOffset, &fields))
        return -1;
    return fields.tm_year + 1900;
}

// A numeric zone written with a colon, "+09:00", is read as "+0900".
std::string NormalizeZone(std::string zone)
{
    // Only the first colon is removed, and only when the zone starts with a sign, so a name such
    // as "JST" passes unchanged.
    std::size_t colon = zone.find(':');
    if (colon != std::string::npos && !zone.empty() && (zone[0] == '+' || zone[0] == '-'))
        zone.erase(colon, 1);
    return zone;
}

void ParseYear4(std::string& text, DateTimeFields& fields)
{
    // The start is tried before the end, so with four-digit numbers at both ends the one at the
    // start wins. With neither, the current year in Japan is assumed.
    CRegManager re;
    if (re.Replace(text, R"(^(\d\d\d\d))", kUsed) > 0
        || re.Replace(text, R"((\d\d\d\d)$)", kUsed) > 0)
        fields.year = re.GetGroupInt(1);
    else
        fields.year = CurrentJstYear();
}

BOOL ParseSimpleDateTime(const std::string& text, DateTimeFields& fields)
{
    CRegManager re;
    // The form with seconds is tried first so that its seconds are not lost to the shorter form.
    // Either separator may appear in each place: "3/4 5:06:07" gives month 3, day 4, hour 5,
    // minute 6 and second 7.
    if (re.Search(text, R"((\d\d?)[:\/](\d\d?) (\d\d?)[:\/](\d\d?)[:\/](\d\d?))", "i") > 0) {
        fields.second = re.GetGroupInt(5);
    } else if (re.Search(text, R"((\d\d?)[:\/](\d\d?) (\d\d?)[:\/](\d\d?))", "i") > 0) {
        fields.second = 0;
    } else {
        return FALSE;
    }
    fields.month = re.GetGroupInt(1);
    fields.day = re.GetGroupInt(2);
    fields.hour = re.GetGroupInt(3);
    fields.minute = re.GetGroupInt(4);
    return TRUE;
}

int ParseDayOfWeek(std::string& text)
{
    CRegManager re;
    // A day name plus any following non-blanks, as in "Tue" or "Tuesday", is blanked. The index is
    // found from the three letters captured, so "sun" gives 0.
    if (re.Replace(text, "(" + JoinDayNames() + R"()\S*)", kUsed, "i") > 0)
        return FindName(DayNames(), re.GetGroupText(1));
    return -1;
}

void ParseTimeOfDay(std::string& text, DateTimeFields& fields, std::string& zone)
{
    CRegManager re;
    // Hour and minute come first, then optional seconds, an optional a or p with optional dots,
    // and an optional zone (letters, possibly followed by "dst", or a signed offset). "5:06 pm
    // est" gives hour 17 and zone "est".
    const char* pattern = R"((\d+):(\d+)(?::(\d+))?(?:\s*([ap])\.?m\.?\b)?)"
                          R"((?:\s*([a-z]+(?:\s+dst)?|[-+]\d+(?::?\d+))\b)?)";
    if (re.Replace(text, pattern, kUsed, "i") < 1)
        return;
    fields.hour = re.GetGroupInt(1);
    fields.minute = re.GetGroupInt(2);
    if (!re.GetGroupText(3).empty())
        fields.second = re.GetGroupInt(3);
    std::string meridiem = re.GetGroupText(4);
    // The hour is reduced modulo 12 first, so 12 am becomes hour 0 and 12 pm stays 12.
    if (!meridiem.empty())
        fields.hour = fields.hour % 12 + ((meridiem == "p" || meridiem == "P") ? 12 : 0);
    if (!re.GetGroupText(5).empty())
        zone = re.GetGroupText(5);
}

// A group's number, or -1 when the group is empty.
std::int32_t OptionalNumber(const CRegManager& re, int group)
{
    return re.GetGroupText(group).empty() ? -1 : re.GetGroupInt(group);
}

BOOL ParseDate(std::string& text, DateTimeFields& fields)
{
    // The first matching form wins, in this order: day then month name, month name then day,
    // dashed numbers, era letter, dashed day-month name-year, and slashed numbers.
    fields.year = fields.month = fields.day = -1;
    const std::string months = JoinMonthNames();
    CRegManager re;
    // "12 Dec 99" gives day 12, month 12 and year 99; the two-digit year is widened later in
    // ParseDateTimeFields.
    if (re.Replace(text, R"((\d+)\S*\s+()" + months + R"()\S*(?:\s+(\d+))?)", kUsed, "i") > 0) {
        fields.day = re.GetGroupInt(1);
        fields.month = MonthFromName(re.GetGroupText(2));
        fields.year = OptionalNumber(re, 3);
    } else if (re.Replace(text, "(" + months + R"()\S*\s+(\d+)\S*(?:\s+(\d+))?)", kUsed, "i") > 0) {
        // "Dec 12" names no year: it stays unknown rather than becoming 2000.
        fields.month = MonthFromName(re.GetGroupText(1));
        fields.day = re.GetGroupInt(2);
        fields.year = OptionalNumber(re, 3);
    } else if (re.Replace(text, R"((\d+)-(\d+)-(\d+))", kUsed, "i") > 0) {
        fields.year = re.GetGroupInt(1);
        fields.month = re.GetGroupInt(2);
        fields.day = re.GetGroupInt(3);
        if (fields.day > 999)
            std::swap(fields.year, fields.day);
    } else if (re.Replace(text, R"(([MTSH])(\d+)\.(\d+)\.(\d+))", kUsed, "i") > 0) {
        // Meiji, Taisho, Showa and Heisei: the year before each era's first.
        std::string era = re.GetGroupText(1);
        // Setting bit 0x20 lowers the ASCII letter; "H12.3.4" gives year 1988 + 12 = 2000.
        char letter = era.empty() ? '\0' : static_cast<char>(era[0] | 0x20);
        std::int32_t base = letter == 'm' ? 1867
            : letter == 't'               ? 1911
            : letter == 's'               ? 1925
            : letter == 'h'               ? 1988
                                          : 0;
        // An era year too long for 32 bits stays out of range, not negative.
        std::int64_t year = std::int64_t {base} + re.GetGroupInt(2);
        fields.year = static_cast<std::int32_t>(std::min<std::int64_t>(year, INT32_MAX));
        fields.month = re.GetGroupInt(3);
        fields.day = re.GetGroupInt(4);
    } else if (re.Replace(text, R"((\d+)-()" + months + R"()\S*-(\d+))", kUsed, "i") > 0) {
        fields.day = re.GetGroupInt(1);
        fields.month = MonthFromName(re.GetGroupText(2));
        fields.year = re.GetGroupInt(3);
        if (fields.day > 999)
            std::swap(fields.year, fields.day);
    } else if (re.Replace(text, R"((\d+)/(\d+)(?:/(\d+))?)", kUsed, "i") > 0) {
        fields.month = re.GetGroupInt(1);
        fields.day = re.GetGroupInt(2);
        fields.year = OptionalNumber(re, 3);
        // "2000/12/31" is rotated to year 2000, month 12, day 31. "2000/12" leaves the day at -1,
        // and Parse refuses it.
        if (fields.month > 999) {
            std::int32_t year = fields.year;
            fields.year = fields.month;
            fields.month = fields.day;
            fields.day = year;
        }
    } else {
        return FALSE;
    }
    return TRUE;
}

std::int32_t Digits(const std::string& digits, std::size_t from, std::size_t count)
{
    std::int32_t value = 0;
    // The loop stops at the end of the string, so a short run gives fewer digits: Digits("123", 1,
    // 4) is 23.
    for (std::size_t i = from; i < from + count && i < digits.size(); ++i)
        value = value * 10 + (digits[i] - '0');
    return value;
}

// Compact ISO 8601. A time of day read earlier stays unless the digits give
// one of their own; a zone read earlier does not, since the digits carry
// their own or none.
void ParseIsoDigits(std::string& text, DateTimeFields& fields, std::string& zone)
{
    fields.year = fields.month = fields.day = -1;
    zone.clear();
    CRegManager re;
    // The pattern takes 4 to 14 date digits, then optionally 2 to 6 time digits after an optional
    // T, then optionally Z or a signed offset of 2 to 4 digits.
    if (re.Replace(text, R"((\d{4,14})(?:\s*T?\s*(\d{2,6}))?(?:\s*(Z|[-+]\d{2,4})\b)?)", kUsed, "i")
        < 1)
        return;
    std::string date = re.GetGroupText(1);
    // The length picks the layout: 6 is YYMMDD and 8 is YYYYMMDD, with 10, 12 and 14 adding hour,
    // minute and second. Length 4 sets only month and day, and any other length sets none, so the
    // year stays unknown and Parse refuses the text.
    switch (date.size()) {
    case 4:
        fields.month = Digits(date, 0, 2);
        fields.day = Digits(date, 2, 2);
        break;
    case 6:
        fields.year = Digits(date, 0, 2);
        fields.month = Digits(date, 2, 2);
        fields.day = Digits(date, 4, 2);
        break;
    case 8:
    case 10:
    case 12:
    case 14:
        fields.year = Digits(date, 0, 4);
        fields.month = Digits(date, 4, 2);
        fields.day = Digits(date, 6, 2);
        if (date.size() >= 10)
            fields.hour = Digits(date, 8, 2);
        if (date.size() >= 12)
            fields.minute = Digits(date, 10, 2);
        if (date.size() >= 14)
            fields.second = Digits(date, 12, 2);
        break;
    default:
        break;
    }
    std::string time = re.GetGroupText(2);
    // A time run of odd length, such as 3 digits, is ignored as a whole.
    if (time.size() == 2 || time.size() == 4 || time.size() == 6) {
        fields.hour = Digits(time, 0, 2);
        if (time.size() >= 4)
            fields.minute = Digits(time, 2, 2);
        if (time.size() >= 6)
            fields.second = Digits(time, 4, 2);
    }
    if (!re.GetGroupText(3).empty())
        zone = re.GetGroupText(3);
}

void ParseDateTimeFields(
    std::string& text, bool twoDigitYears, DateTimeFields& fields, std::string& zone)
{
    // The day name and the time are blanked first so that their letters and digits cannot be read
    // as a date. Compact digits are tried only when no date form matched.
    ParseDayOfWeek(text);
    ParseTimeOfDay(text, fields, zone);
    if (!ParseDate(text, fields))
        ParseIsoDigits(text, fields, zone);
    // Years 0 to 68 go to the 2000s and 69 to 99 to the 1900s: 68 becomes 2068, and 99 becomes
    // 1999.
    if (twoDigitYears && fields.year >= 0 && fields.year <= 99)
        fields.year += fields.year < 69 ? 2000 : 1900;
}

} // namespace

BOOL CTimeParser::Parse(const std::string& text, std::int64_t& time)
{
    DateTimeFields fields;
    std::string zone;
    // Text longer than kMaxTimeTextLength is refused before any pattern runs.
    if (text.size() > kMaxTimeTextLength || !ParseFields(text, fields, zone))
        return FALSE;
    // Text that names no zone is read as Japanese time.
    if (zone.empty())
        zone = "JST";
    if (fields.year < 0 || fields.month < 0 || fields.day < 0)
        return FALSE;
    std::tm tm {};
    // A year of 100 or more is made relative to 1900. A year from 0 to 99 is used as it stands,
    // which std::tm counts from 1900.
    tm.tm_year = fields.year > 99 ? fields.year - 1900 : fields.year;
    tm.tm_mon = fields.month - 1;
    tm.tm_mday = fields.day;
    // Missing time parts count as zero, so a bare date means midnight in its zone.
    tm.tm_hour = fields.hour < 0 ? 0 : fields.hour;
    tm.tm_min = fields.minute < 0 ? 0 : fields.minute;
    tm.tm_sec = fields.second < 0 ? 0 : fields.second;
    tm.tm_isdst = 0;
    // The fields are the wall-clock reading in the zone: as UTC fields less
    // the zone's offset they give the time in any time zone of the computer.
    std::int64_t wallClock = MkGmTime64(&tm);
    // Any negative result is refused, so times before 1970 are refused too.
    if (wallClock < 0)
        return FALSE;
    // With an offset of 32400 seconds, fields reading 09:00 give 00:00 UTC.
    std::int64_t result = wallClock - GetZoneOffset(NormalizeZone(zone).c_str());
    if (result < 0 || result > kMaxTime64)
        return FALSE;
    time = result;
    return TRUE;
}

BOOL CSimpleTimeParser::ParseFields(
    const std::string& text, DateTimeFields& fields, std::string& zone)
{
    fields = DateTimeFields();
    zone.clear();
    std::string work = text;
    TrimSpacesAndTabs(work);
    // Spaces and tabs were trimmed just before, so the ^ and $ anchors of the year search reach
    // the year itself.
    ParseYear4(work, fields);
    // No zone is read here, so Parse takes these times as JST.
    return ParseSimpleDateTime(work, fields);
}

BOOL CParseDateTimeParser::ParseFields(
    const std::string& text, DateTimeFields& fields, std::string& zone)
{
    fields = DateTimeFields();
    zone.clear();
    std::string work = text;
    // Always TRUE; Parse decides whether a date was found by checking year, month and day.
    ParseDateTimeFields(work, true, fields, zone);
    return TRUE;
}

const std::vector<std::string>& DayNames()
{
    // Only three-letter names are listed; a longer day name is matched by its first three letters.
    static const std::vector<std::string> names = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    return names;
}

const std::vector<std::string>& MonthNames()
{
    static const std::vector<std::string> names = {"january", "february", "march", "april", "may",
        "june", "july", "august", "september", "october", "november", "december"};
    return names;
}

const std::vector<std::string>& MonthAbbreviations()
{
    static const std::vector<std::string> names
        = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    return names;
}

std::string JoinDayNames()
{
    return Join(DayNames());
}

std::string JoinMonthNames()
{
    // Abbreviations come before full names, so "December" matches as "dec" and the pattern's \S*
    // takes the rest.
    return Join(MonthAbbreviations()) + "|" + Join(MonthNames());
}

int FindName(const std::vector<std::string>& names, const std::string& text)
{
    std::string lower = text;
    // The names are lower case, so the text is lowered before the exact comparison.
    LowerStdString(lower);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == lower)
            return static_cast<int>(i);
    }
    return -1;
}

int MonthFromName(const std::string& text)
{
    // Full names are tried before abbreviations; "may" is in both lists and gives 5 either way.
    // Index 0 becomes month 1.
    int index = FindName(MonthNames(), text);
    if (index < 0)
        index = FindName(MonthAbbreviations(), text);
    return index < 0 ? -1 : index + 1;
}

BOOL ParseTimeText(const std::string& text, std::int64_t& time)
{
    CSimpleTimeParser simple;
    // The strict parser goes first; text it cannot read, or reads to an out-of-range time, is
    // passed to the general parser.
    if (simple.Parse(text, time))
        return TRUE;
    CParseDateTimeParser general;
    return general.Parse(text, time);
}

BOOL ParseTimeText(const CString& text, std::int64_t& time)
{
    return ParseTimeText(text.Str(), time);
}

BOOL ParseTimeText(const char* text, std::int64_t& time)
{
    // A null pointer is read as empty text, which neither parser can read.
    return ParseTimeText(std::string(text ? text : ""), time);
}

std::int32_t TimeFromText(const std::string& text)
{
    std::int64_t time = 0;
    if (!ParseTimeText(text, time))
        return -1;
    // Only the low 32 bits are kept, read as signed: 2147483648 seconds comes back as -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time & 0xFFFFFFFF));
}

std::int32_t TimeFromText(const CString& text)
{
    return TimeFromText(text.Str());
}

std::int32_t TimeFromText(const char* text)
{
    return TimeFromText(std::string(text ? text : ""));
}
