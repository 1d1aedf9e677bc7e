// Writing code page 932 as Windows writes it: from UTF-16 with the
// conversion's flags (best-fit stand-ins, combining marks, the default
// character, where a character was written as another one), and from UTF-8
// over the UTF-8's own bytes, for a large file read in place. The code page's
// table is Cp932Table.cpp's, reading UTF-8 is Utf8.cpp's; the Windows calls
// and whole texts are CodePage.cpp's.
#include "platform/text/CodePage.h"

#include "platform/text/CodePageParts.h"

#include <QString>

#include <algorithm>

using code_page::AppendUtf16;
using code_page::Cp932Encoding;
using code_page::DecodeUtf8Char;
using code_page::Encoder;
using code_page::EncodeTable;
using code_page::EndOfAscii;

namespace {

// A character that code page 932 has no form of its own for, and the near
// one written for it. Windows' published table for the code page gives the
// Latin-1 letters without their marks and a few signs; JIS gives the wave
// dash, the double vertical line, the minus sign, the em dash and three
// Latin-1 signs the code page's own characters, which is how Linux and Mac
// input methods type them where Windows types the code page's ones: those
// are the same character, the others a stand-in.
struct BestFit
{
    char16_t unit;
    std::uint16_t code;
    bool sameCharacter;
};

constexpr BestFit kBestFit[] = {
    {0x00A1, 0x0021, false},
    {0x00A2, 0x8191, true},
    {0x00A3, 0x8192, true},
    {0x00A5, 0x005C, false},
    {0x00A6, 0x007C, false},
    {0x00A9, 0x0063, false},
    {0x00AA, 0x0061, false},
    {0x00AB, 0x81E1, false},
    {0x00AC, 0x81CA, true},
    {0x00AD, 0x002D, false},
    {0x00AE, 0x0052, false},
    {0x00AF, 0x8150, false},
    {0x00B2, 0x0032, false},
    {0x00B3, 0x0033, false},
    {0x00B5, 0x83CA, false},
    {0x00B7, 0x8145, false},
    {0x00B8, 0x8143, false},
    {0x00B9, 0x0031, false},
    {0x00BA, 0x006F, false},
    {0x00BB, 0x81E2, false},
    {0x00C0, 0x0041, false},
    {0x00C1, 0x0041, false},
    {0x00C2, 0x0041, false},
    {0x00C3, 0x0041, false},
    {0x00C4, 0x0041, false},
    {0x00C5, 0x0041, false},
    {0x00C6, 0x0041, false},
    {0x00C7, 0x0043, false},
    {0x00C8, 0x0045, false},
    {0x00C9, 0x0045, false},
    {0x00CA, 0x0045, false},
    {0x00CB, 0x0045, false},
    {0x00CC, 0x0049, false},
    {0x00CD, 0x0049, false},
    {0x00CE, 0x0049, false},
    {0x00CF, 0x0049, false},
    {0x00D0, 0x0044, false},
    {0x00D1, 0x004E, false},
    {0x00D2, 0x004F, false},
    {0x00D3, 0x004F, false},
    {0x00D4, 0x004F, false},
    {0x00D5, 0x004F, false},
    {0x00D6, 0x004F, false},
    {0x00D8, 0x004F, false},
    {0x00D9, 0x0055, false},
    {0x00DA, 0x0055, false},
    {0x00DB, 0x0055, false},
    {0x00DC, 0x0055, false},
    {0x00DD, 0x0059, false},
    {0x00DE, 0x0054, false},
    {0x00DF, 0x0073, false},
    {0x00E0, 0x0061, false},
    {0x00E1, 0x0061, false},
    {0x00E2, 0x0061, false},
    {0x00E3, 0x0061, false},
    {0x00E4, 0x0061, false},
    {0x00E5, 0x0061, false},
    {0x00E6, 0x0061, false},
    {0x00E7, 0x0063, false},
    {0x00E8, 0x0065, false},
    {0x00E9, 0x0065, false},
    {0x00EA, 0x0065, false},
    {0x00EB, 0x0065, false},
    {0x00EC, 0x0069, false},
    {0x00ED, 0x0069, false},
    {0x00EE, 0x0069, false},
    {0x00EF, 0x0069, false},
    {0x00F0, 0x0064, false},
    {0x00F1, 0x006E, false},
    {0x00F2, 0x006F, false},
    {0x00F3, 0x006F, false},
    {0x00F4, 0x006F, false},
    {0x00F5, 0x006F, false},
    {0x00F6, 0x006F, false},
    {0x00F8, 0x006F, false},
    {0x00F9, 0x0075, false},
    {0x00FA, 0x0075, false},
    {0x00FB, 0x0075, false},
    {0x00FC, 0x0075, false},
    {0x00FD, 0x0079, false},
    {0x00FE, 0x0074, false},
    {0x00FF, 0x0079, false},
    {0x2014, 0x815C, true},
    {0x2016, 0x8161, true},
    {0x2212, 0x817C, true},
    {0x301C, 0x8160, true},
    {0x3094, 0x8394, false},
};

const BestFit* FindBestFit(char16_t unit)
{
    const BestFit* end = std::end(kBestFit);
    const BestFit* found = std::lower_bound(std::begin(kBestFit), end, unit,
        [](const BestFit& entry, char16_t value) { return entry.unit < value; });
    return found != end && found->unit == unit ? found : nullptr;
}

// Asked once for every character of a converted text, so Qt's answer for
// each code unit is kept in a bit table made on first use.
struct MarkTable
{
    MarkTable()
    {
        for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            if (QChar(static_cast<char16_t>(unit)).category() == QChar::Mark_NonSpacing)
                bits[unit >> 6] |= std::uint64_t(1) << (unit & 63);
        }
    }
    bool Has(char16_t u) const { return (bits[u >> 6] >> (u & 63)) & 1; }

