#include "platform/text/CodePage.h"

#include "platform/errors/WinError.h"
#include "platform/text/Ascii.h"
#include "platform/text/CharsetDecoder.h"
#include "platform/text/Mbcs.h"

#include <QString>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kTrailCount = 188;

const char16_t kDoubleByteTable[60][kTrailCount] = {
#include "platform/text/Cp932Table.inc"
};

constexpr char16_t kUndefinedCp932 = 0x30FB; // Windows' default character of 932
constexpr char16_t kReplacement = 0xFFFD;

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

struct EncodeTable
{
    std::array<std::uint16_t, 0x10000> code {}; // 0: none; < 0x100 single byte

    EncodeTable()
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
                unsigned char trail
                    = static_cast<unsigned char>(ti < 63 ? 0x40 + ti : 0x80 + ti - 63);
                rank[u] = r;
                code[u] = static_cast<std::uint16_t>((lead << 8) | trail);
            }
        }
    }
};

const EncodeTable& Encoder()
{
    static const EncodeTable table;
    return table;
}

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

UINT NormaliseCodePage(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_SHIFTJIS:
        return CP_SHIFTJIS;
    case CP_UTF8:
        return CP_UTF8;
    default:
        return 0;
    }
}

// Decodes code page 932 into `out`, which has room for `n` units (a character
// is never longer in UTF-16 than in code page 932); the number of units
// written. `invalid` is set when a byte sequence has no Unicode form.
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

// The character at p[i] of UTF-8 text and the bytes it takes; an invalid
// sequence is U+FFFD and takes the bytes Windows skips for it.
char32_t DecodeUtf8Char(
    const unsigned char* p, std::size_t n, std::size_t i, std::size_t& length, bool& invalid)
{
    unsigned char b = p[i];
    if (b < 0x80) {
        length = 1;
        return b;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        cp = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        invalid = true;
        length = 1;
        return kReplacement;
    }
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra); ++j) {
        if (i + j >= n || (p[i + j] & 0xC0) != 0x80)
            break;
        cp = (cp << 6) | (p[i + j] & 0x3F);
    }
    if (j <= static_cast<std::size_t>(extra) || cp < min || cp > 0x10FFFF
        || (cp >= 0xD800 && cp <= 0xDFFF)) {
        invalid = true;
        length = j <= static_cast<std::size_t>(extra) ? j : static_cast<std::size_t>(extra) + 1;
        return kReplacement;
    }
    length = static_cast<std::size_t>(extra) + 1;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Decodes UTF-8 into UTF-16; invalid sequences become U+FFFD.
