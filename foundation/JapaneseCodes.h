// Converters between the three Japanese byte encodings Shift_JIS (code page
// 932), EUC-JP and JIS (ISO-2022-JP), and between half-width and full-width
// katakana. They work on bytes and never fail on odd input: bytes that fit no
// rule are copied unchanged. A JIS X 0212 character of EUC-JP (0x8F and two
// bytes) stays one character: its code page 932 form where the code page has
// one (some IBM kanji), otherwise 〓. A buffer conversion writes its result to
// `out` and returns FALSE only when memory runs out (then `out` is empty).
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>

BOOL ShiftJISToEucJP(std::size_t length, const char* bytes, std::string& out);
// JIS output starts in ASCII, writes an escape sequence only when the mode
// changes (JIS X 0208, JIS X 0213 plane 1 or half-width katakana) and ends in
// ASCII.
BOOL ShiftJISToJIS(std::size_t length, const char* bytes, std::string& out);
BOOL EucJPToShiftJIS(std::size_t length, const char* bytes, std::string& out);
BOOL EucJPToJIS(std::size_t length, const char* bytes, std::string& out);
BOOL JISToShiftJIS(std::size_t length, const char* bytes, std::string& out);
BOOL JISToEucJP(std::size_t length, const char* bytes, std::string& out);

// One double-byte code, changed in place. A user-defined character becomes
// JIS 0x222E (〓); a code page 932 duplicate becomes the JIS code of the
// character everyone reads.
void ShiftJISToJISChar(unsigned char& first, unsigned char& second);
void JISToShiftJISChar(unsigned char& first, unsigned char& second);

// A half-width katakana followed by a voicing mark becomes the one voiced
// full-width character where that exists; a voicing mark standing alone stays.
BOOL HalfwidthKanaToFullwidth(std::size_t length, const char* bytes, std::string& out);
BOOL FullwidthKanaToHalfwidth(std::size_t length, const char* bytes, std::string& out);
BOOL EucJPHalfwidthKanaToFullwidth(std::size_t length, const char* bytes, std::string& out);
BOOL EucJPFullwidthKanaToHalfwidth(std::size_t length, const char* bytes, std::string& out);
