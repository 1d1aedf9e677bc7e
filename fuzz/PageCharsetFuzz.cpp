// The prescan that finds the set a fetched page or style sheet is in (from
// its byte-order mark, its response headers and its own declarations), and
// the reading of the page as UTF-16 in that set, a piece at a time. A
// page's declaration is the one the HTML standard's prescan finds
// (fuzz/reference/HtmlPrescan.h).
#include "checker/PageEncoding.h"
#include "platform/text/CharsetLabels.h"
#include "reference/HtmlPrescan.h"
#include "reference/WebDecoders.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-16 as browsers decode it: a surrogate without its partner is one
// U+FFFD and the unit after it is read as it stands, and so is an odd byte
// at the end.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    char16_t pending = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        const auto unit
            = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
        if (pending) {
            if (IsLowSurrogate(unit)) {
                text += pending;
                text += unit;
                pending = 0;
                continue;
            }
            text += u'\xFFFD';
            pending = 0;
        }
        if (IsHighSurrogate(unit))
            pending = unit;
        else if (IsLowSurrogate(unit))
            text += u'\xFFFD';
        else
            text += unit;
    }
    if (pending || i < bytes.size())
        text += u'\xFFFD';
    return text;
}

std::string Units(const std::u16string& text)
{
    std::string out;
    char unit[8];
    for (std::size_t i = 0; i < text.size() && i < 64; ++i) {
        std::snprintf(unit, sizeof unit, " %04X", static_cast<unsigned>(text[i]));
        out += unit;
    }
    return out;
}

// The standard's name of the set the program found, GBK and ISO-8859-8-I
// named as the sets they are read as.
std::string NameOf(const NamedCharset* set)
{
    if (!set)
        return std::string();
    return set->kind == CharsetKind::UserDefined ? "x-user-defined" : set->name;
}

void CheckPrescan(const std::string& body)
{
    std::string expected = reference::PrescanEncoding(body);
    if (expected == "GBK")
        expected = "gb18030";
    if (expected == "ISO-8859-8-I")
        expected = "ISO-8859-8";
    const std::string found = NameOf(FindBrowsersDeclaration(body));
    if (found != expected) {
        std::fprintf(stderr, "found: %s\nprescan: %s\n", found.c_str(), expected.c_str());
        fuzz::Fail("a page's declaration is the one a browser's prescan finds", body);
    }
}

void CheckCharset(const fuzz::PageInput& page, PageForm form)
{
    const PageCharset charset = FindPageCharset(page.body, page.headers, form);
    if (charset.byteOrderMark > page.body.size())
        fuzz::Fail("a byte-order mark lies within the page", page.body);

    CPageTextReader reader(page.body, charset);
    // Every name the prescan gives is one of its own table, which the
    // decoder knows.
    if (!charset.charset.empty() && !reader.IsReadable())
        fuzz::Fail("a set the prescan names can be read", charset.charset);

    std::u16string text;
    std::u16string piece;
    while (reader.Next(piece)) {
        // A character's two units always come in one piece, so that a
        // piece converts on its own.
        if (!text.empty() && IsHighSurrogate(text.back()) && IsLowSurrogate(piece.front()))
            fuzz::Fail("a piece never ends between the units of a surrogate pair", page.body);
        text += piece;
        if (text.size() > page.body.size())
            fuzz::Fail("a page reads as no more UTF-16 units than it has bytes", page.body);
    }

    if (charset.kind == ENCODING_UTF16LE || charset.kind == ENCODING_UTF16BE) {
        const std::u16string expected
            = DecodeUtf16(std::string_view(page.body).substr(charset.byteOrderMark),
                charset.kind == ENCODING_UTF16BE);
        if (text != expected) {
            std::fprintf(
                stderr, "read:    %s\nbrowser: %s\n", Units(text).c_str(), Units(expected).c_str());
            fuzz::Fail("UTF-16 reads as browsers read it, aligned after an error", page.body);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    reference::LoadStandard(QUIBEL_FUZZ_REFERENCE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::PageInput page = fuzz::SplitPageInput(data, size);
    CheckPrescan(page.body);
    CheckCharset(page, PageForm::Markup);
    CheckCharset(page, PageForm::StyleSheet);
    return 0;
}