std::u16string DecodeUtf8(const unsigned char* p, std::size_t n, bool& invalid)
{
    std::u16string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        std::size_t length = 0;
        AppendUtf16(out, DecodeUtf8Char(p, n, i, length, invalid));
        i += length;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(const char16_t* p, std::size_t n, bool& invalid)
{
    std::string out;
    out.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t u = p[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            invalid = true;
            u = kReplacement;
        }
        AppendUtf8(out, u);
    }
    return out;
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

// What a conversion to code page 932 asks for and what became of it.
struct Cp932Encoding
{
    DWORD flags = 0;
    std::string_view defaultChar = "?";
    bool usedDefault = false;
    // Offsets in the result of the characters written as another one.
    std::vector<std::size_t>* changedAt = nullptr;
};

// Encodes UTF-16 as code page 932 with the Windows flags, appending to
// `out` (a std::string or a BufferWriter): never more bytes than two per
// code unit of the input, so that a caller can write over text it read.
template <typename Out>
void EncodeCp932(const char16_t* p, std::size_t n, Cp932Encoding& encoding, Out& out)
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

std::string EncodeCp932(const char16_t* p, std::size_t n, Cp932Encoding& encoding)
{
    std::string out;
    out.reserve(n * 2);
    EncodeCp932(p, n, encoding, out);
    return out;
}

// The default character of a conversion to code page 932: its first
// character, or '?' when none is given.
std::string_view DefaultCharacter(const char* defaultChar)
{
    if (!defaultChar || !*defaultChar)
        return "?";
    return std::string_view(defaultChar, Cp932CharLength(defaultChar, std::strlen(defaultChar)));
}

int CopyOut(const void* data, std::size_t count, std::size_t unit, void* target, int targetLength)
{
    if (count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (targetLength == 0)
        return static_cast<int>(count);
    if (static_cast<std::size_t>(targetLength) < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (count > 0)
        std::memcpy(target, data, count * unit);
    return static_cast<int>(count);
}

// A "%XX" at p that the file-name conversion decodes: "%25" and any byte
// 0x80-0xFF, the only bytes the program side ever writes escaped.
int EscapedByteAt(std::string_view text, std::size_t i)
{
    if (i + 2 >= text.size() || text[i] != '%' || HexValue(text[i + 1]) < 0
        || HexValue(text[i + 2]) < 0)
        return -1;
    int value = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
    return (value == 0x25 || value >= 0x80) ? value : -1;
}

} // namespace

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

bool IsNonSpacingMark(char16_t unit)
{
    return IsCombiningMark(unit);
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

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength,
    char16_t* target, int targetLength)
{
    UINT cp = NormaliseCodePage(codePage);
    if (!source || sourceLength == 0 || sourceLength < -1 || targetLength < 0
        || (targetLength > 0 && !target) || cp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cp == CP_UTF8) {
        if (flags & ~MB_ERR_INVALID_CHARS) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    } else if ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::size_t n
        = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    bool invalid = false;
    std::u16string wide
        = cp == CP_UTF8 ? DecodeUtf8(bytes, n, invalid) : DecodeCp932(bytes, n, invalid);
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyOut(wide.data(), wide.size(), sizeof(char16_t), target, targetLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source, int sourceLength,
    char* target, int targetLength, const char* defaultChar, BOOL* usedDefaultChar)
{
    UINT cp = NormaliseCodePage(codePage);
    if (!source || sourceLength == 0 || sourceLength < -1 || targetLength < 0
        || (targetLength > 0 && !target) || cp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = 0;
    if (sourceLength == -1) {
        while (source[n] != 0)
            ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(sourceLength);
    }
    std::string narrow;
    if (cp == CP_UTF8) {
        if (defaultChar || usedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & ~WC_ERR_INVALID_CHARS) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        bool invalid = false;
        narrow = EncodeUtf8(source, n, invalid);
        if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        const DWORD composite = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR;
        if ((flags & composite) && !(flags & WC_COMPOSITECHECK)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        Cp932Encoding encoding;
        encoding.flags = flags;
        encoding.defaultChar = DefaultCharacter(defaultChar);
        narrow = EncodeCp932(source, n, encoding);
        if (usedDefaultChar)
            *usedDefaultChar = encoding.usedDefault ? TRUE : FALSE;
    }
    return CopyOut(narrow.data(), narrow.size(), 1, target, targetLength);
}

std::u16string Cp932ToUtf16(std::string_view text)
{
    bool invalid = false;
    return DecodeCp932(reinterpret_cast<const unsigned char*>(text.data()), text.size(), invalid);
}

std::size_t Cp932ToUtf16(std::string_view text, char16_t* out)
{
    bool invalid = false;
    return DecodeCp932Into(
        reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, invalid);
}

std::string Utf16ToCp932(std::u16string_view text)
{
    Cp932Encoding encoding;
    return EncodeCp932(text.data(), text.size(), encoding);
}

std::string Utf16ToCp932(std::u16string_view text, DWORD flags, const char* defaultChar,
    std::vector<std::size_t>* changedAt)
{
    Cp932Encoding encoding;
    encoding.flags = flags;
    encoding.defaultChar = DefaultCharacter(defaultChar);
    encoding.changedAt = changedAt;
    return EncodeCp932(text.data(), text.size(), encoding);
}

namespace {

// The end of the run of ASCII bytes from `at` on, sixteen or eight bytes at
// a time: most text is ASCII.
std::size_t EndOfAscii(const unsigned char* bytes, std::size_t at, std::size_t length)
{
#if defined(__SSE2__)
    while (at + 16 <= length
        && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at))) == 0)
        at += 16;
#endif
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (at < length && bytes[at] < 0x80)
        ++at;
    return at;
}

} // namespace

Utf8Form FormOfUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    bool wide = false;
    std::size_t i = 0;
    while (i < n) {
        i = EndOfAscii(p, i, n);
        // Then the characters up to the next ASCII byte.
        while (i < n && p[i] >= 0x80) {
            const unsigned char b = p[i];
            // Three bytes with no limit of their own on the second: most
            // of the characters of Japanese text.
            if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < n && (p[i + 1] & 0xC0) == 0x80
                && (p[i + 2] & 0xC0) == 0x80) {
                wide = true;
                i += 3;
                continue;
            }
            std::size_t extra;
            unsigned char low = 0x80;
            unsigned char high = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                extra = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                extra = 2;
                low = b == 0xE0 ? 0xA0 : 0x80;
                high = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                extra = 3;
                low = b == 0xF0 ? 0x90 : 0x80;
                high = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                return Utf8Form::No;
            }
            if (i + extra >= n)
                return Utf8Form::No;
            if (p[i + 1] < low || p[i + 1] > high)
                return Utf8Form::No;
            for (std::size_t k = 2; k <= extra; ++k) {
                if ((p[i + k] & 0xC0) != 0x80)
                    return Utf8Form::No;
            }
            wide = wide || extra >= 2;
            i += extra + 1;
        }
    }
    return wide ? Utf8Form::WithWideCharacters : Utf8Form::Yes;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    bool invalid = false;
    return DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), invalid);
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    bool invalid = false;
    return EncodeUtf8(text.data(), text.size(), invalid);
}

