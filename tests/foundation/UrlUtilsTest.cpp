#include "foundation/UrlUtils.h"
#include "foundation/UrlParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UrlUtilsTest, FragmentsAndPercentEscapes)
{
    EXPECT_EQ(RemoveUrlFragment("http://a/b#c#d"), "http://a/b#c");
    EXPECT_EQ(RemoveUrlFragment("http://a/b"), "http://a/b");
    EXPECT_EQ(RemoveUrlFragment("#"), "");
    // 0x83 0x23 would hold a "#" as its second byte in other code pages; here
    // "ソ" (0x83 0x5C) and "#" after it are told apart.
    EXPECT_EQ(RemoveUrlFragment("http://a/ソ#x"), "http://a/ソ");

    struct Case
    {
        const char* text;
        const char* encoded;
    } encodes[] = {
        {"a b&c", "a+b%26c"},
        {"-._", "%2D%2E%5F"},
        {"Az09", "Az09"},
        {"表", "%95%5C"},
        {"", ""},
    };
    for (const Case& c : encodes)
        EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;

    struct Decode
    {
        const char* text;
        std::string decoded;
    } decodes[] = {
        {"a%41+%zzb", "aA+b"},
        {"100%", "100"}, // a "%" at the end is dropped
        {"%4", "\x04"}, // fewer digits at the end
        {"%4g", "\x04"}, // reading stops at the first non-digit, both are skipped
        {"%00x", "x"}, // a zero byte is dropped
        {"%95%5C", "表"},
        {"a%2Bb", "a+b"},
    };
    for (const Decode& d : decodes)
        EXPECT_EQ(std::string(UrlDecode(d.text).Str()), d.decoded) << d.text;
}

TEST(UrlUtilsTest, CrackFillsTheParts)
{
    CCheckRequest request("http://user:pw@Example.com:8080/d/p.html?q=1#f");
    EXPECT_TRUE(request.valid);
    EXPECT_EQ(request.url, "http://user:pw@Example.com:8080/d/p.html?q=1#f");
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.hostName, "Example.com");
    EXPECT_EQ(request.userName, "user");
    EXPECT_EQ(request.password, "pw");
    EXPECT_EQ(request.urlPath, "/d/p.html");
    EXPECT_EQ(request.extraInfo, "?q=1#f");
    EXPECT_EQ(request.port, 8080);
    EXPECT_EQ(request.schemeNumber, INTERNET_SCHEME_HTTP);

    // The path is decoded; the query is left as it came.
    CUrlParts decoded("https://h/a%20b/../c?x=%41");
    EXPECT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.urlPath, "/a b/../c");
    EXPECT_EQ(decoded.extraInfo, "?x=%41");
    EXPECT_EQ(decoded.port, 443);

    CUrlParts file("file:///home/u/a b.html");
    EXPECT_TRUE(file.valid);
    EXPECT_EQ(file.hostName, "");
    EXPECT_EQ(file.urlPath, "/home/u/a b.html");
    EXPECT_EQ(file.schemeNumber, INTERNET_SCHEME_FILE);

    CUrlParts about("about:blank");
    EXPECT_TRUE(about.valid);
    EXPECT_EQ(about.scheme, "about");
}

TEST(UrlUtilsTest, CrackRefusals)
{
    CUrlParts empty;
    EXPECT_FALSE(empty.valid);
    EXPECT_EQ(empty.schemeNumber, INTERNET_SCHEME_UNKNOWN);
    EXPECT_EQ(empty.port, 0);

    for (const char* url : {
             "",
             "http:///path", // no host
             "https://",
             "ftp:///pub",
             "http://h/a%0D%0AHost:%20evil", // a decoded line break
             "http://h/a%00.html", // a decoded NUL
             "http://h/\x7F",
             "http://h:70000/",
             "no scheme here",
         }) {
        CCheckRequest request(url);
        EXPECT_FALSE(request.valid) << url;
        EXPECT_FALSE(request.Crack()) << url;
    }
}

// Kept escapes stay in the path as written, control characters' too; the
// URL is refused only for what it holds itself.
TEST(UrlUtilsTest, ACrackThatKeepsEscapesKeepsThemInThePath)
{
    const CCheckRequest kept("http://h/a%0D%0AHost:%20evil?q=%0A", UrlEscapes::Kept);
    ASSERT_TRUE(kept.valid);
    EXPECT_EQ(kept.hostName, "h");
    EXPECT_EQ(kept.GetObjectPath(), "/a%0D%0AHost:%20evil?q=%0A");
    EXPECT_EQ(CCheckRequest("http://h/a%3Fb%2F..", UrlEscapes::Kept).urlPath, "/a%3Fb%2F..");
    EXPECT_FALSE(CCheckRequest("http://h/a\r\nb", UrlEscapes::Kept).valid);
    EXPECT_FALSE(CCheckRequest("http:///a%0D", UrlEscapes::Kept).valid);
}

