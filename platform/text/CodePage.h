// Conversions between code page 932, UTF-8 and UTF-16 with the Windows table
// and flags. Every conversion of the program goes through these.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <string>
#include <string_view>
#include <vector>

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

// Whether a UTF-16 code unit is a non-spacing mark, which the conversion to
// code page 932 with WC_COMPOSITECHECK takes into one character with the
// character before it.
bool IsNonSpacingMark(char16_t unit);

// Whole-text helpers. Undefined input becomes U+30FB (from code page 932),
// U+FFFD (from UTF-8) or '?' (to code page 932), as the Windows calls do
// without the invalid-character flags.
std::u16string Cp932ToUtf16(std::string_view text);
// The same into `out`, which has room for text.size() units (never too few);
// the number of units written.
std::size_t Cp932ToUtf16(std::string_view text, char16_t* out);
std::string Utf16ToCp932(std::u16string_view text);
// WideCharToMultiByte into code page 932 for a whole text, with its flags and
// default character, also telling where a character was written as another
// one: `changedAt` (when given) receives the byte offset in the result of
// each default character and of each best-fit stand-in that is not the same
// character (the wave dash written as the code page's is; "e" for "é" is
// not), so that a reader can tell the user what it could not keep.
std::string Utf16ToCp932(std::u16string_view text, DWORD flags, const char* defaultChar,
    std::vector<std::size_t>* changedAt);
// How far bytes are UTF-8: strict UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF, no sequence cut short) or not, and whether they
// hold a character of three bytes or more.
enum class Utf8Form
{
    No,
    Yes,
    WithWideCharacters,
};
Utf8Form FormOfUtf8(std::string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::string Cp932ToUtf8(std::string_view text);
std::string Utf8ToCp932(std::string_view text);
// UTF-8 to code page 932 as the call above writes it, with a default
// character of one byte, over the text itself: the result is never longer
// than the UTF-8 it comes from, so a large file needs no second copy. Bytes
// that are no UTF-8 count as characters without a form. The result's length.
std::size_t Utf8ToCp932InPlace(char* text, std::size_t length, DWORD flags, char defaultChar,
    std::vector<std::size_t>* changedAt);
// The same for text that is to be read as UTF-8 only when all of it is
// strict UTF-8 (as FormOfUtf8 judges it), in the one pass: true, with
// `written` the result's length, when it is. Otherwise false: the
// conversion stopped before the first bytes that are no UTF-8, and what
// lies before them is written over.
bool StrictUtf8ToCp932InPlace(char* text, std::size_t length, DWORD flags, char defaultChar,
    std::vector<std::size_t>* changedAt, std::size_t& written);

// Text in a character set named as web pages name it ("ISO-8859-1",
// "windows-1252", "EUC-KR", ...), decoded through the C library's tables
// into UTF-16 (CCharsetDecoder, whole); what the set does not define is
// read as CCharsetDecoder reads it. False when the set is unknown here.
bool DecodeCharset(std::string_view charset, std::string_view bytes, std::u16string& out);

// File names: the program's code page 932 path and the UTF-8 name on disk.
// A name whose bytes have no code page 932 form reaches the program with
// those bytes written "%XX" (a '%' that would read as such an escape is
// written "%25"), and converts back the same way, so every file on disk can be
// listed and reopened.
std::string ToFileSystemPath(std::string_view programPath);
CString FromFileSystemPath(std::string_view fileSystemPath);
