#include "checker/PageText.h"

#include "checker/CheckerConfig.h"
#include "checker/LogRecorder.h"
#include "foundation/TextEncoding.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(PageTextTest, TitleOfThePage)
{
    struct Case
    {
        std::string html;
        const char* title;
    };
    const Case cases[] = {
        {"<html><head><title>Top</title></head>", "Top"},
        // Line breaks are removed, not made blanks; the ends are trimmed.
        {"<TITLE>\r\n\tQuibel\r\n の 案内 \r\n</Title>", "Quibel の 案内"},
        {"<title>first</title><title>second</title>", "first"},
        {"<title lang=\"ja\">with attributes</title>", "with attributes"},
        {"<title data-rh=\"true\">Name</title>", "Name"},
        {"<Title id='a>b'\n>quoted</title>", "quoted"},
        {"<titlex>another element</titlex><title/>empty end", ""},
        {"<head>no title</head>", ""},
        {std::string("<title>cut") + '\0' + "</title>", ""},
        {u8"<html><head><title>日本語のページ</title></head><body>日本語の本文です。</body>",
            "日本語のページ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(ExtractTitle(c.html, CString()), c.title);
    }
}

TEST(PageTextTest, DigestOfThePage)
{
    struct Case
    {
        const char* name;
        std::string html;
        const char* digest;
    };
    const Case cases[] = {
        {"head dropped", "<html><head><title>T</title></head><body>\n  Hello\n\n world  </body>",
            "Hello world"},
        {"no body keeps the head", "<title>T</title><p>text</p>", "T text"},
        {"lone angle brackets", "<body>a < b and c > d</body>", "a < b and c > d"},
        {"heading moves to the front",
            "<body><p>intro</p><h2 class=\"x\">Section</h2><p>more</p></body>",
            "Section intro more"},
        {"headings in order of level", "<body><h3>three</h3><h1>one</h1>text</body>",
            "one three text"},
        {"images by their alternative text",
            "<body>a<img src=\"x.png\" alt=\"Logo\">b<img src=\"y.png\">c</body>", "a Logo b c"},
        {"tables and titled elements",
            "<body><table summary=Prices border=1><tr><td>1</td></tr></table>"
            "<span title='Tip'>t</span></body>",
            "Prices 1 Tip t"},
        {"comments dropped", "<body>a<!-- hidden -->b</body>", "ab"},
        {"script text stays", "<body><script>var x = 1;</script>y</body>", "var x = 1; y"},
        {"references decoded", "<body>&quot;A&amp;B&quot; &lt;x&gt;&nbsp;y</body>",
            "\"A&B\" <x> y"},
        {"emphasis set off by blanks", "<body>a<strong>b<em>c</em></strong>d</body>", "a bc d"},
        // Unclosed and nested elements: each is replaced as if the search
        // began again at the start after every replacement.
        {"unclosed link before a closed one", "<body><a>x <a>y</a> z</body>", "x y z"},
        {"nested links", "<body><a>1<a>2</a>3</a>4</body>", "12 3 4"},
        {"heading inside a link", "<body><a>go<h1>Top</h1></a></body>", "Top go"},
        {"empty page", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlToText(c.html, CString()), c.digest);
    }
}

TEST(PageTextTest, DigestReadsTheTextInItsOwnEncoding)
{
    // The expressions run over EUC-JP, where "日" is 0xC6 0xFC. Read as
    // Shift_JIS, 0xFC would begin a double-byte character and take the quote
    // after it into the alternative text.
    const char* pages[] = {"<body><img src=\"a.png\" alt=\"今日\" width=\"1\">x</body>",
        "<body><span title='今日'>x</span></body>"};
    for (const char* page : pages)
        EXPECT_EQ(HtmlToText(page, CString()), "今日 x");
}

// A page that makes an expression scan the rest of the text from each of its
// tags (for minutes, unbounded) is given up: nothing is taken from it, so the
// entry stays as it was, and the log says why.
std::string Repeat(const char* unit)
{
    std::string page;
    while (page.size() < 512 * 1024)
        page += unit;
    return page;
}

TEST(PageTextTest, HostilePageGivesNoDigest)
{
    CLogRecorder log;
    EXPECT_EQ(HtmlToText(Repeat("<a href=x"), CString()), "");
    EXPECT_EQ(
        log.Lines(), std::vector<CString> {"ページの本文を時間内に取り出せないため打ち切りました"});
}

// Where the title's tags cannot be found in the bytes (a UTF-16 page), the
// expression runs over the whole page and is bounded in time; elsewhere a
// page without a title's end tag has no title, and nothing is searched.
TEST(PageTextTest, HostilePageGivesNoTitle)
{
    std::string utf16 = "\xFF\xFE";
    for (char c : Repeat("<title>")) {
        utf16 += c;
        utf16 += '\0';
    }
    CLogRecorder log;
    EXPECT_EQ(ExtractTitle(utf16, CString()), "");
    EXPECT_EQ(log.Lines(),
        std::vector<CString> {"ページのタイトルを時間内に取り出せないため打ち切りました"});
    EXPECT_EQ(ExtractTitle(Repeat("<title>"), CString()), "");
}

// Only the page up to its first title's end is read, in every encoding
// whose bytes show the tags (a large page with its title at its start costs
// what that start costs): the title is the one the whole page gives.
TEST(PageTextTest, TheTitleIsTakenFromThePageUpToItsEnd)
{
    const std::string rest = "<p>" + std::string(1024, 'x') + "</p>";
    const struct
    {
        const char* name;
        std::string page;
        const char* title;
    } cases[] = {
        {"UTF-8", u8"<html><head><meta charset=\"utf-8\"><TITLE>Cr\u00E8me</Title>" + rest,
            "Creme"},
        {"EUC-KR", "<meta charset=\"euc-kr\"><title>\xC7\xD1 Korea</title>" + rest, "Korea"},
        {"Shift_JIS", "<title>日本語</title>" + rest, "日本語"},
        {"a second title", "<title>first</title><title>second</title>", "first"},
        {"no end", "<title>open" + rest, ""},
        {"an end before the start", "</title><title>t</title>", "t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLogRecorder log;
        EXPECT_EQ(ExtractTitle(c.page, CString()), c.title);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(PageTextTest, DigestIsCutToWholeCharacters)
{
    std::string kanji;
    for (int i = 0; i < 150; ++i)
        kanji += "漢";
    CString even = HtmlToText("<body>" + kanji + "</body>", CString());
    EXPECT_EQ(even.GetLength(), 200);
    EXPECT_EQ(even, CString(kanji.substr(0, 200)));

    // One byte in front puts a character's first byte at the 200th place.
    CString odd = HtmlToText("<body>a" + kanji + "</body>", CString());
    EXPECT_EQ(odd.GetLength(), 199);
    EXPECT_EQ(odd, CString("a" + kanji.substr(0, 198)));

    // A cut just after the blank between two words leaves no blank at the
    // end, nor does one that a character's first byte moves back to it.
    const std::string words(199, 'a');
    EXPECT_EQ(HtmlToText("<body>" + words + " word</body>", CString()), CString(words));
    EXPECT_EQ(HtmlToText("<body>" + words.substr(1) + " 漢字</body>", CString()),
        CString(words.substr(1)));

    // A page cut short inside a character: its first byte is left out too.
    const struct
    {
        const char* page;
        const char* digest;
    } cut[] = {
        {"<body>x\x93", "x"},
        {"<body>\x93", ""},
        {"<body>\x93\xfa\x96{\x8c\xea\x8a\xbf\x8e", "\x93\xfa\x96{\x8c\xea\x8a\xbf"},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(HtmlToText(c.page, CString()), c.digest);
    }

    // A page cut short inside a character ends in that character's first
    // byte; the digest stops before it.
    for (const std::string& text : {std::string("本文の漢字"), std::string("ｶﾅ の漢字")}) {
        SCOPED_TRACE(text);
        const std::string cut = "<body>" + text.substr(0, text.size() - 1);
        EXPECT_EQ(HtmlToText(cut, CString()), CString(text.substr(0, text.size() - 2)));
    }
}

TEST(PageTextTest, DigestGoesBackFromTheEncodingItWasReadIn)
{
    // Half-width katakana, which EUC-JP writes with 0x8E before each: a
    // guess at the digest's encoding reads such pairs as Shift_JIS kanji.
    const std::string body = "<body><h1>ﾃｽﾄ</h1>ｶﾀｶﾅ の説明</body></html>";
    const std::string shiftJis = "<html><head><title>ｶﾀｶﾅ</title></head>" + body;
    std::string eucJp = "<html><head><meta http-equiv=\"Content-Type\" "
                        "content=\"text/html; charset=EUC-JP\"></head>"
        + body;
    ASSERT_TRUE(ConvertEncoding(eucJp, ENCODING_EUCJP, ENCODING_SHIFTJIS));
    const std::string utf8 = u8"<html><head><title>ｶﾀｶﾅ</title></head><body><h1>ﾃｽﾄ</h1>"
                             u8"ｶﾀｶﾅ の説明</body></html>";
    // Pages of half-width katakana alone, which the bytes cannot tell
    // apart from EUC-JP kanji, say what they are.
    const std::string declared = "<html><head><meta charset=\"Shift_JIS\"></head>";
    const struct
    {
        const char* name;
        std::string page;
        const char* digest;
    } cases[] = {
        {"Shift_JIS", shiftJis, "ﾃｽﾄ ｶﾀｶﾅ の説明"},
        {"EUC-JP", eucJp, "ﾃｽﾄ ｶﾀｶﾅ の説明"},
        {"UTF-8", utf8, "ﾃｽﾄ ｶﾀｶﾅ の説明"},
        {"katakana alone", declared + "<body>ｶﾀｶﾅ</body>", "ｶﾀｶﾅ"},
        {"katakana and ASCII", declared + "<body>Menu ﾒﾆｭｰ ﾄｯﾌﾟ</body>", "Menu ﾒﾆｭｰ ﾄｯﾌﾟ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlToText(c.page, CString()), c.digest);
    }
}

// Titles and digests are code page 932 text whatever the page's encoding:
// a letter the code page lacks is written as its best fit, and a character
// without one becomes a blank and is counted as lost. Nothing else gets
// into the program's text, not even from a page whose encoding nothing tells.
TEST(PageTextTest, TitlesAndDigestsOfPagesInAnyEncodingAreCodePage932)
{
    const struct
    {
        const char* name;
        std::string page;
        const char* headers;
        const char* title;
        std::size_t titleLost;
        const char* digest;
        std::size_t digestLost;
    } cases[] = {
        {"ISO-8859-1",
            "<meta charset=\"iso-8859-1\"><title>Cr\xE8me br\xFBl\xE9"
            "e</title>"
            "<body><h1>Cr\xE8me</h1> br\xFBl\xE9"
            "e \x80 5</body>",
            "", "Creme brulee", 0, "Creme brulee 5", 1},
        {"windows-1252", "<title>\x93quotes\x94 \x80</title><body>\x93q\x94</body>",
            "Content-Type: text/html; charset=windows-1252\r\n", "“quotes”", 1, "“q”", 0},
        {"EUC-KR",
            "<meta charset=euc-kr><title>\xC7\xD1\xB1\xB9\xBE\xEE</title><body>"
            "\xC7\xD1\xB1\xB9\xBE\xEE Korea</body>",
            "", "", 3, "Korea", 3},
        // A script's "charset" names the set of the script, not the page's.
        {"a script's charset before the page's",
            "<script charset=\"utf-8\" src=\"a.js\"></script><meta charset=\"euc-kr\">"
            "<title>\xC7\xD1 Korea</title><body>Korea</body>",
            "", "Korea", 1, "Korea", 0},
        {"UTF-16", std::string("\xFF\xFE<\0t\0i\0t\0l\0e\0>\0\xE9\0<\0/\0t\0i\0t\0l\0e\0>\0", 34),
            "", "e", 0, "e", 0},
        // Ties the Shift_JIS and EUC-JP scores: nothing tells the encoding.
        // Each pair that is no code page 932 character is lost whole.
        {"undetermined", "<title>\xEB\xA1\xEB\xA2</title><body>\xEB\xA1\xEB\xA2</body>", "", "", 2,
            "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t lost = 99;
        const CString title = ExtractTitle(c.page, c.headers, &lost);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(lost, c.titleLost);
        EXPECT_TRUE(title.IsEmpty() || !ShiftJISToWide(title.Str()).empty());
        const CString digest = HtmlToText(c.page, c.headers, &lost);
        EXPECT_EQ(digest, c.digest);
        EXPECT_EQ(lost, c.digestLost);
        EXPECT_TRUE(digest.IsEmpty() || !ShiftJISToWide(digest.Str()).empty());
    }
}

// What a browser reads as no character is lost whole, and the rest is read
// as written: an undefined pair of Shift_JIS (but not an ASCII byte after a
// first byte), the bytes code page 932 keeps for private use, a mark after
// a tag (never composed with it), what ISO-2022-JP's sets do not take;
// EUC-JP's JIS X 0212 characters are characters.
TEST(PageTextTest, WhatIsNoCharacterIsLostWholeAndTheRestIsReadAsWritten)
{
    const struct
    {
        const char* name;
        std::string page;
        const char* title;
        std::size_t titleLost;
        const char* digest;
        std::size_t digestLost;
    } cases[] = {
        {"an undefined pair",
            "<meta charset=shift_jis><title>a\x88\x87\x87\x63"
            "b</title><body>a\x88\x87\x87\x63"
            "b",
            "a \x87\x63"
            "b",
            1,
            "a \x87\x63"
            "b",
            1},
        {"a first byte before ASCII",
            "<meta charset=shift_jis><title>a\x88\x41"
            "b</title>",
            "a Ab", 1, "a Ab", 1},
        {"bytes kept for private use",
            "<meta charset=shift_jis><title>a\xFD\xFE\xFF\xA0z</title><body>a\xFD\xFE"
            "b",
            "a    z", 4, "a b", 2},
        {"a mark after a tag", u8"<meta charset=utf-8><title>\u0301Café</title><body><b>\u0301x",
            "Cafe", 1, "x", 1},
        // ISO-2022-JP: an escape that names no set, and a line break
        // between kanji, which no set in use there takes.
        {"ISO-2022-JP",
            "<meta charset=iso-2022-jp><title>\x1B$B4A;z\x1B(Bx\x1B$A!</title>"
            "<body>\x1B$B$\"\n$$\x1B(B",
            "漢字x $A!", 1, "あ い", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t lost = 99;
        EXPECT_EQ(ExtractTitle(c.page, CString(), &lost), c.title);
        EXPECT_EQ(lost, c.titleLost);
        EXPECT_EQ(HtmlToText(c.page, CString(), &lost), c.digest);
        EXPECT_EQ(lost, c.digestLost);
    }

    // JIS X 0212 takes its best fit like any other set; an IBM kanji written
    // after 0x8F is the code page's own.
    const std::string eucJp = "<meta charset=euc-jp><title>caf\x8F\xAB\xB1 "
                              "\xB9\xE2\x8F\xF4\xFB\xB6\xB6</title><body>caf\x8F\xAB\xB1 "
                              "\xB9\xE2\x8F\xF4\xFB\xB6\xB6";
    std::size_t lost = 99;
    EXPECT_EQ(ExtractTitle(eucJp, CString(), &lost), CString("cafe 高\xFB\xFC橋"));
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(
        ShiftJISToWide(HtmlToText(eucJp, CString(), &lost).Str()), u"cafe \u9AD8\u9AD9\u6A4B");
    EXPECT_EQ(lost, 0u);
}

// Whatever bytes a page holds, its title and digest hold whole code page 932
// characters only.
TEST(PageTextTest, TitlesAndDigestsHoldOnlyWholeCodePage932Characters)
{
    auto whole = [](const CString& text) {
        const std::string& bytes = text.Str();
        for (std::size_t i = 0; i < bytes.size();) {
            const auto* at = reinterpret_cast<const unsigned char*>(bytes.data() + i);
            const std::size_t length = Cp932CharLength(bytes, i);
            if (at[0] == 0 || at[0] == 0x7F || (length == 1 && (at[0] == 0xA0 || at[0] >= 0xFD))
                || (at[0] >= 0x80 && Cp932ToUnicode(at, length) == 0))
                return false;
            i += length;
        }
        return true;
    };
    const std::string bytes = "<>/pa b\x80\x81\x88\x87\x9F\xA0\xA1\xDF\xE0\xEF\xF0\xFC\xFD\xFE\xFF";
    std::mt19937 random(60);
    for (int round = 0; round < 3000; ++round) {
        std::string page = round % 2 == 0 ? "<title>" : "<body>";
        const std::size_t length = random() % 24;
        for (std::size_t i = 0; i < length; ++i)
            page += bytes[random() % bytes.size()];
        if (round % 2 == 0)
            page += "</title>";
        SCOPED_TRACE(testing::PrintToString(page));
        ASSERT_TRUE(whole(ExtractTitle(page, CString())));
        ASSERT_TRUE(whole(HtmlToText(page, CString())));
    }
}

// A title or comment fetch takes the text on its worker, from the result,
// and the log tells what it lost.
TEST(PageTextTest, AFetchedPagesTextComesWithALineForWhatItLost)
{
    CCheckResult result;
    result.url = "http://me:secret@example.com/ko.html";
    result.headers = "Content-Type: text/html; charset=EUC-KR\r\n";
    const std::string page = "<title>\xC7\xD1 Korea</title><body>\xC7\xD1\xB1\xB9 text</body>";
    result.body.assign(page.begin(), page.end());
    CLogRecorder log;
    EXPECT_EQ(PageTextOfResult(result, PAGE_TEXT_TITLE), "Korea");
    EXPECT_EQ(PageTextOfResult(result, PAGE_TEXT_DIGEST), "text");
    EXPECT_EQ(PageTextOfResult(result, PAGE_TEXT_NONE), "");
    EXPECT_EQ(log.Lines(),
        (std::vector<CString> {"タイトルの1文字はShift_JISにないため空白にしました: "
                               "http://me:****@example.com/ko.html",
            "コメントの2文字はShift_JISにないため空白にしました: "
            "http://me:****@example.com/ko.html"}));
}

// The body view shows the page read in the set its response names, as its
// title is read, with line ends for the edit control.
TEST(PageTextTest, TheShownBodyIsReadInThePagesOwnSet)
{
    CCheckResult result;
    result.headers = "Content-Type: text/html; charset=ISO-8859-1\r\n";
    const std::string page = "<p>Cr\xE8me br\xFBl\xE9"
                             "e</p>\n<p>2</p>";
    result.body.assign(page.begin(), page.end());
    EXPECT_EQ(PageTextOfResult(result, PAGE_TEXT_SOURCE), "<p>Creme brulee</p>\r\n<p>2</p>");
}

} // namespace
