/*
 * Tests how a page URL becomes a relative path under the save folder: server first, then path,
 * then query. Non-default ports are joined to the server with "_". Escapes are decoded, and
 * characters a file name cannot hold become "_". Dot segments are defused, and long names are cut
 * to fit beside the folder. A capture gets the time set by SetTimeForTesting. MakeLocalFileName
 * keeps the scheme on its result, and LocalNameToPath strips it again.
 */
#include "checker/LocalFileName.h"

#include "foundation/StringUtils.h"
#include "platform/time/WinTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Short enough that no case using it is cut; the later tests show that the folder's length counts
// against kMaxSavedPathLength.
const CString kFolder = "/home/user/Documents/Quibel/save/";

TEST(LocalFileNameTest, PagesAreLaidOutByServerAndPath)
{
    struct Case
    {
        const char* url;
        const char* path;
    };
    const Case cases[] = {
        {"http://S/", "S/index.html"},
        {"http://S", "S/index.html"},
        {"http://S/dir/", "S/dir/index.html"},
        {"http://S/dir/page.html", "S/dir/page.html"},
        {"http://S/cgi/list.cgi?a=1&amp;b=2", "S/cgi/list.cgi_a=1&b=2"},
        {"http://S/a.cgi?q=1#top", "S/a.cgi_q=1"},
        {"http://S/a.html#top", "S/a.html"},
        {"http://S:8080/x.html", "S_8080/x.html"},
        {"https://S/", "S_443/index.html"},
        {"http://S:80/x", "S/x"},
        {"ftp://S/pub/file.txt", "S_21/pub/file.txt"},
        {"http://S/my%20page.html", "S/my page.html"},
        {"http://S/%E6%97%A5.html", "S/\xE6\x97\xA5.html"},
        {"http://S/a:b|c*d.html?x/y", "S/a_b_c_d.html_x_y"},
        // An escaped "#" belongs to the name: decoded, it would start a
        // fragment and name another page's file ("S/tags/c", "S/dir/index.html").
        {"http://S/tags/c%23", "S/tags/c_"},
        {"http://S/dir/%23x.html#top", "S/dir/_x.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // FALSE asks for a page's own name, with no capture time in it.
        EXPECT_EQ(MakePageFileName(c.url, kFolder, FALSE), c.path);
    }
}

TEST(LocalFileNameTest, UrlsDifferingInAReplacedCharacterShareAFile)
{
    // ":" and ";" both become "_", so these two pages are expected to share one file.
    EXPECT_EQ(MakePageFileName("http://S/a:b.html", kFolder, FALSE),
        MakePageFileName("http://S/a;b.html", kFolder, FALSE));
}

TEST(LocalFileNameTest, CapturedPagesGetTheTimeAfterTheirPath)
{
    std::tm fields {};
    fields.tm_year = 2024 - 1900;
    fields.tm_mon = 0;
    fields.tm_mday = 2;
    fields.tm_hour = 3;
    fields.tm_min = 4;
    fields.tm_sec = 5;
    // -1 leaves daylight saving to the library, so the stamp reads back as the fields set it, in
    // fourteen digits from year to second.
    fields.tm_isdst = -1;
    SetTimeForTesting(MkTime64(&fields));
    EXPECT_EQ(MakePageFileName("http://S/dir/page.html", kFolder, TRUE),
        "S/dir/page.html_20240102030405");
    // With a query, the stamp goes between the path and "_a=1", not at the very end.
    EXPECT_EQ(
        MakePageFileName("http://S/list.cgi?a=1", kFolder, TRUE), "S/list.cgi_20240102030405_a=1");

    // Without a time the capture would take the page's own file.
    SetTimeForTesting(-1);
    EXPECT_EQ(MakePageFileName("http://S/dir/page.html", kFolder, TRUE), "");
    // Clears the fixed time so that later tests do not see it.
    SetTimeForTesting(std::nullopt);
}

// Only a segment that is exactly "." or ".." counts, so "_..", "..." and ".._x" pass.
bool HasDotSegment(const CString& path)
{
    for (const CString& segment : SplitString(path, "/"))
        if (segment == "." || segment == "..")
            return true;
    return false;
}

TEST(LocalFileNameTest, NamesNeverClimbOutOfTheSaveFolder)
{
    struct Case
    {
        const char* url;
        const char* path;
    };
    // Encoded, double-encoded and backslash-separated dots are all guarded with a leading "_".
    // "..?x" needs no guard because the query joins it into ".._x".
    const Case cases[] = {
        {"http://S/../../etc/passwd", "S/_../_../etc/passwd"},
        {"http://S/%2e%2e/%2E%2E/etc/passwd", "S/_../_../etc/passwd"},
        {"http://S/.%2e/x", "S/_../x"},
        {"http://S/%252e%252e/x", "S/_../x"},
        {"http://S/a\\..\\..\\b", "S/a/_../_../b"},
        {"http://S/a%5c..%5c..%5cb", "S/a/_../_../b"},
        {"http://../x", "_../x"},
        {"http://./x", "_./x"},
        {"http://S/./x", "S/_./x"},
        {"http://S/..", "S/_.."},
        {"http://S/../", "S/_../index.html"},
        {"http://S/..?x", "S/.._x"},
        {"http://S/...", "S/..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CString path = MakePageFileName(c.url, kFolder, FALSE);
        EXPECT_EQ(path, c.path);
        EXPECT_FALSE(HasDotSegment(path));
    }

    // A segment that only the cut makes ".." is guarded within the room.
    const CString folder(' ', kMaxSavedPathLength - 4);
    EXPECT_EQ(
        MakeLocalFileName("http://S/..abc", folder, "", kMaxSavedPathLength, TRUE), "http://S/_.");
}

TEST(LocalFileNameTest, GuardedNamesStayWithinTheLimit)
{
    std::string climbing = "http://S/";
    for (int i = 0; i < 80; ++i)
        climbing += "../";
    std::string dots = "http://S/";
    for (int i = 0; i < 120; ++i)
        dots += "./";
    // Every case here is far longer than any of the rooms tried, so each result is both cut and
    // guarded.
    const std::string cases[] = {climbing + "x", dots + "x", climbing + "..", dots + ".",
        "http://S/" + std::string(300, '.'), climbing + "%2e%2e/%2E./..\\..\\x"};
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        for (int room : {30, 64, 200}) {
            const CString folder(' ', kMaxSavedPathLength - room);
            const CString path = MakePageFileName(url.c_str(), folder, FALSE);
            ASSERT_FALSE(path.IsEmpty()) << room;
            EXPECT_LE(folder.GetLength() + path.GetLength(), kMaxSavedPathLength) << room;
            EXPECT_FALSE(HasDotSegment(path)) << room << " " << path.GetString();
        }
    }
}

TEST(LocalFileNameTest, LongNamesAreCutToWholeCharacters)
{
    std::string longPath = "http://S/";
    for (int i = 0; i < 200; ++i)
        longPath += "\x8a\xbf"; // 漢
    // 259 less 34 leaves 225 bytes: "S/" and 111 characters, not half a 112th.
    const CString folder(' ', 34);
    CString name = MakeLocalFileName(longPath.c_str(), folder, "", kMaxSavedPathLength, TRUE);
    EXPECT_EQ(name, CString("http://S/") + CString(std::string(longPath, 9, 222)));

    // A cut that ends in "/" drops it: "S/a/" is cut to 4 bytes.
    EXPECT_EQ(MakeLocalFileName("http://S/a/bcdef", CString(' ', kMaxSavedPathLength - 4), "",
                  kMaxSavedPathLength, TRUE),
        "http://S/a");
}

TEST(LocalFileNameTest, FolderNamesKeepTheirSlash)
{
    EXPECT_EQ(MakeLocalFileName("http://S/dir/", kFolder, "", kMaxSavedPathLength, FALSE),
        "http://S/dir/");
    // TRUE turns a folder URL into its index.html, while FALSE keeps the trailing slash.
    EXPECT_EQ(MakeLocalFileName("http://S/dir/", kFolder, "", kMaxSavedPathLength, TRUE),
        "http://S/dir/index.html");
}

TEST(LocalFileNameTest, NoNameWhenNoneCanBeMade)
{
    // Only http, https and ftp names lose their scheme on the way to a path.
    const char* urls[] = {"", "not a url", "file:///tmp/x.html", "about:blank", "http://S/a%0Ab",
        "http:// /x", "gopher://S/x", "news://S/x", "file://S/x", "x-app://S/x"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(MakePageFileName(url, kFolder, FALSE), "");
    }
    // No room left beside the folder.
    EXPECT_EQ(MakeLocalFileName(
                  "http://S/x", CString(' ', kMaxSavedPathLength), "", kMaxSavedPathLength, TRUE),
        "");
}

TEST(LocalFileNameTest, NameToPath)
{
    struct Case
    {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"http://S/dir/a.html", "S/dir/a.html"},
        {"https://S_443/a.html", "S_443/a.html"},
        {"ftp://S_21/a.txt", "S_21/a.txt"},
        {"http://https://S/a", "https://S/a"},
        {"HTTP://S/a", "HTTP://S/a"},
        {"http://S/a.html#x#y", "S/a.html#x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalNameToPath(c.name), c.path);
    }
}

} // namespace
