// The dates of a bookmark file's attributes (ADD_DATE, LAST_VISIT,
// LAST_MODIFIED) as seconds since 1970, whatever unit and range a browser
// wrote them in. Finding the attributes is the tag reader's job.
#include "Tranvek/netscape/BookmarkParser.h"

#include "Tranvek/netscape/BookmarkTags.h"

#include <algorithm>
#include <climits>
#include <cstdint>

using bookmark_reading::IsBlank;

std::int32_t ParseBookmarkDate(std::string_view value)
{
    // Seconds as every browser writes them: ten digits at most, nothing
    // else, never to be scaled down.
    if (!value.empty() && value.size() <= 10) {
        std::uint64_t number = 0;
        std::size_t i = 0;
        for (; i < value.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(value[i]) - unsigned('0');
            if (digit > 9)
                break;
            number = number * 10 + digit;
        }
        if (i == value.size())
            return number > static_cast<std::uint64_t>(INT32_MAX)
                ? INT32_MAX
                : static_cast<std::int32_t>(number);
    }
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back()))
        value.remove_suffix(1);
    const bool negative = !value.empty() && value.front() == '-';
    if (negative)
        value.remove_prefix(1);
    // A fraction of a second is no part of the date.
    const std::size_t point = value.find('.');
    const std::string_view fraction
        = point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
    value = value.substr(0, point);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (value.empty() || !std::all_of(value.begin(), value.end(), isDigit)
        || !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return 0;
    while (value.size() > 1 && value.front() == '0')
        value.remove_prefix(1);
    // Seconds stay below 10^11 until the year 5138; above it a date is in
    // milliseconds, microseconds or nanoseconds, each three digits longer,
    // and a number of any length comes down exactly.
    constexpr std::string_view kLargestSeconds = "100000000000";
    while (value.size() > kLargestSeconds.size()
        || (value.size() == kLargestSeconds.size() && value > kLargestSeconds))
        value.remove_suffix(3);
    std::uint64_t number = 0;
    for (char c : value)
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (negative)
        return number > static_cast<std::uint64_t>(INT32_MAX) + 1
            ? INT32_MIN
            : static_cast<std::int32_t>(-static_cast<std::int64_t>(number));
    // A date past what the data file holds is kept as the latest it holds.
    return number > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX
                                                          : static_cast<std::int32_t>(number);
}
