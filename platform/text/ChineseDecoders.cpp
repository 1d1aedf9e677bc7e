// Big5 and gb18030 (LegacyDecoders.h).
#include "platform/text/LegacyDecoders.h"

#include <algorithm>
#include <iterator>

namespace {

// Written for each byte sequence that maps to no character, and for a sequence cut short at the
// end of the last input.
constexpr char16_t kReplacement = 0xFFFD;

// Indexed by Big5 pointer; the decoder reads an entry of 0 as no character.
constexpr char32_t kBig5[] = {
#include "platform/text/Big5Table.inc"
};

struct Gb18030Range
{
    std::uint32_t pointer;
    char32_t codePoint;
};

#include "platform/text/Gb18030Table.inc"

// Below U+10000 a code point is one unit, otherwise a surrogate pair: for U+20000, 0x20000 -
// 0x10000 = 0x10000 gives 0xD800 + 0x40 = 0xD840, then 0xDC00 + 0 = 0xDC00.
void AppendCodePoint(char32_t character, std::u16string& out)
{
    if (character < 0x10000) {
        out.push_back(static_cast<char16_t>(character));
        return;
    }
    character -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (character >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (character & 0x3FF)));
}

} // namespace

// A pointer past the table's end gives 0, which callers treat the same as an entry of 0: no
// character.
char32_t Big5IndexCodePoint(std::uint32_t pointer)
{
    return pointer < std::size(kBig5) ? kBig5[pointer] : 0;
}

char16_t Gb18030IndexCodePoint(std::uint32_t pointer)
{
    return pointer < std::size(kGb18030) ? kGb18030[pointer] : 0;
}

char32_t Gb18030RangesCodePoint(std::uint32_t pointer)
{
    // Pointers between 39419 and 189000, and those above 1237575, have no character.
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
        return 0;
    // The one pointer the ranges would give another character.
    if (pointer == 7457)
        return 0xE7C7;
    // upper_bound finds the first range that starts above the pointer, so the range before it
    // holds the pointer and the code point is that range's start plus the distance into it; this
    // needs the table sorted by pointer, with a range starting at or below every pointer that gets
    // here.
    const auto after = std::upper_bound(std::begin(kGb18030Ranges), std::end(kGb18030Ranges),
        pointer, [](std::uint32_t p, const Gb18030Range& range) { return p < range.pointer; });
    const Gb18030Range& range = *(after - 1);
    return range.codePoint + (pointer - range.pointer);
}

// A lead byte left at the end of one call stays in m_lead and joins the first byte of the next
// call; only a call with last set turns it into a replacement.
void CBig5Decoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (m_lead != 0) {
            const unsigned lead = m_lead;
            m_lead = 0;
            // Trail bytes 0x40 to 0x7E give 0 to 62 and 0xA1 to 0xFE give 63 to 156, so each lead
            // byte covers 157 pointers.
            const unsigned offset = b < 0x7F ? 0x40 : 0x62;
            if ((b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE)) {
                // For example, lead 0x88 with trail 0x62 gives 7 * 157 + 34 = 1133.
                const std::uint32_t pointer = (lead - 0x81) * 157 + (b - offset);
                // Four pointers are a letter with its mark.
                switch (pointer) {
                case 1133:
                    out += u"\u00CA\u0304";
                    continue;
                case 1135:
                    out += u"\u00CA\u030C";
                    continue;
                case 1164:
                    out += u"\u00EA\u0304";
                    continue;
                case 1166:
                    out += u"\u00EA\u030C";
                    continue;
                default:
                    break;
                }
                if (const char32_t character = Big5IndexCodePoint(pointer)) {
                    AppendCodePoint(character, out);
                    continue;
                }
            }
            // A bad trail byte of 0x80 or above is dropped along with its lead; it is not read
            // again as a new lead.
            out.push_back(kReplacement);
            // An ASCII byte begins the next character.
            if (b < 0x80)
                out.push_back(b);
            continue;
        }
        if (b < 0x80)
            out.push_back(b);
        else if (b >= 0x81 && b <= 0xFE)
            m_lead = b;
        else
            out.push_back(kReplacement);
    }
    if (last && m_lead != 0) {
        m_lead = 0;
        out.push_back(kReplacement);
    }
}

// The state holds up to three bytes: m_first is a lead from 0x81 to 0xFE, m_second a digit from
// 0x30 to 0x39, and m_third another byte from 0x81 to 0xFE. A digit after m_third completes a
// four-byte form.
void CGb18030Decoder::Take(unsigned char b, std::u16string& out)
{
    if (m_third != 0) {
        const unsigned first = m_first;
        const unsigned char second = m_second;
        const unsigned char third = m_third;
        // The state is cleared before the held bytes are fed again, so the recursive calls start
        // empty; the one replacement stands for the first byte alone.
        m_first = m_second = m_third = 0;
        if (b < 0x30 || b > 0x39) {
            // Not a four-byte form: the bytes after its first are read again.
            out.push_back(kReplacement);
            Take(second, out);
            Take(third, out);
            Take(b, out);
            return;
        }
        const std::uint32_t pointer
            = (((first - 0x81) * 10 + (second - 0x30)) * 126 + (third - 0x81)) * 10 + (b - 0x30);
        const char32_t character = Gb18030RangesCodePoint(pointer);
        if (character != 0)
            AppendCodePoint(character, out);
        else
            out.push_back(kReplacement);
        return;
    }
    if (m_second != 0) {
        if (b >= 0x81 && b <= 0xFE) {
            m_third = b;
            return;
        }
        const unsigned char second = m_second;
        // The held digit is fed again as an ASCII byte, after the replacement for the lead.
        m_first = m_second = 0;
        out.push_back(kReplacement);
        Take(second, out);
        Take(b, out);
        return;
    }
    if (m_first != 0) {
        if (b >= 0x30 && b <= 0x39) {
            m_second = b;
            return;
        }
        const unsigned lead = m_first;
        m_first = 0;
        // Trail bytes 0x40 to 0x7E give 0 to 62 and 0x80 to 0xFE give 63 to 189, 190 per lead;
        // 0x7F and 0xFF are not trail bytes.
        const unsigned offset = b < 0x7F ? 0x40 : 0x41;
        if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE)) {
            if (const char16_t character
                = Gb18030IndexCodePoint((lead - 0x81) * 190 + (b - offset))) {
                out.push_back(character);
                return;
            }
        }
        out.push_back(kReplacement);
        if (b < 0x80)
            out.push_back(b);
        return;
    }
    if (b < 0x80)
        out.push_back(b);
    else if (b == 0x80)
        out.push_back(0x20AC);
    else if (b <= 0xFE)
        m_first = b;
    else
        out.push_back(kReplacement);
}

void CGb18030Decoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    for (char c : bytes)
        Take(static_cast<unsigned char>(c), out);
    // Any held bytes left when the last call ends count as one cut-short sequence and give a
    // single replacement.
    if (last && (m_first != 0 || m_second != 0 || m_third != 0)) {
        m_first = m_second = m_third = 0;
        out.push_back(kReplacement);
    }
}
