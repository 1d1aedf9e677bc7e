/*
 * Every function here walks code page 932 text forward from its start, one character at a time,
 * because a byte in the trail range can be either a lead or a trail and cannot be told apart on
 * its own.
 */
#include "platform/text/Mbcs.h"

#include <cstring>

// pos never passes length, so an offset beyond the text gives false.
bool IsCp932CharBoundary(const char* text, std::size_t length, std::size_t offset)
{
    std::size_t pos = 0;
    while (pos < offset && pos < length)
        pos += Cp932CharLength(text + pos, length - pos);
    return pos == offset;
}

std::size_t CopyWholeCharacters(const std::string& text, char* buffer, std::size_t size)
{
    std::size_t length = 0;
    while (length < text.size()) {
        std::size_t n = Cp932CharLength(text, length);
        // The >= test keeps one byte free for the zero. For example, with size 4 and the text "ab"
        // followed by a two-byte character, 2 + 2 >= 4 stops the copy at 2 bytes.
        if (length + n >= size)
            break;
        length += n;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

const char* CharNextA(const char* p)
{
    if (*p == '\0')
        return p;
    // A lead byte just before the zero steps one byte, so the terminator is never skipped.
    if (IsCp932LeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0')
        return p + 2;
    return p + 1;
}

const char* CharPrevA(const char* start, const char* p)
{
    if (p <= start)
        return start;
    const char* q = start;
    const char* prev = start;
    while (q < p) {
        prev = q;
        q = CharNextA(q);
        // This guards against a step that does not advance, which happens on the zero.
        if (q == prev)
            break;
    }
    return prev;
}
