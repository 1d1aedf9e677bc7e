// The data of the Japanese code converters, generated once from the published
// code page 932, JIS X 0208 and JIS X 0213 tables by
// tools/gen_japanese_tables.py. Every table ends with a sentinel entry.
#pragma once

#include <cstdint>

struct CodePair
{
    std::uint32_t from;
    std::uint32_t to;
};

struct CodeRange
{
    std::uint32_t start;
    std::uint32_t count;
};

struct KanaPair
{
    const char* halfwidth;
    const char* fullwidth;
};

constexpr std::uint32_t kCodeTableEnd = 0xFFFF;

// Code page 932 codes that duplicate a character having a code that everyone
// reads, with the JIS code of that character; ended by {0xFFFF, 0xFFFF}.
extern const CodePair ShiftJISToJISExceptions[];
// JIS X 0208 codes whose Shift_JIS form is a code page 932 duplicate outside
// the standard area; ended by {0xFFFF, 0xFFFF}.
extern const CodePair JISToShiftJISExceptions[];
// JIS codes written as JIS X 0213 plane 1 (a code is inside when start <= code
// < start + count); ended by a start of 0xFFFF.
extern const CodeRange JIS0213Ranges[];
// Half-width katakana (with a voicing mark where the pair is one full-width
// character) and their full-width forms; ended by {nullptr, nullptr}.
extern const KanaPair ShiftJISKanaPairs[];
extern const KanaPair EucJPKanaPairs[];
