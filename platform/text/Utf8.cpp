// UTF-8 a character at a time, both ways, with the Windows forms for what is
// no UTF-8 (U+FFFD for bytes, and for a lone surrogate), and the judgement of
// whether bytes are strict UTF-8 (FormOfUtf8). Whole-text conversions are
// CodePage.cpp's; UTF-8 written straight into code page 932 is the
// encoder's (Cp932Encoder.cpp).
#include "platform/text/CodePage.h"

#include "platform/text/CodePageParts.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

} // namespace

namespace code_page {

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

} // namespace code_page

using code_page::EndOfAscii;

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
