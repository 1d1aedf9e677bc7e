// The single-byte sets, EUC-KR and UTF-16 (LegacyDecoders.h); Big5 and
// gb18030 are in ChineseDecoders.cpp.
#include "platform/text/LegacyDecoders.h"

#include <iterator>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

constexpr char16_t kEucKr[] = {
#include "platform/text/EucKrTable.inc"
};

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// A pointer past the table's end gives 0, which the callers treat as no character.
char16_t EucKrIndexCodePoint(std::uint32_t pointer)
{
    return pointer < std::size(kEucKr) ? kEucKr[pointer] : 0;
}

// `last` is unused because a single byte never waits for another. m_upperHalf holds the characters
// for bytes 0x80-0xFF, and a 0 entry there means none.
void CSingleByteDecoder::Decode(std::string_view bytes, bool, std::u16string& out)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        const char16_t character = m_upperHalf[b - 0x80];
        out.push_back(character != 0 ? character : kReplacement);
    }
}

void CEucKrDecoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (m_lead != 0) {
            const unsigned lead = m_lead;
            m_lead = 0;
            // Trails 0x41-0xFE give 190 cells per lead. For example, lead 0xB0 with trail 0xA1
            // gives 47 * 190 + 96 = 9026.
            const char16_t character = b >= 0x41 && b <= 0xFE
                ? EucKrIndexCodePoint((lead - 0x81) * 190 + (b - 0x41))
                : 0;
            if (character != 0) {
                out.push_back(character);
                continue;
            }
            // A non-ASCII byte after the lead is swallowed into the same U+FFFD.
            out.push_back(kReplacement);
            // An ASCII byte begins the next character.
            if (b < 0x80)
                out.push_back(b);
            continue;
        }
        // 0x80 and 0xFF can never start a pair, so each becomes U+FFFD on its own.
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

void CUtf8Decoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (m_needed == 0) {
            ++i;
            if (b < 0x80) {
                out.push_back(b);
                continue;
            }
            // 0xC0, 0xC1 and 0xF5-0xFF are never valid lead bytes: the first two would only make
            // overlong forms, and the rest would go past U+10FFFF.
            if (b >= 0xC2 && b <= 0xDF) {
                m_needed = 1;
                m_codePoint = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                // The bounds narrow only the first continuation byte. After 0xE0 it must be at
                // least 0xA0 (no overlong form), after 0xED at most 0x9F (no surrogates), after
                // 0xF0 at least 0x90, and after 0xF4 at most 0x8F.
                m_lower = b == 0xE0 ? 0xA0 : 0x80;
                m_upper = b == 0xED ? 0x9F : 0xBF;
                m_needed = 2;
                m_codePoint = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_lower = b == 0xF0 ? 0x90 : 0x80;
                m_upper = b == 0xF4 ? 0x8F : 0xBF;
                m_needed = 3;
                m_codePoint = b & 0x07;
            } else {
                out.push_back(kReplacement);
            }
            continue;
        }
        // i is not advanced, so the byte is read again as a new start.
        if (b < m_lower || b > m_upper) {
            // The byte that showed the sequence to be none begins the next.
            m_codePoint = 0;
            m_needed = m_seen = 0;
            m_lower = 0x80;
            m_upper = 0xBF;
            out.push_back(kReplacement);
            continue;
        }
        ++i;
        m_lower = 0x80;
        m_upper = 0xBF;
        m_codePoint = m_codePoint << 6 | (b & 0x3F);
        if (++m_seen < m_needed)
            continue;
        if (m_codePoint < 0x10000) {
            out.push_back(static_cast<char16_t>(m_codePoint));
        } else {
            // For example, U+1F600 gives 0xF600 after the subtraction, which splits into D83D and
            // DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((m_codePoint - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((m_codePoint - 0x10000) & 0x3FF)));
        }
        m_codePoint = 0;
        m_needed = m_seen = 0;
    }
    if (last && m_needed != 0) {
        m_codePoint = 0;
        m_needed = m_seen = 0;
        m_lower = 0x80;
        m_upper = 0xBF;
        out.push_back(kReplacement);
    }
}

void CUtf16Decoder::TakeUnit(char16_t unit, std::u16string& out)
{
    // A pending high surrogate is emitted only together with the low surrogate that follows it.
    if (m_highSurrogate != 0) {
        const char16_t high = m_highSurrogate;
        m_highSurrogate = 0;
        if (IsLowSurrogate(unit)) {
            out.push_back(high);
            out.push_back(unit);
            return;
        }
        // The unit after a lone high surrogate is read as it stands.
        out.push_back(kReplacement);
    }
    if (IsHighSurrogate(unit))
        m_highSurrogate = unit;
    else if (IsLowSurrogate(unit))
        out.push_back(kReplacement);
    else
        out.push_back(unit);
}

void CUtf16Decoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!m_haveByte) {
            m_byte = b;
            m_haveByte = true;
            continue;
        }
        m_haveByte = false;
        // Bytes 0x30 0x42 give U+3042 in big-endian order and U+4230 in little-endian order.
        TakeUnit(static_cast<char16_t>(m_bigEndian ? m_byte << 8 | b : b << 8 | m_byte), out);
    }
    // An odd leftover byte and a pending high surrogate together still give only one U+FFFD.
    if (last && (m_haveByte || m_highSurrogate != 0)) {
        m_haveByte = false;
        m_highSurrogate = 0;
        out.push_back(kReplacement);
    }
}
