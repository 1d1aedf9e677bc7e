/*
 * Finds character boundaries by walking forward from a known start.
 */
#include "platform/Mbcs.h"

bool IsCp932CharBoundary(const char* text, std::size_t length, std::size_t offset)
{
    std::size_t pos = 0;
    while (pos < offset && pos < length)
        pos += Cp932CharLength(text + pos, length - pos);
    return pos == offset;
}

const char* CharNextA(const char* p)
{
    if (*p == '\0')
        return p;
    // A lead byte before the terminator counts as one byte, so the zero is never skipped.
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
        // No progress means the terminator came before p.
        if (q == prev)
            break;
    }
    return prev;
}
