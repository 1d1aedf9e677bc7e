/*
 * Tests that Internet shortcut files are written and read back correctly. Each test creates its
 * files in a fresh temporary folder through testenv. The tests check the exact bytes written, and
 * the URL, title and file times read back. The write cases cover round trips, code page 932 text
 * that also parses as UTF-8, a failure forced through the atomic-write hook, and refused input.
 * The read cases feed hand-written bytes in several encodings and layouts. The last test checks
 * that the browser window list finds no window and gives no title.
 */
#include "foundation/InternetShortcut.h"
#include "foundation/BrowserWindowList.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps a std::string in a CString, so paths built by std::string concatenation can be handed to
// the shortcut functions.
CString C(const std::string& text)
{
    return CString(text);
}

TEST(InternetShortcutTest, WrittenShortcutReadsBack)
{
    std::string folder = testenv::MakeTempFolder("shortcut");
    // The file name holds double-byte characters, so the title read back must be the name without
    // its .url ending, here 日本の頁.
    CString path = C(folder + "/日本の頁.url");
    const CString url = "http://example.com/表?q=1";
    ASSERT_TRUE(WriteInternetShortcut(path, url));
    // The file holds one section and one key with CR LF line ends, and the URL's bytes are written
    // as given, with no escaping.
    EXPECT_EQ(testenv::ReadFileBytes(ToFileSystemPath(path.Str())),
        "[InternetShortcut]\r\nURL=http://example.com/表?q=1\r\n");
    CString readUrl, title;
    ASSERT_TRUE(ReadInternetShortcut(path, readUrl, title));
    EXPECT_EQ(readUrl, url);
    EXPECT_EQ(title, "日本の頁");

    // Code page 932 bytes that also read as UTF-8 ("ﾃｽﾄｱ" is C3 BD C4 B1).
    for (const CString& ambiguous : {CString("http://x/ﾃｽﾄｱ"), CString("http://x/ﾃ殺")}) {
        // Each address is read back with ReadInternetShortcutUrl, which takes no title; the read
        // must keep the bytes as code page 932 and not reinterpret them as UTF-8.
        ASSERT_TRUE(WriteInternetShortcut(path, ambiguous));
        ASSERT_TRUE(ReadInternetShortcutUrl(path, readUrl));
        EXPECT_EQ(readUrl, ambiguous);
    }

    std::int32_t created = 0, modified = 0;
    // This body uses bare LF line ends. The last argument is the time that
    // ReadInternetShortcutWithTimes must report as modified; the creation time is only checked to
    // be positive.
    testenv::WriteFileBytesAt(
        ToFileSystemPath(path.Str()), "[InternetShortcut]\nURL=http://h/\n", 1000000000);
    ASSERT_TRUE(ReadInternetShortcutWithTimes(path, readUrl, title, created, modified));
    EXPECT_EQ(modified, 1000000000);
    EXPECT_GT(created, 0);
}

TEST(InternetShortcutTest, WriteReportsItsRealResult)
{
    std::string folder = testenv::MakeTempFolder("shortcut");
    CString path = C(folder + "/a.url");
    ASSERT_TRUE(WriteInternetShortcut(path, "http://old/"));
    // While this hook returns true, every atomic write fails. The previous hook is put back at
    // once, so the read below and later tests use the normal path.
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([](const CString&) { return true; });
    EXPECT_FALSE(WriteInternetShortcut(path, "http://new/"));
    SetAtomicWriteFailureHook(previous);
    CString url;
    ASSERT_TRUE(ReadInternetShortcutUrl(path, url));
    EXPECT_EQ(url, "http://old/") << "a failed write leaves the old file";

    // A URL holding CR LF would add a line of its own to the file, so the write must be refused.
    EXPECT_FALSE(WriteInternetShortcut(path, "http://x/\r\nIconFile=/etc/passwd"));
    // A path into a folder that does not exist must also report failure.
    EXPECT_FALSE(WriteInternetShortcut(C(folder + "/missing/b.url"), "http://h/"));
}

