// The page-saving filter on its own: which content is rewritten, what each
// rule makes of a link under the run's settings, style sheets, and pages in
// the three Japanese encodings.
#include "checker/HTMLFilter.h"

#include "checker/LogRecorder.h"
#include "foundation/TextEncoding.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlUtils.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kPage[] = "http://site.test/dir/page.html";
const char kHtmlHeaders[] = "Content-Type: text/html; charset=x\r\n";

struct CFilterRun
{
    std::string output;
    std::vector<LinkRecord> links;
    BOOL rewritten = FALSE;
};

// The settings of a run with the page's folder as its one site.
struct CSettings : CDownloaderConfig
{
    explicit CSettings(std::int32_t level = 1, std::int32_t conversion = LINKCONVERSION_ABSOLUTE,
        BOOL offsite = FALSE)
    {
        SetFolder(CString(testenv::MakeTempFolder("save").c_str()) + "/");
        SetLevel(level);
        SetFollowOffsiteLinks(offsite);
        linkConversion = conversion;
        if (!offsite)
            AddSite({"http://site.test/dir/", "", ""});
    }
};

CFilterRun FilterPage(CDownloaderConfig& settings, const std::string& body, const char* url = kPage,
    std::int32_t pageLevel = 0, const char* headers = kHtmlHeaders,
    std::int32_t linkKind = LINK_NONE)
{
    CQbHTMLFilter filter(&settings);
    EXPECT_TRUE(filter.MapUrl(CCheckRequest(url), "", FALSE, pageLevel));
    CFilterRun run;
    run.rewritten = filter.Filter(linkKind, headers, body, run.output, run.links);
    EXPECT_FALSE(filter.IsOutputTooLarge());
    return run;
}

std::vector<std::string> FetchedUrls(const CFilterRun& run)
{
    std::vector<std::string> urls;
    for (const LinkRecord& link : run.links) {
        if (link.fetch)
            urls.push_back(link.absoluteUrl.Str());
    }
    return urls;
}

using Strings = std::vector<std::string>;

std::string FromShiftJis(std::string text, int kind)
{
    EXPECT_TRUE(ConvertEncoding(text, kind, ENCODING_SHIFTJIS));
    return text;
}

} // namespace

