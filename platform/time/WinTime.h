// Thread-safe 64-bit time with the Windows C library's range rules, strftime in
// the C locale, a monotonic tick count and a clock that tests can set.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>

// 3000-12-31 23:59:59 UTC, the last time the Windows 64-bit functions accept.
constexpr std::int64_t kMaxTime64 = 32535215999LL;

// FALSE for negative times and times after kMaxTime64.
BOOL GmTime64(std::int64_t time, std::tm* out);
BOOL LocalTime64(std::int64_t time, std::tm* out);
// Local calendar fields to a time, normalising the fields; -1 before
// 1970-01-01 00:00 UTC or after kMaxTime64.
std::int64_t MkTime64(std::tm* fields);
// UTC calendar fields to a time (_mkgmtime64); -1 outside the same range.
std::int64_t MkGmTime64(std::tm* fields);
// strftime in the "C" locale whatever the user's locale; 0 when it does not fit.
std::size_t StrFTimeC(char* buffer, std::size_t size, const char* format, const std::tm* fields);

// The current time in seconds since 1970 (the test clock when one is set).
std::int64_t Time64();
// Milliseconds of a monotonic clock (the test tick count when one is set).
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Test clocks: a fixed wall-clock time and a tick count that only moves when
// a test moves it. std::nullopt returns to the real clocks.
void SetTimeForTesting(std::optional<std::int64_t> time);
void SetTickCountForTesting(std::optional<ULONGLONG> ticks);
void AdvanceTickCountForTesting(ULONGLONG milliseconds);