std::string Cp932ToUtf8(std::string_view text)
{
    return Utf16ToUtf8(Cp932ToUtf16(text));
}

std::string Utf8ToCp932(std::string_view text)
{
    return Utf16ToCp932(Utf8ToUtf16(text));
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
                EncodeCp932(piece.data(), piece.size(), encoding, out);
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

bool DecodeCharset(std::string_view charset, std::string_view bytes, std::u16string& out)
{
    out.clear();
    CCharsetDecoder decoder(charset);
    if (!decoder.IsOpen())
        return false;
    out.reserve(bytes.size());
    decoder.Decode(bytes, true, out);
    return true;
}

std::string ToFileSystemPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size() * 3 / 2);
    for (std::size_t i = 0; i < path.size();) {
        int escaped = EscapedByteAt(path, i);
        if (escaped >= 0) {
            out.push_back(static_cast<char>(escaped));
            i += 3;
            continue;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(path.data() + i);
        std::size_t len = Cp932CharLength(path.data() + i, path.size() - i);
        char16_t u = Cp932ToUnicode(p, len);
        if (u == 0 && p[0] != 0) {
            // No Unicode form: the bytes go to disk as they are, which the
            // reverse conversion reads back as "%XX" escapes.
            out.append(path.data() + i, len);
        } else {
            AppendUtf8(out, u);
        }
        i += len;
    }
    return out;
}

CString FromFileSystemPath(std::string_view name)
{
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t n = name.size();
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        if (p[i] == '%') {
            out += EscapedByteAt(name, i) >= 0 ? "%25" : "%";
            ++i;
            continue;
        }
        // Length of one well-formed UTF-8 sequence at i, 0 when malformed.
        std::size_t len = 0;
        char32_t cp = 0;
        if (p[i] < 0x80) {
            len = 1;
            cp = p[i];
        } else {
            bool invalid = false;
            std::size_t want = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
            if (i + want <= n) {
                std::u16string wide = DecodeUtf8(p + i, want, invalid);
                if (!invalid && wide.size() == 1) {
                    len = want;
                    cp = wide[0];
                }
            }
        }
        unsigned char bytes[2];
        int encoded = len > 0 ? Cp932FromUnicode(static_cast<char16_t>(cp), bytes) : 0;
        if (encoded > 0) {
            out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(encoded));
            i += len;
            continue;
        }
        std::size_t count = len > 0 ? len : 1;
        for (std::size_t k = 0; k < count; ++k)
            AppendHexEscape(out, p[i + k]);
        i += count;
    }
    return CString(std::move(out));
}
