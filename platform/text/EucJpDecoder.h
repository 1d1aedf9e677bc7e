// EUC-JP as browsers read it, decoded into UTF-16 a piece at a time: JIS X
// 0208 with the rows code page 932 adds to it (the NEC signs of row 13 and
// the NEC-selected IBM kanji of rows 89 to 92), half-width katakana after
// 0x8E and JIS X 0212 after 0x8F. The C library's own EUC-JP reads some
// signs of JIS X 0208 as other characters than browsers do (its 0xA1C1 is
// the wave dash, theirs the full-width tilde) and knows none of the added
// rows.
#pragma once

#include "platform/text/LegacyDecoders.h"

#include <string>
#include <string_view>

// The character of JIS X 0208 at `row` and `cell` (each 1 to 94) as code
// page 932 holds it, with the NEC signs of row 13 and the NEC-selected IBM
// kanji of rows 89 to 92; 0 for none.
char16_t Jis0208ToUnicode(int row, int cell);
// The character of JIS X 0212 at `row` and `cell` (each 1 to 94), as
// browsers read it; and the IBM kanji that pages write in the rows 83 and
// 84 this set leaves empty, which browsers do not read, but which code page
// 932 holds. 0 for none.
char16_t Jis0212ToUnicode(int row, int cell);

class CEucJpDecoder : public CByteDecoder
{
public:
    // Appends the characters of `bytes` to `out`; a character cut off at the
    // end of the piece waits for the next one unless `last` says that no
    // more comes. A sequence that is no character becomes one U+FFFD, and
    // an ASCII byte that ended it early is read again as itself.
    void Decode(std::string_view bytes, bool last, std::u16string& out) override;

private:
    // The byte that began the character being read (0x8E, 0x8F or the
    // first of a pair), or 0.
    unsigned char m_lead = 0;
    // Whether the pair being read came after 0x8F.
    bool m_jis0212 = false;
};
