/*
 * Turns one line of an FTP folder listing into an entry of name, folder flag, size and UTC time.
 * ParseFtpListLine strips line ends and picks a form by the first character, a digit for the DOS
 * form and anything else for the Unix form. Both parsers split the line into space-separated
 * tokens, read bounded decimal numbers and a clock time, and build the time with UtcTime. The name
 * is the rest of the line from its token, so spaces inside a name survive.
 */
#include "platform/inet/FtpListing.h"

#include "platform/text/Ascii.h"
#include "platform/time/WinTime.h"

#include <ctime>
#include <vector>

namespace quibel_inet {

namespace {

// Byte offsets into the line, end exclusive, so a parser can take everything from a token's start
// to the line's end as the name.
struct Token
{
    std::size_t begin;
    std::size_t end;
};

// Splits at spaces only, not tabs; a run of spaces yields no empty token, so "a  b" gives {0,1}
// and {3,4}.
std::vector<Token> Tokenize(std::string_view line)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            break;
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        tokens.push_back(Token {begin, i});
    }
    return tokens;
}

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!IsAsciiDigit(c))
            return false;
    }
    return true;
}

// A decimal number of at most 19 digits (no overflow).
bool ReadNumber(std::string_view text, std::uint64_t& value)
{
    if (!AllDigits(text) || text.size() > 19)
        return false;
    value = 0;
    for (char c : text)
        value = value * 10 + static_cast<unsigned>(c - '0');
    return true;
}

// Matches the three-letter English abbreviation in any case and returns 1 to 12; 0 tells the
// caller the token is no month.
int MonthNumber(std::string_view text)
{
    static const char* const kMonths[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (AsciiEqualNoCase(text, kMonths[i]))
            return i + 1;
    }
    return 0;
}

// "H:MM" or "HH:MM", with an optional "AM"/"PM" as DOS listings write it.
bool ReadClock(std::string_view text, int& hour, int& minute)
{
    std::string_view meridiem;
    // Only the last two characters count as the meridiem, so "10:30AM" splits into "10:30" and
    // "AM".
    if (text.size() > 2 && IsAsciiAlpha(text[text.size() - 1])) {
        meridiem = text.substr(text.size() - 2);
        text.remove_suffix(2);
    }
    const std::size_t colon = text.find(':');
    std::uint64_t h, m;
    // The colon must sit at index 1 or 2 and be followed by exactly two digits; the 24-hour range
    // is checked before any meridiem is applied.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2
        || !ReadNumber(text.substr(0, colon), h) || !ReadNumber(text.substr(colon + 1), m) || h > 23
        || m > 59)
        return false;
    if (!meridiem.empty()) {
        const bool pm = AsciiEqualNoCase(meridiem, "PM");
        if ((!pm && !AsciiEqualNoCase(meridiem, "AM")) || h < 1 || h > 12)
            return false;
        // 12AM becomes 0, 12PM stays 12, and 1PM becomes 13.
        h = h % 12 + (pm ? 12 : 0);
    }
    hour = static_cast<int>(h);
    minute = static_cast<int>(m);
    return true;
}

std::int64_t UtcTime(int year, int month, int day, int hour, int minute)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    const std::int64_t time = MkGmTime64(&fields);
    // A result before 1970, or any negative result, is stored as 0.
    return time < 0 ? 0 : time;
}

// "-rw-r--r--   1 owner group   3000 Jan 15 10:30 name" or "... Jan 15  2020
// name"; the owner or group may be missing, so the date is found first.
bool ParseUnixLine(std::string_view line, std::int64_t now, FtpListingEntry& entry)
{
    const std::vector<Token> tokens = Tokenize(line);
    auto text = [&](std::size_t i) {
        return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
    };
    if (tokens.size() < 6)
        return false;
    const std::string_view mode = text(0);
    if (mode.size() < 10 || std::string_view("-dlbcps").find(mode[0]) == std::string_view::npos)
        return false;
    // Looks for a month token with a number before it (the size), a day after it and then a clock
    // or year; i + 3 < size guarantees a name token follows. In "-rw-r--r-- 1 owner group 3000 Jan
    // 15 10:30 name" the match is at i = 5.
    for (std::size_t i = 2; i + 3 < tokens.size(); ++i) {
        const int month = MonthNumber(text(i));
        std::uint64_t size, day, year;
        if (month == 0 || !ReadNumber(text(i - 1), size) || !ReadNumber(text(i + 1), day) || day < 1
            || day > 31)
            continue;
        int hour = 0, minute = 0;
        if (ReadClock(text(i + 2), hour, minute)) {
            std::tm today;
            if (!GmTime64(now, &today))
                return false;
            // A clock means the current year, unless that puts the entry more than a day ahead of
            // now: with now on Jan 2, "Dec 31 10:30" lands on the previous year.
            year = static_cast<std::uint64_t>(today.tm_year) + 1900;
            if (UtcTime(static_cast<int>(year), month, static_cast<int>(day), hour, minute)
                > now + 86400)
                --year;
        } else if (!(text(i + 2).size() == 4 && ReadNumber(text(i + 2), year))) {
            continue;
        }
        // The name starts one byte past the time or year token, so any spaces after that first one
        // stay in the name.
        std::string_view name = line.substr(tokens[i + 2].end + 1);
        if (mode[0] == 'l') {
            // A symbolic link's " -> target" part is dropped and only the link's own name is kept.
            const std::size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos)
                name = name.substr(0, arrow);
        }
        if (name.empty())
            return false;
        entry.name = std::string(name);
        entry.directory = mode[0] == 'd';
        entry.size = size;
        entry.time = UtcTime(static_cast<int>(year), month, static_cast<int>(day), hour, minute);
        return true;
    }
    return false;
}

// "01-15-20  10:30AM       <DIR>          name" or "01-15-2020  10:30AM  3000 name".
bool ParseDosLine(std::string_view line, FtpListingEntry& entry)
{
    const std::vector<Token> tokens = Tokenize(line);
    if (tokens.size() < 4)
        return false;
    auto text = [&](std::size_t i) {
        return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
    };
    const std::string_view date = text(0);
    std::uint64_t month, day, year;
    // Accepts MM-DD-YY or MM-DD-YYYY, with the month and day range-checked.
    if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-'
        || !ReadNumber(date.substr(0, 2), month) || !ReadNumber(date.substr(3, 2), day)
        || !ReadNumber(date.substr(6), year) || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // Two-digit years below 70 go into the 2000s: "01-15-20" gives 2020, and "12-31-99" gives
    // 1999.
    if (date.size() == 8)
        year += year < 70 ? 2000 : 1900;
    int hour, minute;
    if (!ReadClock(text(1), hour, minute))
        return false;
    const std::string_view sizeText = text(2);
    std::uint64_t size = 0;
    const bool directory = sizeText == "<DIR>";
    if (!directory && !ReadNumber(sizeText, size))
        return false;
    entry.name = std::string(line.substr(tokens[3].begin));
    entry.directory = directory;
    entry.size = size;
    entry.time = UtcTime(
        static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), hour, minute);
    return true;
}

} // namespace

bool ParseFtpListLine(std::string_view line, std::int64_t now, FtpListingEntry& entry)
{
    // The connection splits its listing at '\n' only, so a trailing '\r' arrives here and is
    // removed.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.empty())
        return false;
    // A Unix line starts with a mode letter, so a leading digit can only mean the DOS form.
    if (IsAsciiDigit(line[0]))
        return ParseDosLine(line, entry);
    return ParseUnixLine(line, now, entry);
}

} // namespace quibel_inet
