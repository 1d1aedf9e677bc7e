// The pieces the conversions of CodePage.h share among the files that make
// them: the code page's table for writing it, reading code page 932 and UTF-8
// a character at a time, the run of ASCII a converter copies as it is, and
// writing code page 932 with the Windows flags. Only those files include
// this; the names stay out of the library's exports, so that each file's
// calls to its own pieces are as direct as before.
#pragma once

#include "platform/WinTypes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(hidden)

namespace code_page {

// The code of every UTF-16 code unit in code page 932, as Windows writes it
// (Cp932Table.cpp): 0 for none, below 0x100 a single byte.
struct EncodeTable
{
    std::array<std::uint16_t, 0x10000> code {};

    EncodeTable();
};

// The table, made on first use.
const EncodeTable& Encoder();

// Decodes code page 932 into `out`, which has room for `n` units (a character
// is never longer in UTF-16 than in code page 932); the number of units
// written. `invalid` is set when a byte sequence has no Unicode form.
std::size_t DecodeCp932Into(const unsigned char* p, std::size_t n, char16_t* out, bool& invalid);
std::u16string DecodeCp932(const unsigned char* p, std::size_t n, bool& invalid);

// UTF-8 (Utf8.cpp). The character at p[i] of UTF-8 text and the bytes it
// takes; an invalid sequence is U+FFFD and takes the bytes Windows skips for
// it.
char32_t DecodeUtf8Char(
    const unsigned char* p, std::size_t n, std::size_t i, std::size_t& length, bool& invalid);
// Decodes UTF-8 into UTF-16; invalid sequences become U+FFFD.
std::u16string DecodeUtf8(const unsigned char* p, std::size_t n, bool& invalid);
// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(const char16_t* p, std::size_t n, bool& invalid);

// One character, in the two forms of Unicode: inline, since the converters
// write every character of a text through them.
inline void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

inline void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The end of the run of ASCII bytes from `at` on, sixteen or eight bytes at
// a time: most text is ASCII.
inline std::size_t EndOfAscii(const unsigned char* bytes, std::size_t at, std::size_t length)
{
#if defined(__SSE2__)
    while (at + 16 <= length
        && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at))) == 0)
        at += 16;
#endif
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (at < length && bytes[at] < 0x80)
        ++at;
    return at;
}

// What a conversion to code page 932 asks for and what became of it
// (Cp932Encoder.cpp).
struct Cp932Encoding
{
    DWORD flags = 0;
    std::string_view defaultChar = "?";
    bool usedDefault = false;
    // Offsets in the result of the characters written as another one.
    std::vector<std::size_t>* changedAt = nullptr;
};

// Encodes UTF-16 as code page 932 with the Windows flags.
std::string EncodeCp932(const char16_t* p, std::size_t n, Cp932Encoding& encoding);

} // namespace code_page

#pragma GCC visibility pop
