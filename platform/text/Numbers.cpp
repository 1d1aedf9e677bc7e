/*
 * Converts text to fixed-width integers whatever the width of the platform's long. The 32-bit
 * forms parse with the 64-bit C library functions and then clamp or wrap the result, setting errno
 * to ERANGE when they clamp. The atoi forms restore the caller's errno and return 0 for a null
 * pointer.
 */
#include "platform/text/Numbers.h"

#include "platform/text/Ascii.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

std::int32_t WinStrtol(const char* text, char** end, int base)
{
    // Cleared first so that an ERANGE seen afterwards comes from this call only.
    errno = 0;
    long long value = std::strtoll(text, end, base);
    // For example, "3000000000" parses to 3000000000, which is above 2147483647, so the result is
    // INT32_MAX with ERANGE.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        errno = ERANGE;
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        errno = ERANGE;
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

std::uint32_t WinStrtoul(const char* text, char** end, int base)
{
    errno = 0;
    const char* p = text;
    while (IsAsciiSpace(static_cast<unsigned char>(*p)))
        ++p;
    // A minus followed by a sign or a space counts as no number at all. Passing p + 1 on would let
    // strtoull skip that character, so "- 5" or "--5" would convert as 5 and then be negated.
    bool negative = *p == '-';
    if (negative
        && (p[1] == '-' || p[1] == '+' || IsAsciiSpace(static_cast<unsigned char>(p[1])))) {
        if (end)
            *end = const_cast<char*>(text);
        return 0;
    }
    unsigned long long magnitude = std::strtoull(negative ? p + 1 : p, end, base);
    // With nothing parsable after the minus, end is put back at the start of the text, as the C
    // library reports no conversion.
    if (negative && end && *end == p + 1)
        *end = const_cast<char*>(text);
    if (errno == ERANGE || magnitude > std::numeric_limits<std::uint32_t>::max()) {
        errno = ERANGE;
        return std::numeric_limits<std::uint32_t>::max();
    }
    std::uint32_t value = static_cast<std::uint32_t>(magnitude);
    // For example, "-1" gives magnitude 1, and 0u - 1 wraps to 4294967295.
    return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

std::int32_t WinAtoi(const char* text)
{
    if (!text)
        return 0;
    // Saved and restored so that atoi never changes errno, even when WinStrtol clamps.
    int saved = errno;
    std::int32_t value = WinStrtol(text, nullptr, 10);
    errno = saved;
    return value;
}

std::int64_t WinAtoi64(const char* text)
{
    if (!text)
        return 0;
    int saved = errno;
    long long value = std::strtoll(text, nullptr, 10);
    errno = saved;
    return static_cast<std::int64_t>(value);
}
