// A page converted to the program's Shift_JIS as a browser reads it: in its
// set, past what the set does not define, and with each character Shift_JIS
// lacks written as the reader of its place resolves it.
#include "checker/PageEncoding.h"
#include "checker/PageToShiftJis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf16Le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Converted(std::string page, const char* headers = "")
{
    const PageCharset charset = FindPageCharset(page, headers);
    EXPECT_EQ(ConvertPageToShiftJis(page, charset, false, 1 << 20), PageConversion::Converted);
    return page;
}

TEST(PageConversionTest, APageIsReadInItsSetAsABrowserReadsIt)
{
    const struct
    {
        const char* name;
        std::string page;
        const char* headers;
        std::string saved;
    } cases[] = {
        // One U+FFFD for the lone surrogate, then the page as written.
        {"UTF-16 after a lone surrogate",
            Utf16Le(u"<p>\xD800"
                    u"ABC</p><a href=b.html>b</a>"),
            "", "<p>&#xFFFD;ABC</p><a href=b.html>b</a>"},
        {"windows-1258 ending in a letter", "<p>Viet",
            "Content-Type: text/html; charset=windows-1258", "<p>Viet"},
        {"windows-1252's five undefined bytes", "<p>\x81\x8D\x8F\x90\x9D</p>",
            "Content-Type: text/html; charset=windows-1252",
            "<p>&#x81;&#x8D;&#x8F;&#x90;&#x9D;</p>"},
        // JIS X 0212 after 0x8F: a reference where Shift_JIS lacks the
        // character, the code page's IBM kanji where it has it.
        {"EUC-JP with JIS X 0212",
            "<meta charset=euc-jp><p>caf\x8F\xAB\xB1 \xB9\xE2\x8F\xF4\xFB\xB6\xB6 \xA1\xC1</p>", "",
            "<meta charset=euc-jp><p>caf&#xE9; 高\xFB\xFC橋 ～</p>"},
        // ISO-2022-JP whose escape back to ASCII lost its first byte: what
        // follows is pairs of JIS X 0208 up to the next escape ("(B" one it
        // leaves empty, the markup four kanji), as a browser shows it, and
        // never bytes of no Shift_JIS character.
        {"ISO-2022-JP with a byte above 0x7F", "<p>\x1B$B4A;z\x9B(B<b>x</b>\x1B(B!</p>",
            "Content-Type: text/html; charset=ISO-2022-JP",
            "<p>漢字&#xFFFD;&#xFFFD;\x8E\xE0\x8F\xF6\x8E\xAD\xE1\xBC!</p>"},
        {"ISO-2022-JP with rows code page 932 leaves empty and its katakana",
            "<p>\x1B$Bu!~~\x1B(I1\x1B(Bx</p>", "Content-Type: text/html; charset=ISO-2022-JP",
            "<p>&#xFFFD;&#xFFFD;\xB1x</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Converted(c.page, c.headers), c.saved);
    }
}

// Raw text is no markup: references there are shown as written. A script's
// reader resolves its escapes wherever the script's end is; text shown as
// written gets what comes nearest; the text of an element a browser does
// not show is markup to one that does.
TEST(PageConversionTest, EachCharacterIsWrittenAsTheReaderOfItsPlaceResolvesIt)
{
    const char* utf8 = "<meta charset=utf-8>";
    const struct
    {
        const char* name;
        std::string page;
        std::string saved;
    } cases[] = {
        {"shown as written", u8"<xmp>é😀<b>é</xmp><p>é</p>", "<xmp>e?<b>e</xmp><p>&#xE9;</p>"},
        {"shown to the end", u8"<PLAINTEXT>é</plaintext>é", "<PLAINTEXT>e</plaintext>e"},
        {"no comment in raw text", u8"<noscript><!--</noscript><script>\"é\"</script>",
            "<noscript><!--</noscript><script>\"\\u00E9\"</script>"},
        {"no script in raw text", u8"<iframe><script></iframe><p>é</p>",
            "<iframe><script></iframe><p>&#xE9;</p>"},
        {"raw text that a browser does not show", u8"<noframes>é</noframes>",
            "<noframes>&#xE9;</noframes>"},
        {"a comment ended by --!>", u8"<!-- a --!><script>\"é\"</script>",
            "<!-- a --!><script>\"\\u00E9\"</script>"},
        // The dashes of "<!--" count towards "-->" but not towards "--!>".
        {"a comment opened as <!--!>", u8"<!--!><script>-->é</script>",
            "<!--!><script>-->&#xE9;</script>"},
        {"a comment opened as <!---!>", u8"<!---!><xmp>-->é</xmp>", "<!---!><xmp>-->&#xE9;</xmp>"},
        {"whole comments", u8"<!--><!---><!---->é<!--<!-->é",
            "<!--><!---><!---->&#xE9;<!--<!-->&#xE9;"},
        {"a declaration ended by its first >", u8"<!-><script>\"é\"</script>",
            "<!-><script>\"\\u00E9\"</script>"},
        // A quote after an "=" that begins an attribute opens no value.
        {"an attribute named from its =", u8"<p =\"x><script>\"é\"</script>",
            "<p =\"x><script>\"\\u00E9\"</script>"},
        {"after a value", u8"<p a=\"\"=\"x><script>\"é\"</script>",
            "<p a=\"\"=\"x><script>\"\\u00E9\"</script>"},
        {"a value after a blank", u8"<p a =\"x>\"><script>\"é\"</script>",
            "<p a =\"x>\"><script>\"\\u00E9\"</script>"},
        {"a script's end written in its escaped comment",
            u8"<script><!--<script></script>\"é\"--></script><p>é</p>",
            "<script><!--<script></script>\"\\u00E9\"--></script><p>&#xE9;</p>"},
        {"a script's end after its escaped comment", u8"<script><!--\"é\"</script><p>é</p>",
            "<script><!--\"\\u00E9\"</script><p>&#xE9;</p>"},
        // A name beyond the basic plane escapes its whole character.
        {"names, strings and regular expressions",
            u8"<script>var 𠮷 = \"𠮷\", r = a / b; r = /𠮷/; 𠮷++; // 𠮷\n"
            u8"x = `𠮷`; return /𠮷/</script>",
            "<script>var \\u{20BB7} = \"\\uD842\\uDFB7\", r = a / b; r = /\\uD842\\uDFB7/; "
            "\\u{20BB7}++; // \\uD842\\uDFB7\nx = `\\uD842\\uDFB7`; return /\\uD842\\uDFB7/"
            "</script>"},
        {"data read as JSON", u8"<script type=application/json>{\"a\": \"😀\"}</script>",
            "<script type=application/json>{\"a\": \"\\uD83D\\uDE00\"}</script>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Converted(utf8 + c.page), utf8 + c.saved);
    }
}

} // namespace
