// Byte tests and case changes of ASCII characters, the same in every locale.
// Text of the program is code page 932: callers apply these to single-byte
// characters only, never to the second byte of a double-byte character.
#pragma once

#include <string>
#include <string_view>

inline char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The white space of the C locale: the space and 0x09-0x0D.
inline bool IsAsciiSpace(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// The blanks of markup, as HTML and CSS read them: tab, line feed, form
// feed, carriage return and space, but not the vertical tab of the C
// locale's white space. For bytes and for UTF-16 code units alike.
constexpr bool IsMarkupBlank(char32_t c)
{
    return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || c == U' ';
}

inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsAsciiAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether every byte of the text is ASCII.
inline bool IsAllAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Equality of two ASCII texts (names, keywords) without the case of letters.
inline bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// The value of a hexadecimal digit, -1 for any other character.
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Appends the byte as "%XX" with upper-case hexadecimal digits.
inline void AppendHexEscape(std::string& out, unsigned char b)
{
    static const char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
}
