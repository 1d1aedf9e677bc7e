// Guessing the Japanese encoding of a byte string from its bytes alone, and
// converting between Shift_JIS (code page 932, the program's own), EUC-JP,
// JIS (ISO-2022-JP) and UTF-8; code-page conversions through UTF-16; width
// normalisation for matching. Texts are byte strings.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The encoding kinds that the functions take and return.
enum EncodingKind : int
{
    ENCODING_UNKNOWN = 0,
    ENCODING_ASCII = 1,
    ENCODING_SHIFTJIS = 2,
    ENCODING_EUCJP = 3,
    ENCODING_JIS = 4,
    ENCODING_UTF8 = 5,
    ENCODING_UTF16LE = 6, // by its byte-order mark only; never converted
    ENCODING_UTF16BE = 7, // by its byte-order mark only; never converted
};

// The raw detection code: the kind numbers, except 7 for UTF-16
// little-endian and 8 for UTF-16 big-endian (6 is never produced).
int DetectTextEncoding(std::size_t length, const char* bytes);
int DetectEncodingKind(const std::string& text);
int EncodingKindFromCode(int code);

// Converts the text in place from `source` (0: detect it) to `target` (2-5).
// TRUE for ASCII and for a text already in the target; FALSE for an
// undetermined or UTF-16 source, another target, or a conversion that fails,
// leaving the text unchanged.
BOOL ConvertEncoding(std::string& text, int target, int source = ENCODING_UNKNOWN);

// Copies converted from the detected encoding; unchanged when that fails.
std::string ToShiftJIS(const std::string& text);
std::string ToEucJP(const std::string& text);
std::string ToJIS(const std::string& text);
std::string ToUtf8(const std::string& text);

// Shift_JIS katakana width; unchanged when the result would be empty.
std::string ToFullwidthKana(const std::string& text);
std::string ToHalfwidthKana(const std::string& text);
// Full-width letters, digits and signs made half-width, katakana full-width:
// two texts that differ only in width compare equal afterwards.
std::string NormalizeWidth(const std::string& text);
// Everything that has a full-width form in code page 932 made full-width.
std::string ToFullwidth(const std::string& text);

// The text up to its first NUL; empty when the platform rejects the text.
std::u16string MultiByteToWide(const std::string& text, UINT codePage, DWORD flags);
std::string WideToMultiByte(
    const std::u16string& text, UINT codePage, DWORD flags, const char* defaultChar);

// Shift_JIS in, strictly: a byte sequence that code page 932 does not define
// gives an empty result.
std::u16string ShiftJISToWide(const std::string& text);
std::string ShiftJISToUtf8(const std::string& text);
// How text from outside (a page, an imported file) becomes the program's
// Shift_JIS: a letter followed by a combining mark as the composed letter, a
// character that code page 932 lacks as its best fit (é as e) or, where it
// has none, a space.
constexpr DWORD kOutsideTextFlags = WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_SEPCHARS;

// Shift_JIS out, by kOutsideTextFlags.
std::u16string Utf8ToWide(const std::string& text);
std::string WideToShiftJIS(const std::u16string& text);
// The same for a whole text, NULs included, telling the byte offsets in the
// result of each character written as another one (best fit or space).
std::string WideToShiftJIS(std::u16string_view text, std::vector<std::size_t>* changedAt);
std::string Utf8ToShiftJIS(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
