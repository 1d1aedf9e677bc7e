/*
 * Wraps the reentrant C time functions, accepting only times from 0 to kMaxTime64 in both
 * directions. StrFTimeC formats with strftime_l in the locale GetCLocale returns. Time64 and the
 * tick counts read the real clocks unless a test override is set; each override is an atomic flag
 * beside an atomic value.
 */
#include "platform/time/WinTime.h"

#include "platform/locale/CLocale.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> g_timeOverridden{false};
std::atomic<std::int64_t> g_timeOverride{0};
std::atomic<bool> g_ticksOverridden{false};
std::atomic<ULONGLONG> g_ticksOverride{0};

bool InRange(std::int64_t time)
{
    return time >= 0 && time <= kMaxTime64;
}

} // namespace

BOOL GmTime64(std::int64_t time, std::tm* out)
{
    if (!out || !InRange(time))
        return FALSE;
    std::time_t t = static_cast<std::time_t>(time);
    return gmtime_r(&t, out) ? TRUE : FALSE;
}

BOOL LocalTime64(std::int64_t time, std::tm* out)
{
    if (!out || !InRange(time))
        return FALSE;
    std::time_t t = static_cast<std::time_t>(time);
    return localtime_r(&t, out) ? TRUE : FALSE;
}

std::int64_t MkTime64(std::tm* fields)
{
    if (!fields)
        return -1;
    // Works on a copy so the caller's fields stay untouched when the time is refused; mktime's -1
    // for one second before 1970 is refused by the range anyway.
    std::tm copy = *fields;
    std::time_t t = mktime(&copy);
    if (t == static_cast<std::time_t>(-1) || !InRange(static_cast<std::int64_t>(t)))
        return -1;
    *fields = copy;
    return static_cast<std::int64_t>(t);
}

std::int64_t MkGmTime64(std::tm* fields)
{
    if (!fields)
        return -1;
    std::tm copy = *fields;
    std::time_t t = timegm(&copy);
    if (t == static_cast<std::time_t>(-1) || !InRange(static_cast<std::int64_t>(t)))
        return -1;
    *fields = copy;
    return static_cast<std::int64_t>(t);
}

std::size_t StrFTimeC(char* buffer, std::size_t size, const char* format, const std::tm* fields)
{
    if (!buffer || size == 0 || !format || !fields)
        return 0;
    std::size_t n = strftime_l(buffer, size, format, fields, GetCLocale());
    // strftime leaves the buffer's contents unspecified when it returns 0, so an empty string is
    // written; a format producing nothing also returns 0.
    if (n == 0)
        buffer[0] = '\0';
    return n;
}

std::int64_t Time64()
{
    if (g_timeOverridden.load())
        return g_timeOverride.load();
    return static_cast<std::int64_t>(std::time(nullptr));
}

ULONGLONG GetTickCount64()
{
    if (g_ticksOverridden.load())
        return g_ticksOverride.load();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, wrapping every 2^32 milliseconds, about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

void SetTimeForTesting(std::optional<std::int64_t> time)
{
    // The value is stored before the flag, so a reader that sees the flag set also sees the value.
    if (time)
        g_timeOverride.store(*time);
    g_timeOverridden.store(time.has_value());
}

void SetTickCountForTesting(std::optional<ULONGLONG> ticks)
{
    if (ticks)
        g_ticksOverride.store(*ticks);
    g_ticksOverridden.store(ticks.has_value());
}

void AdvanceTickCountForTesting(ULONGLONG milliseconds)
{
    // Moves the stored value whether or not the override is on; it shows only while the flag is
    // set.
    g_ticksOverride.fetch_add(milliseconds);
}
