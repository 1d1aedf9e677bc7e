/*
 * Tests the WinInet-style URL calls: canonicalizing a URL, combining a relative URL with a base,
 * cracking a URL into parts and creating one from parts. Small helpers wrap each call with a fixed
 * buffer and return either the text or "!" with GetLastError, so each table row can expect success
 * or failure as a single string. The rows pin down which flags encode, decode or keep "."
 * segments, and show that decoding never yields control characters or an authority the URL did not
 * have. Further tests check the sizes reported for short buffers, and how cracking either fills
 * caller buffers or points into the URL.
 */
#include "platform/inet/WinInetUrl.h"
#include "platform/errors/WinError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The canonical form, or "!" and the error number.
std::string Canonical(const char* url, DWORD flags)
{
    // A buffer of INTERNET_MAX_URL_LENGTH bytes is far longer than any row, so a failure comes
    // from the URL rather than from the buffer.
    char buffer[INTERNET_MAX_URL_LENGTH];
    DWORD length = sizeof buffer;
    if (!InternetCanonicalizeUrlA(url, buffer, &length, flags))
        return "!" + std::to_string(GetLastError());
    // On success, length holds the characters written without the terminating zero, so it must
    // equal the string's own length.
    EXPECT_EQ(length, std::string(buffer).size());
    return buffer;
}

std::string Combined(const char* base, const char* relative, DWORD flags)
{
    char buffer[INTERNET_MAX_URL_LENGTH];
    DWORD length = sizeof buffer;
    if (!InternetCombineUrlA(base, relative, buffer, &length, flags))
        return "!" + std::to_string(GetLastError());
    return buffer;
}

// These flags are combined in several rows: no encoding, decoding of escapes, "." and ".." kept,
// only spaces encoded, and browser mode.
constexpr DWORD kCrackFlags
    = ICU_NO_ENCODE | ICU_DECODE | ICU_NO_META | ICU_ENCODE_SPACES_ONLY | ICU_BROWSER_MODE;

TEST(WinInetUrlTest, CanonicalizeFollowsTheFlags)
{
    struct Case
    {
        const char* url;
        DWORD flags;
        const char* expected;
    } cases[] = {
        {"http://h/a b", 0, "http://h/a%20b"},
        {"http://h/a/./b/../c", 0, "http://h/a/c"},
        {"http://h/../../a", 0, "http://h/a"},
        {"http://h/a/./b/../c", ICU_NO_META, "http://h/a/./b/../c"},
        {"HTTP://Host", 0, "http://Host/"},
        {"  http://h/x  ", 0, "http://h/x"},
        {"http://h/日本", 0, "http://h/%93%FA%96%7B"},
        {"http://h/a<b c", ICU_ENCODE_SPACES_ONLY, "http://h/a<b%20c"},
        {"http://h/a%41", ICU_ENCODE_PERCENT, "http://h/a%2541"},
        {"http://h/a%41%20", ICU_DECODE | ICU_NO_ENCODE, "http://h/aA "},
        {"http://h/a b?q=a b", 0, "http://h/a%20b?q=a%20b"},
        {"http://h/a b?q=a b#f g ", ICU_BROWSER_MODE, "http://h/a%20b?q=a b#f g "},
        {"http://h/a%20b?q=%20", kCrackFlags, "http://h/a b?q=%20"},
        {"http:\\\\h\\a\\b?c\\d", 0, "http://h/a/b?c%5Cd"},
        {"file:///a\\b c", kCrackFlags, "file:///a\\b c"},
        {"http://h/表\\ソ", 0, "http://h/%95%5C/%83%5C"}, // 0x5C as a second byte stays
        {"http://h/表", kCrackFlags, "http://h/表"},
        {"about:blank", 0, "about:blank"},
        {"mailto:a@b", 0, "mailto:a@b"},
        // Decoding never yields a control character: no NUL can cut a part
        // short and no line break can reach a request.
        {"http://h/a%0D%0Ab", kCrackFlags, "!12005"},
        {"http://h/a%00b", ICU_DECODE, "!12005"},
        {"http://h/a?x=%0D%0A", kCrackFlags, "http://h/a?x=%0D%0A"},
        // Nor an authority where the URL has none.
        {"http:%2F%2Fu:p@h/", kCrackFlags, "!12005"},
        {"http:\\%2Fu:p@h/", kCrackFlags, "!12005"},
        {"http:/.//h/x", 0, "!12005"},
        {"http://h/%2F%2Fx", kCrackFlags, "http://h///x"},
        {"www.example.com/a", 0, "!12005"},
        {"", 0, "!12005"},
    };
    // With flags 0, spaces are escaped, "." and ".." are removed and backslashes in the path
    // become slashes, while a backslash in the query is escaped. ICU_NO_META keeps the dot
    // segments, and under kCrackFlags the path is decoded while the query's %20 stays.
    for (const Case& c : cases)
        EXPECT_EQ(Canonical(c.url, c.flags), c.expected)
            << c.url << " flags " << std::hex << c.flags;
}

