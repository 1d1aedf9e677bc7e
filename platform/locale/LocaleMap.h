// The locale calls of the system's code. The program is Japanese whatever the
// user's locale: the user's default locale is always Japan's, and the width
// mappings are those of code page 932.
#pragma once

#include "platform/WinTypes.h"

using LCID = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_JAPANESE = 0x0411;

constexpr DWORD LCMAP_HALFWIDTH = 0x00400000;
constexpr DWORD LCMAP_FULLWIDTH = 0x00800000;

// 0x0411 (Japanese, Japan).
LCID GetUserDefaultLCID();

// Width mapping of code page 932 text: LCMAP_HALFWIDTH turns full-width
// letters, digits, signs, the ideographic space and katakana into their
// half-width forms (a voiced katakana becomes two half-width characters);
// LCMAP_FULLWIDTH does the reverse and joins a half-width katakana with a
// following voicing mark when code page 932 has the joined character. A
// character whose other form code page 932 cannot hold, and every byte
// sequence that is no character, is copied unchanged. Any locale is read as
// Japanese. A source length of -1 takes the text up to and including its
// terminating zero; a target length of 0 asks for the length needed. Fails
// (0) with ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS or
// ERROR_INSUFFICIENT_BUFFER.
int LCMapStringA(
    LCID locale, DWORD flags, LPCSTR source, int sourceLength, LPSTR target, int targetLength);
inline int LCMapString(
    LCID locale, DWORD flags, LPCSTR source, int sourceLength, LPSTR target, int targetLength)
{
    return LCMapStringA(locale, flags, source, sourceLength, target, targetLength);
}
