// Bytes of a bookmark file that are no code page 932 character, whatever
// set the file is read in: none reaches the program's texts.
#include "Tranvek/netscape/BookmarkParser.h"
#include "Tranvek/netscape/QbBookmarkBuilder.h"
#include "foundation/TextEncoding.h"

#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using namespace std::string_literals;

const std::string kShiftJisMeta
    = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\n";
const std::string kEucJpMeta
    = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=EUC-JP\">\n";

// ASCII text as UTF-16LE with its byte-order mark.
std::string Utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Each is a space that the read counts as lost, as it counts a character
// without a form: a pair the code page leaves empty, a first byte without
// its second (the ASCII after it stands for itself), EUC-JP rows that come
// out as pairs the code page leaves empty, and zero bytes, which would end
// a text when the document is saved.
TEST(BookmarkReaderBytes, WhatIsNoCodePage932CharacterIsALostSpace)
{
    const struct
    {
        const char* name;
        std::string bytes;
        int dialect;
        const char* tree;
        int lostTitles;
        int lostUrls;
        int lostComments;
    } cases[] = {
        {"an undefined pair in a Shift_JIS file",
            kShiftJisMeta
                + "<DT><A HREF=\"http://a/\">a\x87\xC3"
                  "b</A>\n<DD>c\xEB\x9F"
                  "d\n",
            0, "A a b http://a/ now 0 now // c d\n", 1, 0, 1},
        {"a first byte without its second before markup",
            kShiftJisMeta + "<DT><A HREF=\"http://a/\x81\">\x83\x75\x83</A>\n", 0,
            "A ブ  http://a/  now 0 now\n", 1, 1, 0},
        {"our own version 4 export whose bytes were broken",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<!-- これは自動生成されたファイルです。\r\n"
            "<DT><A HREF=\"http://a/\">x\xFC\xFC</A>\r\n",
            0, "A x  http://a/ now 0 now\n", 1, 0, 0},
        {"zero bytes in a title, an address and a comment",
            "<DT><A HREF=\"http://a/\0x\">t\0\0u</A>\n<DD>c\0d\n"s, 0,
            "A t  u http://a/ x now 0 now // c d\n", 1, 1, 1},
        {"a zero character in a UTF-16 file",
            Utf16("<DT><A HREF=\"http://a/\">t") + std::string(2, '\0')
                + Utf16("u</A>\n").substr(2),
            1, "A t u http://a/ now 0 now\n", 1, 0, 0},
        {"lines guessed one by one, a lost character after a pair made a space",
            "<DT><A HREF=\"http://a/\">x\x87\xC3"
            "y</A>\n"
            "<DT><A HREF=\"http://b/\">p\xE2\x98\x83</A>\n",
            1, "A x y http://a/ now 0 now\nA p  http://b/ now 0 now\n", 2, 0, 0},
        {"EUC-JP rows the code page leaves empty, and a first byte before markup",
            kEucJpMeta + "<DT><A HREF=\"http://a/\">" + ToEucJP("日本")
                + "\xFE\xFE\xF5\xA1\xFB</A>\n",
            0, "A 日本    http://a/ now 0 now\n", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQbBookmarkBuilder builder;
        CBookmarkParser parser(&builder);
        const std::string path = WriteTestFile("bookmarks.htm", c.bytes);
        const auto now = static_cast<std::int32_t>(std::time(nullptr));
        ASSERT_TRUE(c.dialect == 1 ? parser.ParseVersion6File(path.c_str())
                                   : parser.ParseVersion4File(path.c_str()));
        EXPECT_EQ(CString(c.tree), TreeText(builder.GetRoot(), now));
        EXPECT_EQ(c.lostTitles, parser.GetSummary().lostTitles);
        EXPECT_EQ(c.lostUrls, parser.GetSummary().lostUrls);
        EXPECT_EQ(c.lostComments, parser.GetSummary().lostComments);
    }
}

} // namespace
