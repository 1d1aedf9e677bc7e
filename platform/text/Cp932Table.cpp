// The code page's own table both ways: code page 932 bytes to UTF-16 (the
// table of Cp932Table.inc), the code Windows writes for each UTF-16 code unit,
// and single characters either way. What stands in for a character the code
// page lacks, and the flags of a conversion, are the encoder's
// (Cp932Encoder.cpp); whole texts and the Windows calls are CodePage.cpp's.
#include "platform/text/CodePage.h"

#include "platform/text/CodePageParts.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kTrailCount = 188;

const char16_t kDoubleByteTable[60][kTrailCount] = {
#include "platform/text/Cp932Table.inc"
};

constexpr char16_t kUndefinedCp932 = 0x30FB; // Windows' default character of 932

int LeadIndex(unsigned char lead)
{
    if (lead >= 0x81 && lead <= 0x9F)
        return lead - 0x81;
    if (lead >= 0xE0 && lead <= 0xFC)
        return lead - 0xE0 + 31;
    return -1;
}

int TrailIndex(unsigned char trail)
{
    if (trail >= 0x40 && trail <= 0x7E)
        return trail - 0x40;
    if (trail >= 0x80 && trail <= 0xFC)
        return trail - 0x80 + 63;
    return -1;
}

char16_t SingleByteToUnicode(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b == 0x80)
        return 0x0080;
    if (b == 0xA0)
        return 0xF8F0;
    if (b >= 0xA1 && b <= 0xDF)
        return static_cast<char16_t>(0xFF61 + (b - 0xA1));
    if (b >= 0xFD)
        return static_cast<char16_t>(0xF8F1 + (b - 0xFD));
    return 0;
}

// Windows' choice among byte sequences that decode to the same character:
// JIS X 0208 first, then the NEC row 13, then the IBM extensions, then the
// NEC-selected IBM extensions.
int EncodingRank(unsigned char lead)
{
    if (lead == 0x87)
        return 1;
    if (lead >= 0xFA && lead <= 0xFC)
        return 2;
    if (lead == 0xED || lead == 0xEE)
        return 3;
    return 0;
}

} // namespace

namespace code_page {

EncodeTable::EncodeTable()
{
    std::vector<int> rank(0x10000, 99);
    for (int b = 1; b < 0x100; ++b) {
        char16_t u = SingleByteToUnicode(static_cast<unsigned char>(b));
        if (u != 0) {
            code[u] = static_cast<std::uint16_t>(b);
            rank[u] = -1;
        }
    }
    for (int li = 0; li < 60; ++li) {
        unsigned char lead = static_cast<unsigned char>(li < 31 ? 0x81 + li : 0xE0 + li - 31);
        for (int ti = 0; ti < kTrailCount; ++ti) {
            char16_t u = kDoubleByteTable[li][ti];
            int r = EncodingRank(lead);
            if (u == 0 || r >= rank[u])
                continue;
            unsigned char trail = static_cast<unsigned char>(ti < 63 ? 0x40 + ti : 0x80 + ti - 63);
            rank[u] = r;
            code[u] = static_cast<std::uint16_t>((lead << 8) | trail);
        }
    }
}

const EncodeTable& Encoder()
{
    static const EncodeTable table;
    return table;
}

std::size_t DecodeCp932Into(const unsigned char* p, std::size_t n, char16_t* out, bool& invalid)
{
    char16_t* const first = out;
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        int li = LeadIndex(b);
        if (li < 0) {
            *out++ = SingleByteToUnicode(b);
            ++i;
            continue;
        }
        int ti = i + 1 < n ? TrailIndex(p[i + 1]) : -1;
        if (ti < 0) {
            // A lead byte without a trail byte: the lead alone is undefined and
            // the next byte is read again as a character of its own.
            invalid = true;
            *out++ = kUndefinedCp932;
            ++i;
            continue;
        }
        char16_t u = kDoubleByteTable[li][ti];
        if (u == 0) {
            invalid = true;
            u = kUndefinedCp932;
        }
        *out++ = u;
        i += 2;
    }
    return static_cast<std::size_t>(out - first);
}

std::u16string DecodeCp932(const unsigned char* p, std::size_t n, bool& invalid)
{
    std::u16string out(n, u'\0');
    out.resize(DecodeCp932Into(p, n, out.data(), invalid));
    return out;
}

} // namespace code_page

using code_page::Encoder;

int Cp932FromUnicode(char16_t unit, unsigned char out[2])
{
    if (unit == 0) {
        out[0] = 0;
        return 1;
    }
    std::uint16_t code = Encoder().code[unit];
    if (code == 0)
        return 0;
    if (code > 0xFF) {
        out[0] = static_cast<unsigned char>(code >> 8);
        out[1] = static_cast<unsigned char>(code & 0xFF);
        return 2;
    }
    out[0] = static_cast<unsigned char>(code);
    return 1;
}

char16_t Cp932ToUnicode(const unsigned char* bytes, std::size_t length)
{
    if (length == 0)
        return 0;
    int li = LeadIndex(bytes[0]);
    if (li < 0)
        return length == 1 ? SingleByteToUnicode(bytes[0]) : 0;
    if (length != 2)
        return 0;
    int ti = TrailIndex(bytes[1]);
    return ti < 0 ? 0 : kDoubleByteTable[li][ti];
}
