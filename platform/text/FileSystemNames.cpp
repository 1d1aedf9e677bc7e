// File names between the program's code page 932 paths and the UTF-8 names
// on disk, with "%XX" escapes for bytes that have no form on the other side,
// so that every file on disk can be listed and reopened. The characters are
// converted through the code page's table (Cp932Table.cpp) and UTF-8
// (Utf8.cpp).
#include "platform/text/CodePage.h"

#include "platform/text/Ascii.h"
#include "platform/text/CodePageParts.h"
#include "platform/text/Mbcs.h"

using code_page::AppendUtf8;
using code_page::DecodeUtf8;

namespace {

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
