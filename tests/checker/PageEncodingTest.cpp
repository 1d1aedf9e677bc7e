// The encoding a page is read in, found as a browser finds it: byte-order
// mark, then the response's Content-Type, then the page's own declaration
// (names read as browsers read them), then its bytes.
#include "checker/PageEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes of a literal, zero bytes included.
template <std::size_t N> std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

TEST(PageEncodingTest, TheEncodingIsFoundAsABrowserFindsIt)
{
    const std::string meta1252 = "<meta charset=\"windows-1252\">";
    const struct
    {
        const char* name;
        std::string page;
        const char* headers;
        int kind;
        const char* charset;
        std::size_t byteOrderMark;
        PageForm form = PageForm::Markup;
    } cases[] = {
        // Names browsers read as another set.
        {"ISO-8859-1 is windows-1252", "<meta charset=\"ISO-8859-1\">Cr\xE8me", "",
            ENCODING_UNKNOWN, "windows-1252", 0},
        {"latin1 in the long form",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=latin1\">", "",
            ENCODING_UNKNOWN, "windows-1252", 0},
        {"GB2312 is GBK", "<meta charset=gb2312>", "", ENCODING_UNKNOWN, "gb18030", 0},
        {"EUC-KR", "<meta charset='euc-kr'>\xC7\xD1", "", ENCODING_UNKNOWN, "EUC-KR", 0},
        {"Big5", "<meta charset=big5>", "", ENCODING_UNKNOWN, "Big5", 0},
        {"KOI8-R", "<meta charset=koi8-r>", "", ENCODING_UNKNOWN, "KOI8-R", 0},
        {"ISO-8859-9 is windows-1254", "<meta charset=iso-8859-9>", "", ENCODING_UNKNOWN,
            "windows-1254", 0},
        {"a page naming UTF-16 is UTF-8", "<meta charset=utf-16>caf\xC3\xA9", "", ENCODING_UTF8, "",
            0},
        {"x-user-defined on a page", "<meta charset=x-user-defined>", "", ENCODING_UNKNOWN,
            "windows-1252", 0},
        {"the Japanese sets", "<meta charset=\"x-sjis\">", "", ENCODING_SHIFTJIS, "", 0},
        {"@charset of a style sheet", "@charset \"EUC-JP\";", "", ENCODING_EUCJP, "", 0,
            PageForm::StyleSheet},
        // Only where a browser looks: a meta element, not another element's
        // "charset" nor a comment nor text; in a style sheet, its first rule.
        {"a script's charset before the meta",
            "<script charset=\"utf-8\" src=\"a.js\"></script><meta charset=\"euc-kr\">\xC7\xD1", "",
            ENCODING_UNKNOWN, "EUC-KR", 0},
        {"a link's charset before the meta",
            "<LINK REL=stylesheet CHARSET=koi8-r HREF=a.css><meta charset=euc-kr>", "",
            ENCODING_UNKNOWN, "EUC-KR", 0},
        {"a meta in a comment", "<!-- <meta charset=koi8-r> --><meta charset=euc-kr>", "",
            ENCODING_UNKNOWN, "EUC-KR", 0},
        // A comment's end may share its start's dashes, as in browsers.
        {"an empty comment", "<!--><meta charset=euc-kr>", "", ENCODING_UNKNOWN, "EUC-KR", 0},
        {"an empty comment with a dash", "<!---><meta charset=euc-kr>", "", ENCODING_UNKNOWN,
            "EUC-KR", 0},
        {"a charset in text", "<p>charset=koi8-r</p><meta charset=euc-kr>", "", ENCODING_UNKNOWN,
            "EUC-KR", 0},
        {"a content without http-equiv",
            "<meta content=\"text/html; charset=koi8-r\"><meta name=x charset=euc-kr>", "",
            ENCODING_UNKNOWN, "EUC-KR", 0},
        {"http-equiv after its content",
            "<meta content='text/html;charset=koi8-r' http-equiv=Content-Type>", "",
            ENCODING_UNKNOWN, "KOI8-R", 0},
        {"an element's charset alone", "<script charset=\"euc-kr\"></script>abc", "",
            ENCODING_ASCII, "", 0},
        {"a style sheet's charset after its start", "p {}\n@charset \"koi8-r\";", "",
            ENCODING_ASCII, "", 0, PageForm::StyleSheet},
        {"a page that begins like a style sheet", "@charset \"koi8-r\";<p>", "", ENCODING_ASCII, "",
            0},
        // Names browsers do not know, or refuse, are passed over.
        {"an unknown name", "<meta charset=\"klingon\">abc", "", ENCODING_ASCII, "", 0},
        {"a set browsers refuse", "<meta charset=\"iso-2022-kr\">abc", "", ENCODING_ASCII, "", 0},
        // A browser reads no further than the first name it knows, one of a
        // set it refuses too.
        {"a set browsers refuse before another", "<meta charset=hz-gb-2312><meta charset=koi8-r>",
            "", ENCODING_ASCII, "", 0},
        {"cp932, which the program reads", "<meta charset=cp932>", "", ENCODING_SHIFTJIS, "", 0},
        // An XML declaration at the start counts where no meta element names
        // a set; "<?x" in UTF-16 names UTF-16.
        {"an XML declaration", "<?xml version=\"1.0\" encoding='koi8-r'?><p>", "", ENCODING_UNKNOWN,
            "KOI8-R", 0},
        {"a meta element before the XML declaration's",
            "<?xml version=\"1.0\" encoding=\"koi8-r\"?><meta charset=euc-kr>", "",
            ENCODING_UNKNOWN, "EUC-KR", 0},
        {"an XML declaration not at the start", " <?xml version=\"1.0\" encoding=\"koi8-r\"?>", "",
            ENCODING_ASCII, "", 0},
        {"an XML declaration naming UTF-16", "<?xml encoding=\"utf-16\"?>caf\xC3\xA9", "",
            ENCODING_UTF8, "", 0},
        {"UTF-16 without a mark", Bytes("<\0?\0x\0m\0l\0"), "", ENCODING_UTF16LE, "", 0},
        {"big-endian UTF-16 without a mark", Bytes("\0<\0?\0x\0m"), "", ENCODING_UTF16BE, "", 0},
        {"UTF-8 named for bytes that are not", "<meta charset=utf-8>Cr\xE8me", "",
            ENCODING_SHIFTJIS, "", 0},
        // A name is compared whole, whatever bytes it holds: none with a
        // byte outside the names' alphabet is known.
        {"a zero byte for a name", Bytes("<meta charset=\"\0\">abc"), "", ENCODING_ASCII, "", 0},
        {"an unquoted zero byte", Bytes("<meta charset=\0>abc"), "", ENCODING_ASCII, "", 0},
        {"a name ending in a zero byte", Bytes("<meta charset=\"euc-kr\0\">"), "", ENCODING_ASCII,
            "", 0},
        {"a name in a content with a zero byte",
            Bytes("<meta http-equiv=content-type content=\"text/html; charset=\0\">"), "",
            ENCODING_ASCII, "", 0},
        {"a name with a byte outside the alphabet", "<meta charset=\"koi8-r\x01\">", "",
            ENCODING_ASCII, "", 0},
        // The response's headers before the page's own word.
        {"the headers' charset", meta1252,
            "Server: x\r\nContent-Type: text/html; charset=EUC-KR\r\n", ENCODING_UNKNOWN, "EUC-KR",
            0},
        {"a quoted charset in the headers", "abc", "content-type: text/html;charset=\"UTF-16LE\"",
            ENCODING_UTF16LE, "", 0},
        {"headers naming no set", meta1252, "Content-Type: text/html\r\n", ENCODING_UNKNOWN,
            "windows-1252", 0},
        // The header is a MIME type: a parameter counts by its whole name,
        // and only after a type.
        {"a parameter ending in charset", meta1252, "Content-Type: text/html; xcharset=euc-kr\r\n",
            ENCODING_UNKNOWN, "windows-1252", 0},
        {"a charset without a type", meta1252, "Content-Type: charset=koi8-r\r\n", ENCODING_UNKNOWN,
            "windows-1252", 0},
        {"a quote left open", meta1252, "Content-Type: text/html;charset=\"big5\r\n",
            ENCODING_UNKNOWN, "Big5", 0},
        {"the first of two charsets", meta1252,
            "Content-Type: text/html; charset=euc-kr; charset=koi8-r\r\n", ENCODING_UNKNOWN,
            "EUC-KR", 0},
        {"another header naming a charset", meta1252,
            "X-Original-Content-Type: text/html; charset=koi8-r\r\n", ENCODING_UNKNOWN,
            "windows-1252", 0},
        {"the last of two types", meta1252,
            "Content-Type: text/plain; charset=koi8-r\r\nContent-Type: text/html\r\n",
            ENCODING_UNKNOWN, "windows-1252", 0},
        {"a charset kept for the same type", meta1252,
            "Content-Type: text/html; charset=koi8-r, text/html\r\n", ENCODING_UNKNOWN, "KOI8-R",
            0},
        // A byte-order mark before any name.
        {"UTF-8 mark", "\xEF\xBB\xBF" + meta1252, "Content-Type: text/html; charset=EUC-KR",
            ENCODING_UTF8, "", 3},
        {"UTF-16 little-endian mark", std::string("\xFF\xFE<\0", 4) + meta1252, "",
            ENCODING_UTF16LE, "", 2},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF\0<", 4), "", ENCODING_UTF16BE, "", 2},
        // Without a word: the bytes.
        {"UTF-8 with wide characters", "\xE3\x81\x82\xE3\x81\x84", "", ENCODING_UTF8, "", 0},
        {"a declaration past the first 1024 bytes", std::string(1024, ' ') + meta1252, "",
            ENCODING_ASCII, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageCharset found = FindPageCharset(c.page, c.headers, c.form);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.charset, c.charset);
        EXPECT_EQ(found.byteOrderMark, c.byteOrderMark);
    }
}

// A page is read a piece at a time; the pieces make the whole text.
TEST(PageEncodingTest, APageIsReadInPiecesThatMakeItsText)
{
    std::string utf8 = "\xEF\xBB\xBF";
    std::u16string expected;
    while (utf8.size() < 300 * 1024) {
        utf8 += "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80";
        expected += u"a\u00E9\u3042\U0001F600";
    }
    PageCharset charset;
    charset.kind = ENCODING_UTF8;
    charset.byteOrderMark = 3;
    CPageTextReader reader(utf8, charset);
    std::u16string whole;
    std::u16string piece;
    int pieces = 0;
    while (reader.Next(piece)) {
        whole += piece;
        ++pieces;
    }
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(whole, expected);
}

} // namespace