TEST(UrlUtilsTest, BuildGivesTheFolderUrl)
{
    struct Case
    {
        const char* url;
        const char* folder;
    } cases[] = {
        {"http://h:8080/d/p.html?q=1#f", "http://h:8080/d/"},
        {"http://h/d/e/", "http://h/d/e/"},
        {"http://h", "http://h/"},
        {"https://u:p@h:443/a/b", "https://u:p@h/a/"},
        {"ftp://u@h/pub/x.tgz", "ftp://u@h/pub/"},
        {"file:///home/u/a.html", "file:///home/u/"},
        {"http:///x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanonicalizeUrlText(c.url), c.folder) << c.url;
        CUrlParts parts(c.url);
        if (parts.valid) {
            EXPECT_EQ(parts.Build(), c.folder) << c.url;
        }
    }
}

TEST(UrlUtilsTest, FileUrlsOfLocalPaths)
{
    EXPECT_EQ(PathToFileUrl("/a/b"), "file:///a/b");
    EXPECT_EQ(PathToFileUrl("/a\\b/表.html"), "file:///a\\b/表.html");
    EXPECT_EQ(PathToFileUrl("a/b"), "file:///a/b");
    EXPECT_EQ(PathToFileUrl(""), "");
    // Cracking gives the path back.
    CUrlParts parts(PathToFileUrl("/home/u/my page.html"));
    EXPECT_TRUE(parts.valid);
    EXPECT_EQ(parts.urlPath, "/home/u/my page.html");
}

TEST(UrlUtilsTest, HttpRestsAndRelativeLinks)
{
    CString rest = "unchanged";
    EXPECT_FALSE(IsHttpUrl("http://", rest));
    EXPECT_FALSE(IsHttpUrl("HTTP://h/", rest));
    EXPECT_FALSE(IsHttpUrl("ftp://h/", rest));
    EXPECT_EQ(rest, "unchanged");
    EXPECT_TRUE(IsHttpUrl("https://h/p", rest));
    EXPECT_EQ(rest, "/h/p");
    EXPECT_TRUE(IsHttpUrl("http://x", rest));
    EXPECT_EQ(rest, "/x");

    struct Case
    {
        const char* base;
        const char* target;
        const char* link;
    } cases[] = {
        {"http://h/a/", "http://h/a/b/", "b/index.html"},
        {"http://h/a/", "http://h/a/x.html", "x.html"},
        {"http://h/a/b/", "http://h/c/d.gif", "../../c/d.gif"},
        {"http://h/a/", "https://g/x.html", "../../g/x.html"},
        {"http://h/", "http://h/", "index.html"},
        {"http://h/a", "http://h/a/x.html", ""}, // the base is no folder
        {"http://h", "http://h/x.html", ""},
        {"http://", "http://h/x.html", ""},
        {"http:///", "http://h/x.html", ""}, // a rest of two characters
        {"ftp://h/a/", "http://h/a/x.html", ""},
        {"http://h/a/", "ftp://h/a/x.html", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeRelativeUrl(c.base, c.target), c.link) << c.base << " -> " << c.target;
}

TEST(UrlUtilsTest, CanonicalizeAndCombineFitTheUrlLimit)
{
    EXPECT_EQ(CanonicalizeUrl("http://h/a b", 0), "http://h/a%20b");
    EXPECT_EQ(CombineUrl("http://h/a/b.html", "../c.html", 0), "http://h/c.html");
    EXPECT_EQ(CombineUrl("mailto:x", "y", 0), "");
    // 2084 bytes with the terminating zero.
    const std::string prefix = "http://h/";
    EXPECT_EQ(
        CanonicalizeUrl(CString(prefix + std::string(2083 - prefix.size(), 'x')), 0).GetLength(),
        2083);
    EXPECT_EQ(CanonicalizeUrl(CString(prefix + std::string(2084 - prefix.size(), 'x')), 0), "");
}

TEST(UrlUtilsTest, PasswordsOfUrlsInATextAreMasked)
{
    struct Case
    {
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {"http://user:secret@h/a", "http://user:****@h/a"},
        {"ftp://u:p@h:21/ と http://x:y@g/", "ftp://u:****@h:21/ と http://x:****@g/"},
        // The last "@" of the host part ends the password.
        {"http://u:a@b@h/", "http://u:****@h/"},
        // A user without a password, a port, an "@" only in the path.
        {"http://user@h:8080/", "http://user@h:8080/"},
        {"http://h:80/a@b:c", "http://h:80/a@b:c"},
        {"http://u:@h/", "http://u:@h/"},
        {"「本」 http://u:p@h/?q=a:b@c", "「本」 http://u:****@h/?q=a:b@c"},
        {"no URL: a:b@c", "no URL: a:b@c"},
        {"http://", "http://"},
        // The cracker reads bytes: the second byte of "ソ" is no backslash,
        // but that of the full-width blank "　" is an "@", and so is the
        // byte after UTF-8's "語", whose last byte leads a character.
        {"http://u:ソ@h/", "http://u:****@h/"},
        {"http://u:x　y/", "http://u:****@y/"},
        {"http://u:\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E@h/", "http://u:****@h/"},
        // Backslashes are slashes to a web scheme: "http:\\u:p@h\p" has a
        // user and a password; "\" ends the host part, not one that
        // a character's second byte ends in.
        {"http:\\\\u:secret@h\\p", "http:\\\\u:****@h\\p"},
        {"「HTTPS:/\\u:secret@h」", "「HTTPS:/\\u:****@h」"},
        {"ftp:\\\\u:ソ@h\\x@y", "ftp:\\\\u:****@h\\x@y"},
        {"http:\\\\h\\p@x", "http:\\\\h\\p@x"},
        {"news:\\\\u:p@h", "news:\\\\u:p@h"},
        // "ァ" ends in an "@" just before the scheme's "://".
        {"ァ://x:y@z", "ァ://x:****@z"},
        // The host part runs, as the URL is cracked, to "/", "?" or "#":
        // a user name with an "@", a password with a blank, a quote or a
        // backslash, and a URL right after another one.
        {"ftp://me@mail.example:secret@h/", "ftp://me@mail.example:****@h/"},
        {"「p」 http://u:my pass@h/のチェックを開始", "「p」 http://u:****@h/のチェックを開始"},
        {"http://u:a\"b\\c<d>'e@h/", "http://u:****@h/"},
        {"http://a:b@h,http://x:y@g/", "http://a:****@h,http://x:****@g/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskUrlPasswords(c.text), c.masked) << c.text;
}

} // namespace
