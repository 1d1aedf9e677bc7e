#include "platform/text/EucJpDecoder.h"

#include "platform/text/CodePage.h"

#include <array>
#include <iconv.h>

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr int kCells = 94;

// The rows the IBM kanji are written in after 0x8F.
constexpr int kFirstIbmRow = 83;
constexpr int kLastIbmRow = 84;

// Reads the characters of the table from the C library, one at a time,
// into `table` where it has none yet.
void ReadRows(
    const char* charset, int firstRow, int lastRow, std::array<char16_t, kCells * kCells>& table)
{
    const iconv_t decoder = iconv_open("UTF-16LE", charset);
    if (decoder == reinterpret_cast<iconv_t>(-1))
        return;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int cell = 1; cell <= kCells; ++cell) {
            char16_t& character = table[static_cast<std::size_t>((row - 1) * kCells + cell - 1)];
            if (character != 0)
                continue;
            char bytes[3] = {'\x8F', static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
            char16_t wide[2] = {};
            char* in = bytes;
            std::size_t inLeft = sizeof bytes;
            char* target = reinterpret_cast<char*>(wide);
            std::size_t targetLeft = sizeof wide;
            const std::size_t result = iconv(decoder, &in, &inLeft, &target, &targetLeft);
            if (result != static_cast<std::size_t>(-1) && inLeft == 0
                && targetLeft == sizeof wide - sizeof(char16_t))
                character = wide[0];
            iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(decoder);
}

// JIS X 0212 as the C library's EUC-JP decodes it, which is the table
// browsers read it by; the IBM rows as its Microsoft EUC-JP decodes them.
// Made once, on first use.
const std::array<char16_t, kCells * kCells>& Jis0212Table()
{
    static const std::array<char16_t, kCells* kCells> table = [] {
        std::array<char16_t, kCells * kCells> made {};
        ReadRows("EUC-JP", 1, kCells, made);
        ReadRows("EUC-JP-MS", kFirstIbmRow, kLastIbmRow, made);
        return made;
    }();
    return table;
}

bool IsPairByte(unsigned char b)
{
    return b >= 0xA1 && b <= 0xFE;
}

} // namespace

// Its Shift_JIS code, read by the code page's table.
char16_t Jis0208ToUnicode(int row, int cell)
{
    if (row < 1 || row > kCells || cell < 1 || cell > kCells)
        return 0;
    const int first = row + 0x20;
    const int second = cell + 0x20;
    unsigned char bytes[2];
    bytes[0] = static_cast<unsigned char>(((first + 1) >> 1) + (first <= 0x5E ? 0x70 : 0xB0));
    if (first & 1)
        bytes[1] = static_cast<unsigned char>(second + (second < 0x60 ? 0x1F : 0x20));
    else
        bytes[1] = static_cast<unsigned char>(second + 0x7E);
    return Cp932ToUnicode(bytes, 2);
}

char16_t Jis0212ToUnicode(int row, int cell)
{
    if (row < 1 || row > kCells || cell < 1 || cell > kCells)
        return 0;
    return Jis0212Table()[static_cast<std::size_t>((row - 1) * kCells + cell - 1)];
}

void CEucJpDecoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (m_lead == 0x8E && b >= 0xA1 && b <= 0xDF) {
            m_lead = 0;
            out.push_back(static_cast<char16_t>(0xFF61 - 0xA1 + b));
            continue;
        }
        if (m_lead == 0x8F && IsPairByte(b)) {
            m_jis0212 = true;
            m_lead = b;
            continue;
        }
        if (m_lead != 0) {
            const unsigned char lead = m_lead;
            const bool jis0212 = m_jis0212;
            m_lead = 0;
            m_jis0212 = false;
            char16_t character = 0;
            if (IsPairByte(lead) && IsPairByte(b))
                character = jis0212 ? Jis0212ToUnicode(lead - 0xA0, b - 0xA0)
                                    : Jis0208ToUnicode(lead - 0xA0, b - 0xA0);
            if (character != 0) {
                out.push_back(character);
                continue;
            }
            out.push_back(kReplacement);
            // The byte that showed the sequence to be none begins the next
            // character when it is ASCII; any other byte belonged to it.
            if (b < 0x80)
                out.push_back(b);
            continue;
        }
        if (b < 0x80)
            out.push_back(b);
        else if (b == 0x8E || b == 0x8F || IsPairByte(b))
            m_lead = b;
        else
            out.push_back(kReplacement);
    }
    if (last && m_lead != 0) {
        m_lead = 0;
        m_jis0212 = false;
        out.push_back(kReplacement);
    }
}
