// ISO-2022-JP as browsers read it, decoded into UTF-16 a piece at a time:
// ASCII, JIS X 0201 Roman, half-width katakana and JIS X 0208 (as code page
// 932 holds it) after the escapes that name them.
#pragma once

#include "platform/text/LegacyDecoders.h"

#include <string>
#include <string_view>

class CIso2022JpDecoder : public CByteDecoder
{
public:
    // Appends the characters of `bytes` to `out`; an escape or a character
    // cut off at the end of the piece waits for the next one unless `last`
    // says that no more comes. Each of these is one U+FFFD: a byte that the
    // set in use has no character for (any byte above 0x7F, a line break
    // between two-byte characters), a pair that JIS X 0208 leaves empty, an
    // escape that names no set (its bytes are then read again as text), and
    // an escape right after another with nothing between them.
    void Decode(std::string_view bytes, bool last, std::u16string& out) override;

private:
    enum class State
    {
        Ascii,
        Roman,
        Katakana,
        LeadByte,
        TrailByte,
        EscapeStart,
        Escape,
    };

    // Reads one byte; bytes to read again before the rest go to `again`.
    void Step(unsigned char b, std::string& again, std::u16string& out);
    // What the end of the text makes of a state waiting for more.
    void End(std::u16string& out);

    State m_state = State::Ascii;
    // The set in use, which an escape that names none goes back to.
    State m_outputState = State::Ascii;
    unsigned char m_lead = 0;
    // An escape was the last thing read: a second one right after it is
    // an error.
    bool m_afterEscape = false;
};