TEST(PageFilter, EachRuleDownloadsConvertsOrKeepsItsLinks)
{
    struct Case
    {
        const char* html;
        const char* expected;
        Strings fetched;
        std::int32_t conversion = LINKCONVERSION_ABSOLUTE;
        std::int32_t pageLevel = 0;
    };
    const Case cases[] = {
        // Upper-case names and single quotes: the quotes stay.
        {"<A HREF='/dir/sub/b.html'>b</A>", "<A HREF='sub/b.html'>b</A>",
            {"http://site.test/dir/sub/b.html"}},
        // A page link outside the start page's folder is converted.
        {"<a href=/top.html>t</a>", "<a href=http://site.test/top.html>t</a>", {}},
        {"<a href=\"/top.html\">t</a>", "<a href=\"../top.html\">t</a>", {},
            LINKCONVERSION_RELATIVE},
        {"<a href=\"/top.html\">t</a>", "<a href=\"/top.html\">t</a>", {}, LINKCONVERSION_NONE},
        // Below the save level page links are converted, fragments kept.
        {"<a href=\"/dir/other.html#sec\">o</a>",
            "<a href=\"http://site.test/dir/other.html#sec\">o</a>", {}, LINKCONVERSION_ABSOLUTE,
            1},
        {"<a href=\"/dir/other.html#sec\">o</a>", "<a href=\"other.html#sec\">o</a>",
            {"http://site.test/dir/other.html#sec"}},
        // Links that are not http or https, and places in the page itself.
        {"<a href=\"mailto:me@site.test\">m</a><a href=\"javascript:void(0)\">j</a>"
         "<a href=\"#top\">up</a>",
            "<a href=\"mailto:me@site.test\">m</a><a href=\"javascript:void(0)\">j</a>"
            "<a href=\"#top\">up</a>",
            {}},
        // An element's "&amp;" is the URL's "&": that URL is fetched, and a
        // converted link keeps the escape.
        {"<a href=\"sub/q.cgi?a=1&amp;b=2\">q</a>", "<a href=\"sub/q.cgi_a=1&b=2\">q</a>",
            {"http://site.test/dir/sub/q.cgi?a=1&b=2"}},
        {"<a href=\"/q.cgi?a=1&amp;b=2\">q</a>",
            "<a href=\"http://site.test/q.cgi?a=1&amp;b=2\">q</a>", {}},
        // A query alone is this page with another query.
        {"<a href=\"?p=2\">2</a>", "<a href=\"http://site.test/dir/page.html?p=2\">2</a>", {},
            LINKCONVERSION_ABSOLUTE, 1},
        // Only the real "src" counts, not "data-src" after it.
        {"<img src=\"/dir/img/a.gif\" data-src=\"/lazy.gif\">",
            "<img src=\"img/a.gif\" data-src=\"/lazy.gif\">", {"http://site.test/dir/img/a.gif"}},
        // Resources are downloaded wherever they are.
        {"<script src=\"http://cdn.test/js/app.js\"></script><iframe src=\"/dir/f.html\">"
         "<input type=\"image\" src=\"/b.png\"><body background=\"/bg.gif\">"
         "<table background=\"/t.gif\"><tr background=\"/r.gif\"><td background=\"/c.gif\">",
            "<script src=\"../../cdn.test/js/app.js\"></script><iframe src=\"f.html\">"
            "<input type=\"image\" src=\"../b.png\"><body background=\"../bg.gif\">"
            "<table background=\"../t.gif\"><tr background=\"../r.gif\"><td "
            "background=\"../c.gif\">",
            {"http://cdn.test/js/app.js", "http://site.test/dir/f.html", "http://site.test/b.png",
                "http://site.test/bg.gif", "http://site.test/t.gif", "http://site.test/r.gif",
                "http://site.test/c.gif"}},
        // Style sheets by their extension only.
        {"<link rel=\"stylesheet\" href=\"/s/main.css\"><link rel=\"icon\" href=\"/f.ico\">"
         "<link href=\"/s/v.css?1\">",
            "<link rel=\"stylesheet\" href=\"../s/main.css\">"
            "<link rel=\"icon\" href=\"http://site.test/f.ico\">"
            "<link href=\"http://site.test/s/v.css?1\">",
            {"http://site.test/s/main.css"}},
        // An area is not a page link, and "abbr" is not "a".
        {"<area href=\"/dir/map.html\"><abbr href=\"/dir/x.html\">",
            "<area href=\"http://site.test/dir/map.html\"><abbr href=\"/dir/x.html\">", {}},
        // A value with a blank or a non-ASCII character is no link value
        // (and the page that holds it says what its characters are).
        {"<img src=\"/a b.gif\"><img src=\"/日本.gif\">",
            "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">"
            "<img src=\"/a b.gif\"><img src=\"/日本.gif\">",
            {}},
        // Off-site page links are converted unless asked for.
        {"<a href=\"http://other.test/x.html\">x</a>", "<a href=\"http://other.test/x.html\">x</a>",
            {}},
        // No link written into a page carries a user name and password.
        {"<a href=\"http://me:secret@other.test/x.html\">x</a>",
            "<a href=\"http://other.test/x.html\">x</a>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        CSettings settings(1, c.conversion);
        const CFilterRun run = FilterPage(settings, c.html, kPage, c.pageLevel);
        EXPECT_EQ(run.output, c.expected);
        EXPECT_EQ(FetchedUrls(run), c.fetched);
    }
}

// Every link is rewritten, but a target met again under the same kind is
// recorded once: a page of millions of links to one image keeps one record.
// Each address is fetched by the first record that leads there, whatever
// its kind or fragment: the page makes one job of it.
TEST(PageFilter, ALinkMetAgainIsRewrittenButRecordedOnce)
{
    std::string page = "<html><body>";
    std::string saved = page;
    // Enough repeats to show it, few enough that a busy machine rewrites
    // them all within the page's search time.
    for (int i = 0; i < 50; ++i) {
        page += "<img src=a.gif><a href=\"/dir/b.html#p\">b</a>";
        saved += "<img src=a.gif><a href=\"b.html#p\">b</a>";
    }
    page += "<img src=\"/dir/a.gif\"><script src=\"./a.gif\"></script><a href=\"b.html#q\">q</a>"
            "</body></html>";
    saved += "<img src=\"a.gif\"><script src=\"a.gif\"></script><a href=\"b.html#q\">q</a>"
             "</body></html>";
    CSettings settings;
    const CFilterRun run = FilterPage(settings, page);
    EXPECT_EQ(run.output, saved);
    std::vector<std::pair<std::int32_t, std::string>> records;
    for (const LinkRecord& link : run.links)
        records.emplace_back(link.kind, link.absoluteUrl.Str());
    EXPECT_EQ(records,
        (std::vector<std::pair<std::int32_t, std::string>> {
            {LINK_IMAGE, "http://site.test/dir/a.gif"},
            {LINK_ANCHOR, "http://site.test/dir/b.html#p"},
            {LINK_SCRIPT, "http://site.test/dir/a.gif"},
            {LINK_ANCHOR, "http://site.test/dir/b.html#q"}}));
    EXPECT_EQ(FetchedUrls(run),
        (Strings {"http://site.test/dir/a.gif", "http://site.test/dir/b.html#p"}));
}

TEST(PageFilter, OffsitePageLinksAreFollowedOnlyWhenAsked)
{
    CSettings offsite(1, LINKCONVERSION_ABSOLUTE, TRUE);
    const CFilterRun run = FilterPage(offsite, "<a href=\"http://other.test:8080/x.html\">x</a>");
    EXPECT_EQ(run.output, "<a href=\"../../other.test_8080/x.html\">x</a>");
    ASSERT_EQ(run.links.size(), 1u);
    EXPECT_EQ(run.links[0].localName, "other.test_8080/x.html");
    EXPECT_EQ(run.links[0].kind, LINK_ANCHOR);
}

TEST(PageFilter, PageUrlCredentialsReachNoLinkAndNoDownload)
{
    CSettings settings(0);
    const CFilterRun run = FilterPage(settings, "<a href=\"next.html\">n</a><img src=\"i.gif\">",
        "http://me:secret@site.test/dir/page.html");
    EXPECT_EQ(run.output, "<a href=\"http://site.test/dir/next.html\">n</a><img src=\"i.gif\">");
    EXPECT_EQ(FetchedUrls(run), Strings {"http://site.test/dir/i.gif"});
    EXPECT_EQ(RemoveUrlCredentials("https://a:b@h:8/p@q?x@y"), "https://h:8/p@q?x@y");
    EXPECT_EQ(RemoveUrlCredentials("mailto:a@b"), "mailto:a@b");
}

TEST(PageFilter, CredentialsGoWhereverTheCrackerFindsThem)
{
    struct Case
    {
        const char* url;
        const char* stripped;
    };
    const Case cases[] = {
        // A web scheme's backslashes are slashes to the cracker.
        {"http:\\\\u:secret@h\\p", "http:\\\\h\\p"},
        {"HTTPS:/\\u:s@h/", "HTTPS:/\\h/"},
        // It reads "@" bytes, also the second byte of a character: UTF-8's
        // "日本語" ends in a byte that leads one in code page 932.
        {"http://u:\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E@h/p", "http://h/p"},
        {"http://u:x　y/", "http://y/"},
        {"  http://u:p@h/", "  http://h/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const CCheckRequest before(c.url);
        ASSERT_TRUE(before.valid);
        ASSERT_FALSE(before.password.IsEmpty());
        EXPECT_EQ(RemoveUrlCredentials(c.url), c.stripped);
        const CCheckRequest after(RemoveUrlCredentials(c.url));
        EXPECT_TRUE(after.valid);
        EXPECT_EQ(after.userName, "");
        EXPECT_EQ(after.password, "");
        EXPECT_EQ(after.hostName, before.hostName);
        const CCheckRequest masked(MaskUrlPasswords(c.url));
        EXPECT_EQ(masked.password, "****");
        EXPECT_EQ(masked.hostName, before.hostName);
    }
    // No user information for the cracker: nothing to remove.
    for (const char* url :
        {"http:\\\\h\\p@x", "news:\\\\u:p@h", "mailto:a@b", "http:%2F%2Fu:p@h/"}) {
        EXPECT_EQ(RemoveUrlCredentials(url), url);
        EXPECT_EQ(CCheckRequest(url).password, "") << url;
    }
}

TEST(PageFilter, StyleSheetsImportAndBackgroundImagesOnly)
{
    CSettings settings;
    const std::string css = "@import url(\"/s/a.css\");\n@import '/s/b.css';\n"
                            "P { BACKGROUND-IMAGE: url( /i/p.gif ) }\n"
                            "div { background: url(/i/d.gif) }\n";
    const CFilterRun run = FilterPage(settings, css, "http://site.test/s/main.css", 1,
        "Content-Type: text/css\r\n", LINK_STYLESHEET);
    EXPECT_EQ(run.output,
        "@import url(\"a.css\");\n@import 'b.css';\n"
        "P { BACKGROUND-IMAGE: url( ../i/p.gif ) }\n"
        "div { background: url(/i/d.gif) }\n");
    EXPECT_EQ(FetchedUrls(run),
        (Strings {
            "http://site.test/s/a.css", "http://site.test/s/b.css", "http://site.test/i/p.gif"}));
    for (const LinkRecord& link : run.links)
        EXPECT_TRUE(link.kind == LINK_CSS_IMPORT || link.kind == LINK_CSS_BACKGROUND_IMAGE);

    // In a page, the first style element of the head.
    const CFilterRun page = FilterPage(settings,
        "<html><head><style type=\"text/css\">@import \"/s/a.css\";</style></head>"
        "<body><style>@import \"/s/z.css\";</style></body></html>");
    EXPECT_EQ(FetchedUrls(page), Strings {"http://site.test/s/a.css"});
    EXPECT_NE(page.output.find("@import \"../s/a.css\""), std::string::npos);
    EXPECT_NE(page.output.find("@import \"/s/z.css\""), std::string::npos);
}

TEST(PageFilter, PagesInEveryJapaneseEncodingAreSavedAsShiftJis)
{
    // Long enough for the encoding to be told from the bytes.
    const std::string text = "日本語のページです。漢字とひらがな、カタカナを含む本文。";
    const std::string sjisBody = "<p>" + text + "</p><img src=\"/dir/i.gif\"></body></html>";
    const std::string declaration
        = "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">";
    const std::string expected = "<html><head>" + declaration + "<title>" + text
        + "</title></head><body><p>" + text + "</p><img src=\"i.gif\"></body></html>";
    struct Case
    {
        const char* name;
        std::string page;
        std::string expected;
    };
    const Case cases[] = {
        {"Shift_JIS",
            "<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
            "charset=Shift_JIS\"><title>"
                + text + "</title></head><body>" + sjisBody,
            expected},
        {"EUC-JP",
            ToEucJP("<html><head><meta http-equiv='content-type' content='text/html; "
                    "charset=EUC-JP'><title>"
                + text + "</title></head><body>" + sjisBody),
            expected},
        // A head with attributes and the short form of the declaration.
        {"UTF-8",
            ToUtf8("<html><head lang=\"ja\"><meta charset=\"utf-8\"><title>" + text
                + "</title></head><body>" + sjisBody),
            "<html><head lang=\"ja\">" + declaration + "<title>" + text + "</title></head><body><p>"
                + text + "</p><img src=\"i.gif\"></body></html>"},
        // Half-width katakana alone read as Shift_JIS kanji: the page's
        // own declaration tells.
        {"EUC-JP of half-width katakana",
            FromShiftJis("<html><head><meta http-equiv='content-type' content='text/html; "
                         "charset=EUC-JP'><title>ｶﾀｶﾅ</title></head><body><p>ﾃｽﾄ ﾍﾟｰｼﾞ</p>"
                         "<img src=\"/dir/i.gif\"></body></html>",
                ENCODING_EUCJP),
            "<html><head>" + declaration
                + "<title>ｶﾀｶﾅ</title></head><body><p>ﾃｽﾄ ﾍﾟｰｼﾞ</p><img "
                  "src=\"i.gif\"></body></html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings settings;
        const CFilterRun run = FilterPage(settings, c.page);
        EXPECT_TRUE(run.rewritten);
        EXPECT_EQ(run.output, c.expected);
    }
}

TEST(PageFilter, UTF8PagesAreShiftJisAfterwardsWithReferencesForWhatItCannotHold)
{
    const std::string declaration
        = "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">";
    // Mostly hiragana, which a guess at the bytes takes for Shift_JIS; an
    // emoji and a Hangul syllable, which Shift_JIS has no form for.
    const std::string page = u8"<html><head><meta charset=\"utf-8\"><title>こんにちは</title>"
                             u8"</head><body><p>こんにちは、せかい😀한</p><img src=\"/dir/i.gif\">"
                             u8"</body></html>";
    const std::string expected = "<html><head>" + declaration
        + "<title>こんにちは</title></head><body><p>こんにちは、せかい&#x1F600;&#xD55C;</p>"
          "<img src=\"i.gif\"></body></html>";
    const struct
    {
        const char* name;
        std::string page;
    } cases[] = {
        {"declared", page},
        {"with a byte-order mark", "\xEF\xBB\xBF" + page},
        {"undeclared",
            u8"<html><head><title>こんにちは</title></head><body><p>こんにちは、せかい"
            u8"😀한</p><img src=\"/dir/i.gif\"></body></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings settings;
        const CFilterRun run = FilterPage(settings, c.page);
        EXPECT_TRUE(run.rewritten);
        EXPECT_EQ(run.output, expected);
    }

    // A declared UTF-8 page whose characters all take two bytes, which a
    // guess at the bytes reads as pairs of Shift_JIS half-width katakana.
    {
        CSettings settings;
        const CFilterRun run = FilterPage(settings,
            u8"<html><head><meta charset=\"utf-8\"><title>Café</title></head>"
            u8"<body><p>Crème brûlée ±2° §1</p><img src=\"/dir/i.gif\"></body></html>");
        EXPECT_TRUE(run.rewritten);
        EXPECT_EQ(run.output,
            "<html><head>" + declaration
                + "<title>Caf&#xE9;</title></head><body><p>Cr&#xE8;me br&#xFB;l&#xE9;e ±2° "
                  "§1</p><img src=\"i.gif\"></body></html>");
    }

    // A page with no head element keeps no declaration of what its bytes
    // were: the Shift_JIS one takes the place of the first.
    for (const std::string& own : {std::string("<meta charset=\"utf-8\">"),
             std::string("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">"
                         "<meta charset=utf-8>")}) {
        SCOPED_TRACE(own);
        CSettings settings;
        const CFilterRun run = FilterPage(settings,
            "<!DOCTYPE html>" + own
                + u8"<title>こんにちは</title><p>せかい😀</p><img src=\"/dir/i.gif\">");
        EXPECT_TRUE(run.rewritten);
        EXPECT_EQ(run.output,
            "<!DOCTYPE html>" + declaration
                + "<title>こんにちは</title><p>せかい&#x1F600;</p><img src=\"i.gif\">");
    }

    // Script and style elements know no character references: their
    // characters are escaped as their own languages write them.
    {
        CSettings settings;
        const CFilterRun run = FilterPage(settings,
            u8"<html><head><meta charset=\"utf-8\"><STYLE type=\"text/css\">p:before { "
            u8"content: \"😀\" }</STYLE><script>var s = \"ほし😀한\";</script></head>"
            u8"<body><p>😀</p><script src=\"/dir/a.js\"></script><scripts>한</scripts>"
            u8"</body></html>");
        EXPECT_EQ(run.output,
            "<html><head>" + declaration
                + "<STYLE type=\"text/css\">p:before { content: \"\\1F600 \" }</STYLE>"
                  "<script>var s = "
                  "\"ほし\\uD83D\\uDE00\\uD55C\";</script></head><body><p>&#x1F600;</p>"
                  "<script src=\"a.js\"></script><scripts>&#xD55C;</scripts></body></html>");
    }

    // A style sheet escapes as style sheets do, and names its new encoding.
    CSettings settings;
    const CFilterRun sheet = FilterPage(settings,
        u8"@charset \"utf-8\";\nbody { background-image: url(bg.png) }\n"
        u8"p:before { content: \"ほし😀\" }\n",
        "http://site.test/dir/site.css", 0, "");
    EXPECT_TRUE(sheet.rewritten);
    EXPECT_EQ(sheet.output,
        "@charset \"Shift_JIS\";\nbody { background-image: url(bg.png) }\n"
        "p:before { content: \"ほし\\1F600 \" }\n");

    // A Shift_JIS sheet whose headers outweighed a wrong name of its own
    // loses that name too: its saved copy has no headers to outweigh it.
    const CFilterRun misnamed
        = FilterPage(settings, "@charset \"euc-jp\";\np:before { content: \"ほし\" }\n",
            "http://site.test/dir/site.css", 0, "Content-Type: text/css; charset=Shift_JIS\r\n");
    EXPECT_EQ(misnamed.output, "@charset \"Shift_JIS\";\np:before { content: \"ほし\" }\n");
}

// A page is read in pieces of 64 KiB; a character beyond the basic plane
// that ends a piece, or spans two, is still one reference.
TEST(PageFilter, ACharacterBeyondTheBasicPlaneIsOneReferenceWhereverThePiecesEnd)
{
    const std::string declaration
        = "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">";
    const std::size_t pieceBytes = 64 * 1024;
    const std::string emoji = u8"😀";
    // What follows the saved start and filler; the start alone when the
    // saved text does not begin so.
    auto after = [](const std::string& saved, const std::string& start) {
        return saved.compare(0, start.size(), start) == 0 ? saved.substr(start.size())
                                                          : saved.substr(0, 100);
    };
    for (std::size_t emojiAt : {pieceBytes - emoji.size(), pieceBytes - 2}) {
        SCOPED_TRACE(emojiAt);
        const std::string head = "<html><head><meta charset=\"utf-8\"></head><body><p>";
        const std::string filler(emojiAt - head.size(), 'a');
        CSettings settings;
        EXPECT_EQ(after(FilterPage(settings, head + filler + emoji + "</p></body></html>").output,
                      "<html><head>" + declaration + "</head><body><p>" + filler),
            "&#x1F600;</p></body></html>");

        const std::string rule = "@charset \"utf-8\";\np:before { content: \"";
        const std::string sheetFiller(emojiAt - rule.size(), 'a');
        EXPECT_EQ(after(FilterPage(settings, rule + sheetFiller + emoji + "\" }\n",
                            "http://site.test/dir/site.css", 0, "")
                            .output,
                      "@charset \"Shift_JIS\";\np:before { content: \"" + sheetFiller),
            "\\1F600 \" }\n");
    }
}

// A page in any other encoding is read in it, never as if it were
// Japanese, and saved as Shift_JIS with a reference for each character that
// Shift_JIS lacks; the page's own name for its set makes way for Shift_JIS.
TEST(PageFilter, PagesInAnyEncodingAreShiftJisWithReferencesForWhatItCannotHold)
{
    const std::string declaration
        = "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">";
    auto page = [](const std::string& meta, const std::string& title) {
        return "<html><head>" + meta + "<title>" + title
            + "</title></head><body><img src=\"/dir/i.gif\"></body></html>";
    };
    auto saved = [&](const std::string& title) {
        return "<html><head>" + declaration + "<title>" + title
            + "</title></head><body><img src=\"i.gif\"></body></html>";
    };
    auto utf16le = [](const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    };
    const struct
    {
        const char* name;
        std::string page;
        const char* headers;
        std::string saved;
    } cases[] = {
        {"ISO-8859-1",
            page("<meta charset=\"ISO-8859-1\">",
                "Cr\xE8me br\xFBl\xE9"
                "e"),
            "", saved("Cr&#xE8;me br&#xFB;l&#xE9;e")},
        {"windows-1252",
            page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
                "\x93quotes\x94 \x80 5"),
            "", saved("“quotes” &#x20AC; 5")},
        {"EUC-KR", page("<meta charset=\"euc-kr\">", "\xC7\xD1\xB1\xB9\xBE\xEE"), "",
            saved("&#xD55C;&#xAD6D;&#xC5B4;")},
        {"KOI8-R", page("<meta charset=\"koi8-r\">", "\xF0\xD2\xC9\xD7\xC5\xD4"), "",
            saved("Привет")},
        {"GB2312", page("<meta charset=\"gb2312\">", "\xBC\xF2\xCC\xE5"), "", saved("&#x7B80;体")},
        {"Big5", page("<meta charset=\"big5\">", "\xA9\x70\xA6\x6E"), "", saved("&#x59B3;好")},
        {"named by the response only", page("", "Cr\xE8me"),
            "Content-Type: text/html; charset=ISO-8859-1\r\n", saved("Cr&#xE8;me")},
        {"the response before the page", page("<meta charset=\"euc-kr\">", "Cr\xE8me"),
            "Content-Type: text/html; charset=ISO-8859-1\r\n", saved("Cr&#xE8;me")},
        {"a byte-order mark before any name",
            "\xEF\xBB\xBF" + page("<meta charset=\"iso-8859-1\">", "Cr\xC3\xA8me"),
            "Content-Type: text/html; charset=EUC-KR\r\n", saved("Cr&#xE8;me")},
        {"UTF-16 by its byte-order mark",
            utf16le(u"<html><head><meta charset=\"iso-8859-1\"><title>\u00E9\U0001F600A</title>"
                    u"</head><body><img src=\"/dir/i.gif\"></body></html>"),
            "", saved("&#xE9;&#x1F600;A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings settings;
        const CFilterRun run = FilterPage(settings, c.page, kPage, 0, c.headers);
        EXPECT_TRUE(run.rewritten);
        EXPECT_EQ(run.output, c.saved);
    }

    // A page that names nothing and has no head is named where a browser
    // looks first whenever what is saved holds more than ASCII, converted
    // or not, named by the response (which a saved copy does not keep) or
    // not, links or not, 7-bit as fetched or not; an all-ASCII page stays
    // as it came.
    auto utf16leUnmarked
        = [&utf16le](const std::u16string& text) { return utf16le(text).substr(2); };
    const struct
    {
        std::string page;
        const char* headers;
        std::string saved;
    } unnamed[] = {
        {FromShiftJis("<p>日本語のページです。漢字とひらがな。</p>", ENCODING_JIS),
            "Content-Type: text/html; charset=ISO-2022-JP\r\n",
            declaration + "<p>日本語のページです。漢字とひらがな。</p>"},
        {FromShiftJis("<p>日本語のページです。漢字とひらがな。</p>", ENCODING_JIS),
            "Content-Type: text/html\r\n",
            declaration + "<p>日本語のページです。漢字とひらがな。</p>"},
        // Hiragana in UTF-16 are bytes below 0x80.
        {utf16leUnmarked(u"<p>\u3042\u3044</p>"), "Content-Type: text/html; charset=UTF-16LE\r\n",
            declaration + "<p>あい</p>"},
        {FromShiftJis("<p>ASCII</p>", ENCODING_JIS),
            "Content-Type: text/html; charset=ISO-2022-JP\r\n", "<p>ASCII</p>"},
        {"<!DOCTYPE html><p>Cr\xE8me</p>", "Content-Type: text/html; charset=windows-1252\r\n",
            "<!DOCTYPE html>" + declaration + "<p>Cr&#xE8;me</p>"},
        {"<p>日本語</p>", "Content-Type: text/html; charset=Shift_JIS\r\n",
            declaration + "<p>日本語</p>"},
        {"<p>ASCII</p>", "Content-Type: text/html; charset=Shift_JIS\r\n", "<p>ASCII</p>"},
        {"<p>日本語</p>", "Content-Type: text/html\r\n", declaration + "<p>日本語</p>"},
        {"<p>ASCII</p>", "Content-Type: text/html\r\n", "<p>ASCII</p>"},
    };
    for (const auto& c : unnamed) {
        SCOPED_TRACE(c.page + c.headers);
        CSettings settings;
        EXPECT_EQ(FilterPage(settings, c.page, kPage, 0, c.headers).output, c.saved);
    }
}

// In a script or style sheet a character is escaped as its language escapes
// it, and keeps its meaning where a backslash escaped it already; what a
// comment, an attribute's value, a title or a text area holds opens no
// script.
TEST(PageFilter, ScriptsAndStyleSheetsKeepWhatTheirEscapesMean)
{
    const std::string declaration
        = "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">";
    CSettings settings;
    const CFilterRun run = FilterPage(settings,
        u8"<html><head><meta charset=\"utf-8\"><script>var a = \"\\é\", b = \"\\\\é\", "
        u8"c = \"é\";</script><style>p:before { content: \"\\é\" }</style></head>"
        u8"<body><!-- <script> -->é<a title=\"<style>\">é</a><p>\\é</p>"
        u8"<SCRIPT type=\"text/javascript\">x(\"é\")</SCRIPT ><p>é</p></body></html>");
    EXPECT_EQ(run.output,
        "<html><head>" + declaration
            + "<script>var a = \"\\u00E9\", b = \"\\\\\\u00E9\", c = \"\\u00E9\";</script>"
              "<style>p:before { content: \"\\E9 \" }</style></head>"
              "<body><!-- <script> -->&#xE9;<a title=\"<style>\">&#xE9;</a><p>\\&#xE9;</p>"
              "<SCRIPT type=\"text/javascript\">x(\"\\u00E9\")</SCRIPT "
              "><p>&#xE9;</p></body></html>");

    // A title and a text area hold text alone, up to their end tags.
    const CFilterRun text = FilterPage(settings,
        u8"<html><head><meta charset=\"utf-8\"><title><script>\\é</TITLE></head>"
        u8"<body><textarea rows=2><style>é</textarea ><p>é</p><script>\"é\"</script></body>"
        u8"</html>");
    EXPECT_EQ(text.output,
        "<html><head>" + declaration
            + "<title><script>\\&#xE9;</TITLE></head><body><textarea rows=2><style>&#xE9;"
              "</textarea ><p>&#xE9;</p><script>\"\\u00E9\"</script></body></html>");
}

// A page whose converted or rewritten form would pass the run's file size
// limit is refused whole: no output, no link followed. Each "ā" takes two
// bytes of UTF-8 and seven as "&#x101;"; a page without links passes the
// limit by its conversion alone, or by the Shift_JIS declaration it gets.
TEST(PageFilter, APageWhoseSavedFormWouldPassTheLimitIsRefused)
{
    std::string wide = u8"<html><body><img src=\"/dir/i.gif\">";
    while (wide.size() < 3000)
        wide += u8"ā";
    std::string links = "<html><body>";
    while (links.size() < 3000)
        links += "<a href=x>";
    std::string plain = "<p>";
    for (int i = 0; i < 700; ++i)
        plain += u8"ā";
    std::string declared = "<p>";
    for (int i = 0; i < 584; ++i)
        declared += u8"ā";
    const std::pair<const char*, const std::string&> pages[] = {
        {"converted, with a link", wide},
        {"rewritten", links},
        {"converted, without links", plain},
        {"declared, without links", declared},
    };
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        // Level 0: every page link is made absolute, each some bytes longer.
        CSettings settings(0);
        settings.fileSizeLimit = 4096;
        CQbHTMLFilter filter(&settings);
        ASSERT_TRUE(filter.MapUrl(CCheckRequest(kPage), "", FALSE, 0));
        std::string output;
        std::vector<LinkRecord> records;
        EXPECT_FALSE(filter.Filter(
            LINK_NONE, "Content-Type: text/html; charset=utf-8\r\n", page, output, records));
        EXPECT_TRUE(filter.IsOutputTooLarge());
        EXPECT_TRUE(output.empty());
        EXPECT_TRUE(records.empty());
    }
}

TEST(PageFilter, ContentIsToldByPathHeadersAndBody)
{
    struct Case
    {
        const char* url;
        const char* headers;
        const char* body;
        std::int32_t linkKind;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"http://s/dir/", "", "", LINK_NONE, CONTENT_HTML},
        {"http://s/a.HTM", "", "", LINK_NONE, CONTENT_HTML},
        {"http://s/a.css", "Content-Type: text/html\r\n", "", LINK_NONE, CONTENT_STYLESHEET},
        {"http://s/a.png", "Content-Type: text/html\r\n", "<html>", LINK_NONE, CONTENT_OTHER},
        {"http://s/a.cgi", "Server: x\r\ncontent-TYPE:  Text/HTML; charset=x\r\n", "", LINK_NONE,
            CONTENT_HTML},
        {"http://s/a.cgi", "", " \r\n<html lang=ja>", LINK_NONE, CONTENT_HTML},
        {"http://s/a.cgi", "", "<?xml", LINK_NONE, CONTENT_OTHER},
        {"http://s/a.cgi", "", "plain text", LINK_NONE, CONTENT_OTHER},
        {"http://s/a.cgi", "", "", LINK_IFRAME, CONTENT_HTML},
        {"http://s/a.js", "Content-Type: text/javascript\r\n", "var a;", LINK_SCRIPT,
            CONTENT_OTHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.body);
        EXPECT_EQ(ClassifyContent(c.linkKind, CCheckRequest(c.url), c.headers, c.body), c.kind);
    }

    // Other content passes untouched.
    CSettings settings;
    const CFilterRun image = FilterPage(settings, "GIF89a <img src=\"/x.gif\">",
        "http://site.test/dir/a.gif", 1, "Content-Type: text/html\r\n", LINK_IMAGE);
    EXPECT_FALSE(image.rewritten);
    EXPECT_TRUE(image.links.empty());
}

// A head that never closes, opened again and again, makes the head search
// scan the rest of the page from each opening: none of its links is
// followed, the page is saved as fetched (or, when it had to be converted,
// converted and named Shift_JIS), and the log says why.
TEST(PageFilter, APageThatCannotBeRewrittenInTimeIsLeftAsFetched)
{
    std::string heads;
    while (heads.size() < 512 * 1024)
        heads += "<head>";
    const std::string declaration
        = "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">";
    const struct
    {
        const char* name;
        std::string page;
        std::string saved;
        const char* logged;
    } cases[] = {
        {"as fetched", "<img src=\"a.gif\">" + heads, "<img src=\"a.gif\">" + heads,
            "リンクを時間内に書き換えられないため、取得したまま保存します: "
            "http://site.test/dir/p.html"},
        {"converted", u8"<p>日本語</p><img src=\"a.gif\">" + heads,
            declaration + "<p>日本語</p><img src=\"a.gif\">" + heads,
            "リンクを時間内に書き換えられないため、Shift_JISに変換しただけで保存します: "
            "http://site.test/dir/p.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLogRecorder log;
        CSettings settings;
        CQbHTMLFilter filter(&settings);
        ASSERT_TRUE(
            filter.MapUrl(CCheckRequest("http://me:pw@site.test/dir/p.html"), "", FALSE, 0));
        std::string output = "stale";
        std::vector<LinkRecord> links;
        EXPECT_FALSE(filter.Filter(LINK_NONE, kHtmlHeaders, c.page, output, links));
        EXPECT_TRUE(output == c.saved);
        EXPECT_TRUE(links.empty());
        EXPECT_EQ(log.Lines(), std::vector<CString> {c.logged});
    }
}

TEST(PageFilter, APageThatCannotBeNamedIsRefused)
{
    CDownloaderConfig noFolder;
    CQbHTMLFilter filter(&noFolder);
    EXPECT_FALSE(filter.MapUrl(CCheckRequest(kPage), "", FALSE, 0));

    CSettings settings;
    CQbHTMLFilter named(&settings);
    EXPECT_FALSE(named.MapUrl(CCheckRequest("http://"), "", FALSE, 0));
    ASSERT_TRUE(named.MapUrl(CCheckRequest("http://me:pw@site.test/dir/a.cgi?x=1"), "", FALSE, 2));
    EXPECT_EQ(named.GetFolderUrl(), "http://site.test/dir/");
    EXPECT_EQ(named.GetLocalName(), "site.test/dir/a.cgi_x=1");
    EXPECT_EQ(named.GetLevel(), 2);
    // A clone is a filter of the same run without a page.
    std::unique_ptr<CHTMLFilter> clone(named.Clone());
    EXPECT_EQ(clone->GetSettings(), &settings);
    EXPECT_TRUE(clone->GetLocalName().IsEmpty());
}