TEST(WinInetUrlTest, BufferTooSmallReportsTheSizeNeeded)
{
    // A length of 5 cannot hold 12 characters plus the zero, so the first call fails and writes
    // back 13. A retry with that length succeeds and then reports 12.
    const char* url = "http://h/abc";
    char buffer[64];
    DWORD length = 5;
    SetLastError(0);
    EXPECT_FALSE(InternetCanonicalizeUrlA(url, buffer, &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 13u); // with the terminating zero
    EXPECT_TRUE(InternetCanonicalizeUrlA(url, buffer, &length, 0));
    EXPECT_EQ(length, 12u); // without it
    EXPECT_STREQ(buffer, url);

    length = 0;
    EXPECT_FALSE(InternetCombineUrlA("http://h/a/", "b", nullptr, &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 13u);
}

TEST(WinInetUrlTest, CombineResolvesAgainstTheBase)
{
    // The base carries both a query and a fragment, so each row shows which of them survive the
    // combination.
    const char* base = "http://h/a/b/c.html?q#f";
    struct Case
    {
        const char* base;
        const char* relative;
        DWORD flags;
        const char* expected;
    } cases[] = {
        {base, "d.html", 0, "http://h/a/b/d.html"},
        {base, "../d.html", 0, "http://h/a/d.html"},
        {base, "../../../../d", 0, "http://h/d"},
        {base, "./", 0, "http://h/a/b/"},
        {base, "/x/y", 0, "http://h/x/y"},
        {base, "//other:81/x", 0, "http://other:81/x"},
        {base, "?z", 0, "http://h/a/b/c.html?z"},
        {base, "#g", 0, "http://h/a/b/c.html?q#g"},
        {base, "", 0, "http://h/a/b/c.html?q"},
        {base, "https://x/y", 0, "https://x/y"},
        {base, "img\\a.gif", 0, "http://h/a/b/img/a.gif"},
        {base, "表.html", kCrackFlags, "http://h/a/b/表.html"},
        {base, " a b.html ", 0, "http://h/a/b/a%20b.html"},
        {base, "../d", ICU_NO_META, "http://h/a/b/../d"},
        {"http://h", "x", 0, "http://h/x"},
        {"file:///home/u/a.html", "b.html", 0, "file:///home/u/b.html"},
        {"mailto:a@b", "x", 0, "!12005"},
        {"no-scheme", "x", 0, "!12005"},
    };
    // A relative path replaces the last segment, ".." stops at the root, "?z" keeps the path, "#g"
    // keeps the path and the query, and an empty relative drops only the fragment. A base without
    // a hierarchical part, such as mailto, fails, as does a base with no scheme.
    for (const Case& c : cases)
        EXPECT_EQ(Combined(c.base, c.relative, c.flags), c.expected)
            << c.base << " + " << c.relative;
}

// Holds the six text parts copied out of a cracked URL, plus the scheme number and the port; on
// failure only scheme is set, to "!" and the error number.
struct Cracked
{
    std::string scheme, host, user, password, path, extra;
    int schemeNumber;
    int port;
};

// The parts copied into buffers; "!" and the error number in `scheme` on failure.
Cracked Crack(const char* url, DWORD flags = 0)
{
    // Gives each part its own zeroed 256-byte buffer; a non-null pointer asks the call to copy
    // that part into it rather than point into the URL.
    char buffers[6][256] = {};
    URL_COMPONENTSA c {};
    c.dwStructSize = sizeof c;
    // Pointers and lengths are reached through arrays so one loop can set and check all six parts,
    // in the same order as buffers.
    LPSTR* pointers[6] = {&c.lpszScheme, &c.lpszHostName, &c.lpszUserName, &c.lpszPassword,
        &c.lpszUrlPath, &c.lpszExtraInfo};
    DWORD* lengths[6] = {&c.dwSchemeLength, &c.dwHostNameLength, &c.dwUserNameLength,
        &c.dwPasswordLength, &c.dwUrlPathLength, &c.dwExtraInfoLength};
    for (int i = 0; i < 6; ++i) {
        *pointers[i] = buffers[i];
        *lengths[i] = sizeof buffers[i];
    }
    if (!InternetCrackUrlA(url, 0, flags, &c))
        return {"!" + std::to_string(GetLastError()), "", "", "", "", "", 0, 0};
    // After success, each length is the size of the copied text without its zero.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(*lengths[i], std::string(buffers[i]).size()) << url << " part " << i;
    return {
        buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5], c.nScheme, c.nPort};
}

TEST(WinInetUrlTest, CrackSplitsIntoParts)
{
    struct Case
    {
        const char* url;
        Cracked expected;
    } cases[] = {
        {"http://user:pw@Host:8080/p/a.html?x=1#f",
            {"http", "Host", "user", "pw", "/p/a.html", "?x=1#f", INTERNET_SCHEME_HTTP, 8080}},
        {"https://h", {"https", "h", "", "", "", "", INTERNET_SCHEME_HTTPS, 443}},
        {"http://h/#top", {"http", "h", "", "", "/", "#top", INTERNET_SCHEME_HTTP, 80}},
        {"ftp://u@h/x/", {"ftp", "h", "u", "", "/x/", "", INTERNET_SCHEME_FTP, 21}},
        {"HTTP://h:/x", {"HTTP", "h", "", "", "/x", "", INTERNET_SCHEME_HTTP, 80}},
        {"http:///x", {"http", "", "", "", "/x", "", INTERNET_SCHEME_HTTP, 80}},
        {"http://[::1]:8080/x", {"http", "[::1]", "", "", "/x", "", INTERNET_SCHEME_HTTP, 8080}},
        {"file:///a/b c", {"file", "", "", "", "/a/b c", "", INTERNET_SCHEME_FILE, 0}},
        {"file://server/a", {"file", "server", "", "", "/a", "", INTERNET_SCHEME_FILE, 0}},
        {"about:blank", {"about", "", "", "", "blank", "", INTERNET_SCHEME_UNKNOWN, 0}},
        {"mailto:a@b?subject=x",
            {"mailto", "", "", "", "a@b", "?subject=x", INTERNET_SCHEME_MAILTO, 0}},
    };
    // The rows show that the port defaults from the scheme when absent or empty, that host and
    // scheme keep their case, and that a bracketed IPv6 host keeps its brackets. Query and
    // fragment arrive together in the extra info.
    for (const Case& c : cases) {
        Cracked got = Crack(c.url);
        const Cracked& want = c.expected;
        EXPECT_EQ(got.scheme, want.scheme) << c.url;
        EXPECT_EQ(got.host, want.host) << c.url;
        EXPECT_EQ(got.user, want.user) << c.url;
        EXPECT_EQ(got.password, want.password) << c.url;
        EXPECT_EQ(got.path, want.path) << c.url;
        EXPECT_EQ(got.extra, want.extra) << c.url;
        EXPECT_EQ(got.schemeNumber, want.schemeNumber) << c.url;
        EXPECT_EQ(got.port, want.port) << c.url;
    }

    struct Failure
    {
        const char* url;
        const char* error;
    } failures[] = {
        {"http://h:99999/", "!12005"},
        {"http://h:8x/", "!12005"},
        {"http://[::1/", "!12005"},
        {"http://h/a\r\nb", "!12005"},
        {"http://h/a\tb", "!12005"},
        {"no scheme", "!12006"},
        {"", "!12006"},
    };
    // A port over 65535, a non-digit in the port, an unclosed bracket and a raw CR, LF or tab each
    // give 12005, while input with no recognizable scheme gives 12006.
    for (const Failure& f : failures)
        EXPECT_EQ(Crack(f.url).scheme, f.error) << f.url;
}

TEST(WinInetUrlTest, CrackDecodesOnRequestAndRefusesControlCharacters)
{
    // ICU_DECODE unescapes the user name, the password and the path, but leaves the extra info as
    // written.
    Cracked decoded = Crack("http://a%20b:c%3Ad@h/x%20y?q=%20", ICU_DECODE);
    EXPECT_EQ(decoded.user, "a b");
    EXPECT_EQ(decoded.password, "c:d");
    EXPECT_EQ(decoded.path, "/x y");
    EXPECT_EQ(decoded.extra, "?q=%20");
    // When decoding or escaping would produce a NUL or a line feed, the whole crack fails; without
    // flags the escape just stays as text in the path.
    EXPECT_EQ(Crack("http://h/x%00y", ICU_DECODE).scheme, "!12005");
    EXPECT_EQ(Crack("http://h/x%0Ay", ICU_ESCAPE).scheme, "!12005");
    EXPECT_EQ(Crack("http://h/x%0Ay").path, "/x%0Ay");
}

TEST(WinInetUrlTest, CrackPointsIntoTheUrlOrReportsTheSizeNeeded)
{
    const char* url = "http://host/path?q";
    URL_COMPONENTSA c {};
    c.dwStructSize = sizeof c;
    c.dwHostNameLength = 1; // a null pointer with a length: point into the URL
    c.dwUrlPathLength = 1;
    ASSERT_TRUE(InternetCrackUrlA(url, 0, 0, &c));
    EXPECT_EQ(c.lpszHostName, url + 7);
    EXPECT_EQ(c.dwHostNameLength, 4u);
    EXPECT_EQ(c.lpszUrlPath, url + 11);
    EXPECT_EQ(c.dwUrlPathLength, 5u);
    EXPECT_EQ(c.lpszScheme, nullptr); // not asked for
    EXPECT_EQ(c.dwSchemeLength, 0u);

    URL_COMPONENTSA d {};
    d.dwStructSize = sizeof d;
    d.dwUrlPathLength = 1;
    SetLastError(0);
    // Decoding needs a place to write, so asking to decode a part that has no buffer is refused as
    // an invalid parameter.
    EXPECT_FALSE(InternetCrackUrlA(url, 0, ICU_DECODE, &d));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Only the first 11 bytes: the path and the query are not part of it.
    URL_COMPONENTSA e {};
    e.dwStructSize = sizeof e;
    char host[4];
    e.lpszHostName = host;
    e.dwHostNameLength = sizeof host;
    EXPECT_FALSE(InternetCrackUrlA(url, 11, 0, &e));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(e.dwHostNameLength, 5u);

    URL_COMPONENTSA wrongSize {};
    // A dwStructSize other than the size of URL_COMPONENTSA is refused before any parsing.
    wrongSize.dwStructSize = 60;
    EXPECT_FALSE(InternetCrackUrlA(url, 0, 0, &wrongSize));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Calls InternetCreateUrlA once without a buffer to learn the size, then again with exactly that
// many bytes; if the first call succeeds, the result string reports it as unexpected.
std::string Create(URL_COMPONENTSA c, DWORD flags = 0)
{
    c.dwStructSize = sizeof c;
    DWORD length = 0;
    if (InternetCreateUrlA(&c, flags, nullptr, &length))
        return "<succeeded without a buffer>";
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return "!" + std::to_string(GetLastError());
    std::string out(length, '\0');
    DWORD size = length;
    if (!InternetCreateUrlA(&c, flags, out.data(), &size))
        return "!" + std::to_string(GetLastError());
    // The first call's size counts the terminating zero and the second call's does not, so they
    // differ by one; the zero is then cut from the string.
    EXPECT_EQ(size + 1, length);
    out.resize(size);
    return out;
}

TEST(WinInetUrlTest, CreateComposesFromParts)
{
    // The part texts are writable char arrays because the string fields of URL_COMPONENTSA are
    // non-const pointers.
    char http[] = "http", h[] = "h", folder[] = "/d/", user[] = "u", pw[] = "p", file[] = "file";
    char ab[] = "/a/b/", space[] = "/a b", query[] = "?q=1 2", noSlash[] = "x";
    struct Case
    {
        URL_COMPONENTSA parts;
        DWORD flags;
        const char* expected;
    } cases[] = {
        {{0, http, 0, INTERNET_SCHEME_HTTP, h, 0, 8080, nullptr, 0, nullptr, 0, folder, 0, nullptr,
             0},
            0, "http://h:8080/d/"},
        {{0, http, 0, INTERNET_SCHEME_HTTP, h, 0, 80, nullptr, 0, nullptr, 0, folder, 0, nullptr,
             0},
            0, "http://h/d/"},
        {{0, nullptr, 0, INTERNET_SCHEME_HTTPS, h, 0, 443, nullptr, 0, nullptr, 0, folder, 0,
             nullptr, 0},
            0, "https://h/d/"},
        {{0, nullptr, 0, INTERNET_SCHEME_FTP, h, 0, 21, user, 0, pw, 0, folder, 0, nullptr, 0}, 0,
            "ftp://u:p@h/d/"},
        {{0, file, 0, INTERNET_SCHEME_FILE, nullptr, 0, 0, nullptr, 0, nullptr, 0, ab, 0, nullptr,
             0},
            0, "file:///a/b/"},
        {{0, http, 0, INTERNET_SCHEME_HTTP, h, 0, 0, nullptr, 0, nullptr, 0, noSlash, 0, nullptr,
             0},
            0, "http://h/x"},
        {{0, http, 0, INTERNET_SCHEME_HTTP, h, 1, 0, nullptr, 0, nullptr, 0, space, 2, nullptr, 0},
            0, "http://h/a"}, // explicit lengths
        {{0, http, 0, INTERNET_SCHEME_HTTP, h, 0, 0, nullptr, 0, nullptr, 0, space, 0, query, 0},
            ICU_ESCAPE, "http://h/a%20b?q=1%202"},
        {{0, nullptr, 0, INTERNET_SCHEME_UNKNOWN, h, 0, 0, nullptr, 0, nullptr, 0, folder, 0,
             nullptr, 0},
            0, "!12006"},
    };
    // A default port or port 0 is left out, and a null scheme text takes the name from the scheme
    // number. A path without a leading slash gains one, and explicit lengths cut the host to "h"
    // and the path to "/a". ICU_ESCAPE escapes spaces in the path and the extra info, while an
    // unknown scheme with no text fails with 12006.
    for (const Case& c : cases)
        EXPECT_EQ(Create(c.parts, c.flags), c.expected) << c.expected;
}

} // namespace
