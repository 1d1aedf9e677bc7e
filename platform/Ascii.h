// Byte tests and case changes of ASCII characters, the same in every locale.
// Text of the program is code page 932: callers apply these to single-byte
// characters only, never to the second byte of a double-byte character.
#pragma once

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

inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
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
