// Byte rules of code page 932 (Shift_JIS), the code page of every narrow text
// of the program: a lead byte 0x81-0x9F or 0xE0-0xFC and the byte after it form
// one character.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>

inline bool IsCp932LeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

inline bool IsCp932TrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Length in bytes of the character at p: 2 for a lead byte with a byte after
// it, otherwise 1; never more than the bytes remaining.
inline std::size_t Cp932CharLength(const char* p, std::size_t remaining)
{
    if (remaining == 0)
        return 0;
    if (remaining >= 2 && IsCp932LeadByte(static_cast<unsigned char>(*p)))
        return 2;
    return 1;
}

// The same for the character at byte offset `pos` of a text.
inline std::size_t Cp932CharLength(const std::string& text, std::size_t pos)
{
    return Cp932CharLength(text.data() + pos, text.size() - pos);
}

// TRUE when byte offset `offset` of the text starts a character (it is not the
// second byte of a double-byte character).
bool IsCp932CharBoundary(const char* text, std::size_t length, std::size_t offset);

// Copies the text with its terminating zero into a buffer of `size` bytes
// (at least 1), cut to the whole characters that fit; gives the number of
// bytes copied before the zero.
std::size_t CopyWholeCharacters(const std::string& text, char* buffer, std::size_t size);

// The Windows names used by the system's code.
inline BOOL IsDBCSLeadByte(BYTE b) { return IsCp932LeadByte(b) ? TRUE : FALSE; }
inline BOOL IsDBCSLeadByteEx(UINT /*codePage*/, BYTE b) { return IsDBCSLeadByte(b); }

// Next character of a zero-terminated text; stays on the terminating zero.
const char* CharNextA(const char* p);
// Previous character of p in the text starting at start; start when p is at start.
const char* CharPrevA(const char* start, const char* p);