    std::array<std::uint64_t, 0x10000 / 64> bits {};
};

const MarkTable& Marks()
{
    static const MarkTable table;
    return table;
}

bool IsCombiningMark(char16_t u)
{
    return Marks().Has(u);
}

// The precomposed form of base + mark, or 0 when Unicode has none.
char16_t Compose(char16_t base, char16_t mark)
{
    const QChar pair[2] = {QChar(base), QChar(mark)};
    QString composed = QString(pair, 2).normalized(QString::NormalizationForm_C);
    return composed.size() == 1 ? composed.at(0).unicode() : 0;
}

// Bytes written into memory the caller sized; for a conversion that
// writes over its own input, which it never overtakes.
struct BufferWriter
{
    char* next;
    char* const first;

    void push_back(char byte) { *next++ = byte; }
    void append(std::string_view bytes)
    {
        std::memmove(next, bytes.data(), bytes.size());
        next += bytes.size();
    }
    std::size_t size() const { return static_cast<std::size_t>(next - first); }
};

// Encodes UTF-16 as code page 932 with the Windows flags, appending to
// `out` (a std::string or a BufferWriter): never more bytes than two per
// code unit of the input, so that a caller can write over text it read.
template <typename Out>
void AppendCp932(const char16_t* p, std::size_t n, Cp932Encoding& encoding, Out& out)
{
    const EncodeTable& table = Encoder();
    const DWORD flags = encoding.flags;
    auto changed = [&] {
        if (encoding.changedAt)
            encoding.changedAt->push_back(out.size());
    };
    auto useDefault = [&] {
        changed();
        encoding.usedDefault = true;
        out.append(encoding.defaultChar);
    };
    auto writeCode = [&](std::uint16_t code) {
        if (code > 0xFF)
            out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    };
    // The code the character is written with: its own, or (unless the
    // caller refuses them) the best-fit one; 0 for none.
    auto codeOf = [&](char16_t u, bool& same) -> std::uint16_t {
        same = true;
        if (std::uint16_t code = table.code[u]; code != 0 || u == 0)
            return code;
        if (flags & WC_NO_BEST_FIT_CHARS)
            return 0;
        const BestFit* fit = FindBestFit(u);
        if (!fit)
            return 0;
        same = fit->sameCharacter;
        return fit->code;
    };
    auto emit = [&](char16_t u) {
        bool same = true;
        const std::uint16_t code = codeOf(u, same);
        if (code == 0 && u != 0) {
            useDefault();
            return;
        }
        if (!same)
            changed();
        writeCode(code);
    };
    for (std::size_t i = 0; i < n; ++i) {
        char16_t u = p[i];
        // Combining marks lie above U+0300: nothing composes with a letter
        // that has none after it.
        if (u < 0x80 && (i + 1 == n || p[i + 1] < 0x300 || !(flags & WC_COMPOSITECHECK))) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            // One character outside the basic plane: one default character.
            ++i;
            useDefault();
            continue;
        }
        if ((flags & WC_COMPOSITECHECK) && i + 1 < n && IsCombiningMark(p[i + 1])) {
            char16_t composed = Compose(u, p[i + 1]);
            bool same = true;
            const std::uint16_t code = composed != 0 ? codeOf(composed, same) : 0;
            if (code != 0) {
                if (!same)
                    changed();
                writeCode(code);
                ++i;
                continue;
            }
            if (flags & WC_DISCARDNS) {
                emit(u);
                ++i;
                continue;
            }
            if (flags & WC_DEFAULTCHAR) {
                useDefault();
                ++i;
                continue;
            }
        }
        emit(u);
    }
}

} // namespace

std::string code_page::EncodeCp932(const char16_t* p, std::size_t n, Cp932Encoding& encoding)
{
    std::string out;
    out.reserve(n * 2);
    AppendCp932(p, n, encoding, out);
    return out;
}

bool IsNonSpacingMark(char16_t unit)
{
    return IsCombiningMark(unit);
}

