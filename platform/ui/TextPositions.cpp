/*
 * Converts between byte offsets in a code page 932 text and the per-character positions the Qt
 * text widgets count, stepping through the text one unit (a character or a CR LF pair) at a time
 * with UnitLength; each call walks from the start of the text.
 */
#include "platform/ui/TextPositions.h"

#include "platform/text/Mbcs.h"

namespace {

// The bytes of the character or line break at `offset`.
std::size_t UnitLength(std::string_view text, std::size_t offset)
{
    // A CR followed by LF is one position of two bytes; any other byte goes to Cp932CharLength.
    if (text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n')
        return 2;
    return Cp932CharLength(text.data() + offset, text.size() - offset);
}

} // namespace

int Cp932OffsetToTextPosition(std::string_view text, int offset)
{
    if (offset <= 0)
        return 0;
    int position = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at + UnitLength(text, at);
        if (next > static_cast<std::size_t>(offset))
            break;
        at = next;
        ++position;
    }
    return position;
}

int TextPositionToCp932Offset(std::string_view text, int position)
{
    if (position <= 0)
        return 0;
    std::size_t at = 0;
    for (int i = 0; i < position && at < text.size(); ++i)
        at += UnitLength(text, at);
    return static_cast<int>(at);
}
