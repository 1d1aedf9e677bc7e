// Date-time texts to times: HTTP dates (RFC 1123, RFC 850, asctime), numeric
// dates such as "2004/12/25 10:30", Japanese era dates such as "H16.12.25" and
// compact ISO 8601. A text without a zone is Japan Standard Time; the result
// is seconds since 1970-01-01 00:00 UTC whatever the computer's time zone.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Calendar fields as read from a text; -1 where the text gives none.
struct DateTimeFields
{
    std::int32_t year = -1;
    std::int32_t month = -1;
    std::int32_t day = -1;
    std::int32_t hour = -1;
    std::int32_t minute = -1;
    std::int32_t second = -1;
};

// The longest text the parsers read. A date is a few dozen bytes; the
// patterns take time that grows with the cube of a long run of digits, so a
// server's header of kilobytes would keep a worker busy for minutes.
constexpr std::size_t kMaxTimeTextLength = 256;

class CTimeParser
{
public:
    virtual ~CTimeParser() = default;
    // Reads the fields and the zone (empty when none) from the text.
    virtual BOOL ParseFields(const std::string& text, DateTimeFields& fields, std::string& zone)
        = 0;
    // FALSE for a text longer than kMaxTimeTextLength, and when the fields
    // lack a year, month or day, or name a time before 1970 or past the year
    // 3000.
    BOOL Parse(const std::string& text, std::int64_t& time);
};

// "[yyyy/]mm/dd hh:mm[:ss]" and the same with ":" between the date's parts;
// without a four-digit year at either end of the text the current year.
class CSimpleTimeParser : public CTimeParser
{
public:
    BOOL ParseFields(const std::string& text, DateTimeFields& fields, std::string& zone) override;
};

// Day names, times of day with am/pm and zones, English month names, numeric
// and era dates and compact ISO 8601; a two-digit year below 69 is in the
// 2000s, from 69 in the 1900s.
class CParseDateTimeParser : public CTimeParser
{
public:
    BOOL ParseFields(const std::string& text, DateTimeFields& fields, std::string& zone) override;
};

// Lower-case name lists: day names from Sunday, full month names and month
// abbreviations from January.
const std::vector<std::string>& DayNames();
const std::vector<std::string>& MonthNames();
const std::vector<std::string>& MonthAbbreviations();
// The day names joined with "|"; the abbreviations then the full month names.
std::string JoinDayNames();
std::string JoinMonthNames();
// Index of the text (in any case) in the list, -1 when absent.
int FindName(const std::vector<std::string>& names, const std::string& text);
// 1-12 from a full month name or an abbreviation, -1 otherwise.
int MonthFromName(const std::string& text);

// The simple parser first, then the general one.
BOOL ParseTimeText(const std::string& text, std::int64_t& time);
BOOL ParseTimeText(const CString& text, std::int64_t& time);
BOOL ParseTimeText(const char* text, std::int64_t& time);
// The low 32 bits of the parsed time; -1 when no parser accepts the text.
std::int32_t TimeFromText(const std::string& text);
std::int32_t TimeFromText(const CString& text);
std::int32_t TimeFromText(const char* text);