namespace {

// The in-place conversion. With `strict`, it stops before the first bytes
// that are no strict UTF-8 and answers false, having written the
// conversion of the bytes before them; `written` is the conversion's length.
bool ConvertUtf8InPlace(char* text, std::size_t length, DWORD flags, char defaultChar,
    std::vector<std::size_t>* changedAt, bool strict, std::size_t& written)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const char defaultText[1] = {defaultChar};
    Cp932Encoding encoding;
    encoding.flags = flags;
    encoding.defaultChar = std::string_view(defaultText, 1);
    encoding.changedAt = changedAt;
    const EncodeTable& table = Encoder();
    const MarkTable& marks = Marks();
    const bool composite = (flags & WC_COMPOSITECHECK) != 0;
    // The character at `at`; U+FFFD for bytes that are no UTF-8. Characters
    // of two and three bytes, which nearly every file holds, are read here.
    const auto decode = [&](std::size_t at, std::size_t& size, bool& invalid) -> char32_t {
        const unsigned char lead = bytes[at];
        if (lead >= 0xE0 && lead <= 0xEF && at + 2 < length && (bytes[at + 1] & 0xC0) == 0x80
            && (bytes[at + 2] & 0xC0) == 0x80) {
            const char32_t cp = (char32_t(lead & 0x0F) << 12)
                | (char32_t(bytes[at + 1] & 0x3F) << 6) | char32_t(bytes[at + 2] & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                size = 3;
                return cp;
            }
        } else if (lead >= 0xC2 && lead <= 0xDF && at + 1 < length
            && (bytes[at + 1] & 0xC0) == 0x80) {
            size = 2;
            return (char32_t(lead & 0x1F) << 6) | char32_t(bytes[at + 1] & 0x3F);
        }
        return DecodeUtf8Char(bytes, length, at, size, invalid);
    };
    // The character outside ASCII at `at`, 0 for ASCII or the end.
    const auto wideAt = [&](std::size_t at, std::size_t& size, bool& invalid) -> char32_t {
        return at < length && bytes[at] >= 0x80 ? decode(at, size, invalid) : 0;
    };
    // Combining marks lie at U+0300 and above.
    const auto isMark = [&](char32_t cp) {
        return composite && cp >= 0x300 && cp <= 0xFFFF && marks.Has(static_cast<char16_t>(cp));
    };
    BufferWriter out {text, text};
    std::u16string piece;
    std::size_t read = 0;
    while (read < length) {
        // ASCII is itself, but for a letter that a combining mark follows.
        // Sixteen or eight bytes at a time: most of a file is ASCII.
        const std::size_t ascii = EndOfAscii(bytes, read, length);
        if (ascii > read) {
            std::size_t size = 0;
            bool invalid = false;
            const std::size_t copied = isMark(wideAt(ascii, size, invalid)) ? ascii - 1 : ascii;
            out.append(std::string_view(text + read, copied - read));
            read = copied;
            if (read == length)
                break;
        }
        // Then the characters up to the next ASCII byte, each with the one
        // after it in view: a character that has a form of its own and no
        // mark after it is written at once, as the conversion of a whole
        // text writes it; any other is converted with its marks. Neither
        // takes more bytes than the UTF-8 did, so the output never
        // overtakes what is still to be read.
        std::size_t size = 0;
        bool invalid = false;
        char32_t cp = decode(read, size, invalid);
        if (invalid && strict) {
            written = out.size();
            return false;
        }
        for (;;) {
            std::size_t next = read + size;
            std::size_t nextSize = 0;
            bool nextInvalid = false;
            char32_t nextCp = wideAt(next, nextSize, nextInvalid);
            const std::uint16_t code = cp >= 0x80 && cp <= 0xFFFF ? table.code[cp] : 0;
            if (code != 0 && !isMark(nextCp)) {
                if (code > 0xFF)
                    out.push_back(static_cast<char>(code >> 8));
                out.push_back(static_cast<char>(code & 0xFF));
            } else {
                piece.clear();
                AppendUtf16(piece, cp);
                while (isMark(nextCp)) {
                    AppendUtf16(piece, nextCp);
                    next += nextSize;
                    nextCp = wideAt(next, nextSize, nextInvalid);
                }
                AppendCp932(piece.data(), piece.size(), encoding, out);
            }
            read = next;
            if (nextCp == 0)
                break;
            if (nextInvalid && strict) {
                written = out.size();
                return false;
            }
            cp = nextCp;
            size = nextSize;
        }
    }
    written = out.size();
    return true;
}

} // namespace

std::size_t Utf8ToCp932InPlace(char* text, std::size_t length, DWORD flags, char defaultChar,
    std::vector<std::size_t>* changedAt)
{
    std::size_t written = 0;
    ConvertUtf8InPlace(text, length, flags, defaultChar, changedAt, false, written);
    return written;
}

bool StrictUtf8ToCp932InPlace(char* text, std::size_t length, DWORD flags, char defaultChar,
    std::vector<std::size_t>* changedAt, std::size_t& written)
{
    return ConvertUtf8InPlace(text, length, flags, defaultChar, changedAt, true, written);
}