TEST(InternetShortcutTest, HandWrittenFilesReadByTheirSection)
{
    std::string folder = testenv::MakeTempFolder("shortcut");
    struct Case
    {
        const char* name;
        std::string bytes;
        bool read;
        CString url;
    };
    // Each case gives raw file bytes, whether the read succeeds, and the URL expected afterwards;
    // on failure the URL must be emptied, not left as "stale". In the extra-sections case the key
    // matches whatever its case, spaces around the key and value are dropped, and the first URL of
    // the [InternetShortcut] section wins over a later one and over other sections.
    const Case cases[] = {
        {"CR LF", "[InternetShortcut]\r\nURL=http://a/\r\n", true, "http://a/"},
        {"UTF-8 without a byte-order mark", u8"[InternetShortcut]\nURL=http://a/日本\n", true,
            "http://a/日本"},
        {"code page 932", "[InternetShortcut]\nURL=http://a/\x93\xFA\x96\x7B\n", true,
            "http://a/日本"},
        {"extra sections and keys",
            "[DEFAULT]\r\nBASEURL=http://base/\r\n[InternetShortcut]\r\nIconIndex=0\r\n"
            "url = http://a/ \r\nURL=http://second/\r\n[Other]\r\nURL=http://other/\r\n",
            true, "http://a/"},
        {"URL only in another section", "[Other]\nURL=http://other/\n[InternetShortcut]\n", false,
            ""},
        {"empty URL", "[InternetShortcut]\nURL=\n", false, ""},
        // A lone carriage return is no part of the address.
        {"a carriage return inside the URL", "[InternetShortcut]\r\nURL=http://a/\rb.html\r\n",
            true, "http://a/b.html"},
        {"a URL of carriage returns alone", "[InternetShortcut]\nURL=\r\r\n", false, ""},
        // Bytes of neither set, and characters code page 932 lacks, are
        // escaped as a browser sends them.
        {"a character code page 932 lacks", u8"[InternetShortcut]\nURL=http://a/caf\u00E9/日本\n",
            true, "http://a/caf%C3%A9/日本"},
        {"bytes that are no character", "[InternetShortcut]\nURL=http://a/\xEF\xFEx/caf\xE9\n",
            true, "http://a/%EF\xFEx/caf%E9"},
        {"no INI text at all",
            std::string("\x7F"
                        "ELF\0\0\x01",
                7),
            false, ""},
    };
    for (const Case& test : cases) {
        CString path = C(folder + "/case.url");
        testenv::WriteFileBytes(path.Str(), test.bytes);
        CString url = "stale";
        // Compared through != FALSE because the reader returns a BOOL, not a bool.
        EXPECT_EQ(ReadInternetShortcutUrl(path, url) != FALSE, test.read) << test.name;
        EXPECT_EQ(url, test.url) << test.name;
    }
    CString url;
    EXPECT_FALSE(ReadInternetShortcutUrl(C(folder + "/missing.url"), url));
    EXPECT_FALSE(ReadInternetShortcutUrl(C(folder), url)) << "a folder";
    // A relative name must fail even though a file by that name exists in the test folder.
    EXPECT_FALSE(ReadInternetShortcutUrl("case.url", url)) << "a relative path";
}

TEST(InternetShortcutTest, TitleComesFromANameEndingInUrl)
{
    std::string folder = testenv::MakeTempFolder("shortcut");
    const std::string body = "[InternetShortcut]\nURL=http://h/\n";
    // Both case spellings of the extension count, and the title is the name without it.
    for (const char* name : {"Site.URL", "Site.Url"}) {
        testenv::WriteFileBytes(folder + "/" + name, body);
        CString url, title;
        EXPECT_TRUE(ReadInternetShortcut(C(folder + "/" + name), url, title)) << name;
        EXPECT_EQ(title, "Site") << name;
    }
    testenv::WriteFileBytes(folder + "/Site.txt", body);
    CString url, title;
    // A name that does not end in .url makes the call report failure, yet the URL is still filled
    // in.
    EXPECT_FALSE(ReadInternetShortcut(C(folder + "/Site.txt"), url, title));
    EXPECT_EQ(url, "http://h/") << "read all the same";
}

TEST(InternetShortcutTest, NoBrowserWindowIsListed)
{
    CBrowserWindowList windows;
    EXPECT_FALSE(windows.Refresh());
    // With no window listed, a title lookup for any URL gives an empty string.
    EXPECT_EQ(windows.FindByURL("http://example.com/"), nullptr);
    EXPECT_EQ(GetBrowserWindowTitle("http://example.com/"), "");
}

} // namespace
