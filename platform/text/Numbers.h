// The 32-bit number conversions of the Windows C library. "long" is 32 bits
// there and 64 bits here, so the system's code never calls strtol or atol.
#pragma once

#include <cstdint>

// Leading white space, an optional sign, decimal digits up to the first other
// character; 0 when there are none; clamped to the 32-bit range.
std::int32_t WinAtoi(const char* text);
// strtol with a 32-bit result clamped to INT32_MIN..INT32_MAX (errno ERANGE).
std::int32_t WinStrtol(const char* text, char** end, int base);
// strtoul with a 32-bit result: a negated value wraps as in the C library;
// out of range gives UINT32_MAX (errno ERANGE).
std::uint32_t WinStrtoul(const char* text, char** end, int base);
// The 64-bit conversion (_atoi64).
std::int64_t WinAtoi64(const char* text);
