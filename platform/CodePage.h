// Conversions between code page 932, UTF-8 and UTF-16 with the Windows table
// and flags. Every conversion of the program goes through these.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <string>
#include <string_view>

// The Windows calls. Code pages 0, 1, 3 and 932 are code page 932; 65001 is
// UTF-8. Lengths of -1 include the terminating zero.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength,
                        char16_t* target, int targetLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source, int sourceLength,
                        char* target, int targetLength, const char* defaultChar,
                        BOOL* usedDefaultChar);

// The code page 932 form of one UTF-16 code unit: 1 or 2 bytes in `out`, 0
// when the code page has no form for it.
int Cp932FromUnicode(char16_t unit, unsigned char out[2]);
// The UTF-16 code unit of one code page 932 character (1 or 2 bytes); 0 when
// the code page defines none.
char16_t Cp932ToUnicode(const unsigned char* bytes, std::size_t length);

// Whole-text helpers. Undefined input becomes U+30FB (from code page 932),
// U+FFFD (from UTF-8) or '?' (to code page 932), as the Windows calls do
// without the invalid-character flags.
std::u16string Cp932ToUtf16(std::string_view text);
// The same into `out`, which has room for text.size() units (never too few);
// the number of units written.
std::size_t Cp932ToUtf16(std::string_view text, char16_t* out);
std::string Utf16ToCp932(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::string Cp932ToUtf8(std::string_view text);
std::string Utf8ToCp932(std::string_view text);

// File names: the program's code page 932 path and the UTF-8 name on disk.
// A name whose bytes have no code page 932 form reaches the program with
// those bytes written "%XX" (a '%' that would read as such an escape is
// written "%25"), and converts back the same way, so every file on disk can be
// listed and reopened.
std::string ToFileSystemPath(std::string_view programPath);
CString FromFileSystemPath(std::string_view fileSystemPath);
