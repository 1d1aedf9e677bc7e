#include "Tranvek/netscape/BookmarkParser.h"
#include "Tranvek/netscape/BookmarkWriter.h"
#include "Tranvek/netscape/QbBookmarkBuilder.h"
#include "Tranvek/plugin/ConvertListener.h"
#include "foundation/TextEncoding.h"
#include "model/GlobalDataTransfer.h"
#include "model/QbFileData.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/text/CodePage.h"
#include "platform/text/EucJpDecoder.h"

#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// Every call the reader makes, one line each.
class CRecordingBuilder : public CBookmarkBuilder
{
public:
    void Title(const CString& text) override { events += "Title " + text + "\n"; }
    void OpenFoldedFolder(std::int32_t addDate, const CString& title) override
    {
        events.AppendFormat("Folded %d ", addDate);
        events += title + "\n";
    }
    void OpenFolder(std::int32_t addDate, const CString& title) override
    {
        events.AppendFormat("Open %d ", addDate);
        events += title + "\n";
    }
    void AddURL(const CString& url, std::int32_t addDate, std::int32_t lastVisit,
        std::int32_t lastModified, const CString& title) override
    {
        events += "URL " + url;
        events.AppendFormat(" %d %d %d ", addDate, lastVisit, lastModified);
        events += title + "\n";
    }
    void CloseFolder() override { events += "Close\n"; }
    void Separator() override { events += "HR\n"; }
    void Description(const CString& text) override { events += "DD " + text + "\n"; }
    void DescriptionContinued(const CString& text) override { events += "DD+ " + text + "\n"; }

    CString events;
};

CString EventsOf(const StdStringVector& lines, BOOL decodeEntities)
{
    CRecordingBuilder builder;
    CBookmarkParser parser(&builder);
    parser.Parse(lines, decodeEntities);
    return builder.events;
}

struct LineCase
{
    const char* name;
    StdStringVector lines;
    BOOL decodeEntities;
    const char* events;
};

TEST(BookmarkReader, ClassifiesLinesAsBrowsersWriteThem)
{
    const LineCase cases[] = {
        {"folded folder in lower case", {R"(<dt><h3 folded add_date="1000">Title</h3>)"}, FALSE,
            "Folded 1000 Title\n"},
        {"FOLDED after other attributes", {R"(<DT><H3 ADD_DATE="5" FOLDED>F</H3>)"}, FALSE,
            "Folded 5 F\n"},
        {"folder without attributes", {"<DT><H3>Plain</H3>"}, FALSE, "Open 0 Plain\n"},
        {"bookmark attributes in any order",
            {R"(<DT><A ADD_DATE="1" LAST_MODIFIED="3" HREF="http://a/" LAST_VISIT="2">t</A>)"},
            FALSE, "URL http://a/ 1 2 3 t\n"},
        {"single-quoted and bare values", {"<DT><A HREF='http://b/' ADD_DATE=7>t</A>"}, FALSE,
            "URL http://b/ 7 0 0 t\n"},
        {"'>' inside a quoted value", {R"(<DT><A HREF="http://c/?q=a>b">t</A>)"}, FALSE,
            "URL http://c/?q=a>b 0 0 0 t\n"},
        {"blanks around the tags", {"\t\t<DT> <A  HREF = \"http://d/\" >t</A>  "}, FALSE,
            "URL http://d/ 0 0 0 t\n"},
        {"dates in milliseconds, microseconds and past what 32-bit seconds hold",
            {R"(<DT><A HREF="u" ADD_DATE="1700000000123" LAST_VISIT="1700000000123456" LAST_MODIFIED="4102444800">t</A>)",
                R"(<DT><A HREF="v" ADD_DATE="99999999999" LAST_VISIT="-5" LAST_MODIFIED="12x">t</A>)",
                R"(<DT><A HREF="w" ADD_DATE="1700000000123456789" LAST_VISIT="1700000000.75" LAST_MODIFIED="1.5e9">t</A>)"},
            FALSE,
            "URL u 1700000000 1700000000 2147483647 t\nURL v 2147483647 -5 0 t\n"
            "URL w 1700000000 1700000000 0 t\n"},
        {"dates of ten digits and fewer, with zeros or blanks before them",
            {R"(<DT><A HREF="u" ADD_DATE="0001" LAST_VISIT="2147483648" LAST_MODIFIED="2147483647">t</A>)",
                R"(<DT><A HREF="v" ADD_DATE=" 12" LAST_VISIT="0" LAST_MODIFIED="">t</A>)"},
            FALSE, "URL u 1 2147483647 2147483647 t\nURL v 12 0 0 t\n"},
        {"missing closing tags", {R"(<DT><H3 ADD_DATE="2">open)", R"(<DT><A HREF="u">no end)"},
            FALSE, "Open 2 open\nURL u 0 0 0 no end\n"},
        {"an anchor without an address is no bookmark, one with an empty address is",
            {R"(<DT><A NAME="x">t</A>)", "<DD>ignored", R"(<DT><A HREF="">t</A>)"}, FALSE,
            "URL  0 0 0 t\n"},
        {"description over lines keeps its line breaks",
            {R"(<DT><A HREF="u">t</A>)", "<DD>note<BR>", "more text", "  indented<br/>and more", "",
                "</DL><p>"},
            FALSE, "URL u 0 0 0 t\nDD note\r\nmore text\r\n  indented\r\nand more\nClose\n"},
        {"description lines that start with markup are kept",
            {R"(<DT><A HREF="u">t</A>)", "<DD>first", "<注意> second",
                "<b>third</b> <a href=x>x</a>", "< 5", R"(<DT><A HREF="v">t</A>)"},
            FALSE,
            "URL u 0 0 0 t\nDD first\r\n<注意> second\r\n<b>third</b> <a href=x>x</a>\r\n< "
            "5\nURL v 0 0 0 t\n"},
        {"a lone carriage return breaks a description's line, one before a line feed does not",
            {R"(<DT><A HREF="u">t</A>)", "<DD>one\rtwo\r\r", "three\r", R"(<DT><A HREF="v">t</A>)",
                "first\rsecond\r"},
            FALSE, "URL u 0 0 0 t\nDD one\r\ntwo\r\nthree\nURL v 0 0 0 t\nDD+ first\r\nsecond\n"},
        {"text lines after an item without <DD> are its description",
            {R"(<DT><A HREF="u">t</A> same line)", "next line", "  and more  ", "<p>"}, FALSE,
            "URL u 0 0 0 t\nDD+ next line\nDD+ \r\nand more\n"},
        {"a separator and a bookmark on one line",
            {R"(    <HR>    <DT><A HREF="http://a/" ADD_DATE="1">a</A>)"}, FALSE,
            "HR\nURL http://a/ 1 0 0 a\n"},
        {"a bookmark on the heading's line",
            {R"(<H1>Bookmarks</H1><DL><p><DT><A HREF="http://a/">a</A>)"}, FALSE,
            "Title Bookmarks\nURL http://a/ 0 0 0 a\n"},
        {"several items on one line",
            {R"(<DL><p><DT><H3 ADD_DATE="1">F</H3><DL><p><DT><A HREF="http://a/">a</A><DD>d<DT><A HREF="http://b/">b</A></DL><p><HR><DT><A HREF="http://c/">c</A></DL><p>)"},
            FALSE,
            "Open 1 F\nURL http://a/ 0 0 0 a\nDD d\nURL http://b/ 0 0 0 b\nClose\nHR\nURL "
            "http://c/ 0 0 0 c\nClose\n"},
        {"a tag, an address and a title broken over lines",
            {"<DT><A", R"(   HREF="http://a/very)", R"(long/path" ADD_DATE="5")",
                R"(   LAST_VISIT="6">a title)", "    over lines</A>", R"(<DT><H3 FOLDED)",
                R"(ADD_DATE="7">a)", "folder</H3>"},
            FALSE, "URL http://a/verylong/path 5 6 0 a title over lines\nFolded 7 a folder\n"},
        {"a quote that never closes ends with its line",
            {R"(<DT><A HREF="http://a/>broken</A>)", R"(<DT><A HREF="http://b/">b</A>)"}, FALSE,
            "URL http://a/>broken</A> 0 0 0 \nURL http://b/ 0 0 0 b\n"},
        {"a title without its closing tag ends at the next item",
            {R"(<DT><A HREF="http://a/">a<DT><A HREF="http://b/">b</A>)"}, FALSE,
            "URL http://a/ 0 0 0 a\nURL http://b/ 0 0 0 b\n"},
        {"a comment hides what it holds, and one that never closes ends with its line",
            {"<!-- over", R"(<DT><A HREF="http://a/">a</A> -->)",
                R"(<DT><A HREF="http://b/">b</A>)", "<!-- never closed",
                R"(<DT><A HREF="http://c/">c</A>)"},
            FALSE, "URL http://b/ 0 0 0 b\nURL http://c/ 0 0 0 c\n"},
        {"description of a folder, after its list opens",
            {"<DT><H3>F</H3>", "<DL><p>", "<DD>about F"}, FALSE, "Open 0 F\nDD about F\n"},
        {"descriptions after a separator or a closing line are nobody's",
            {R"(<DT><A HREF="u">t</A>)", "<HR>", "<DD>lost", "text", "</DL><p>", "<DD>lost"}, FALSE,
            "URL u 0 0 0 t\nHR\nClose\n"},
        {"text before any item is nobody's", {"stray text", "<DD>stray"}, FALSE, ""},
        {"closing lines, damaged or not", {"</DL><p>", "</dl>", "</DL ><P>"}, FALSE,
            "Close\nClose\nClose\n"},
        {"heading with attributes", {R"(<H1 LAST_MODIFIED="1">My Bookmarks</H1>)"}, FALSE,
            "Title My Bookmarks\n"},
        {"lines of the file's head",
            {"<!DOCTYPE NETSCAPE-Bookmark-file-1>", "<!-- \"unclosed", "<TITLE>t</TITLE>",
                R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">)", "<DL><p>",
                "<p>"},
            FALSE, ""},
        {"entities decoded once, in every text",
            {R"(<DT><A HREF="http://e/?a=1&amp;b=2">A &amp;lt; B &quot;q&quot; &#39;s&#x27; &#12354;</A>)",
                "<DD>x &gt; y &#0; &bogus;"},
            TRUE, "URL http://e/?a=1&b=2 0 0 0 A &lt; B \"q\" 's' あ\nDD x > y &#0; &bogus;\n"},
        {"entities kept as written without decoding",
            {R"(<DT><A HREF="http://e/?a=1&amp;b=2">A &amp;lt; B</A>)"}, FALSE,
            "URL http://e/?a=1&amp;b=2 0 0 0 A &amp;lt; B\n"},
        {"escaped markup in a title stays text",
            {R"(<DT><A HREF="u">&lt;/A&gt; &lt;HR&gt;</A>)", R"(<DT><H3>&lt;/H3&gt;</H3>)"}, TRUE,
            "URL u 0 0 0 </A> <HR>\nOpen 0 </H3>\n"},
        {"a character without a code page 932 form", {"<DT><A HREF=\"u\">&#x1F600;!</A>"}, TRUE,
            "URL u 0 0 0  !\n"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(CString(c.events), EventsOf(c.lines, c.decodeEntities)) << c.name;
}

TEST(BookmarkReader, ReportsEveryLineAsReadToItsListeners)
{
    CRecordingBuilder builder;
    CBookmarkParser parser(&builder);
    CRecordingListener listener;
    CRecordingListener removed;
    parser.AddListener(&listener);
    parser.AddListener(&removed);
    parser.AddListener(&removed);
    parser.RemoveListener(&removed);
    parser.Parse({"<DL><p>", "  <DT><H3>F</H3>", ""});
    EXPECT_EQ(CString("start 3\n0 <DL><p>\n1   <DT><H3>F</H3>\n2 \nend\n"), listener.events);
    EXPECT_EQ(CString(), removed.events);
}

// The reader and the model builder over a file, as the converter runs them.
struct CImport
{
    CImport()
        : parser(&builder)
    {
        parser.AddListener(&listener);
    }

    BOOL Read(const std::string& bytes, int dialect)
    {
        const std::string path = WriteTestFile("bookmarks.htm", bytes);
        now = static_cast<std::int32_t>(std::time(nullptr));
        return dialect == 1 ? parser.ParseVersion6File(path.c_str())
                            : parser.ParseVersion4File(path.c_str());
    }

    CString Tree() const { return TreeText(builder.GetRoot(), now); }

    CQbBookmarkBuilder builder;
    CBookmarkParser parser;
    CRecordingListener listener;
    std::int32_t now = 0;
};

TEST(BookmarkReader, EmptyFileGivesTheDefaultRootAlone)
{
    CImport import;
    ASSERT_TRUE(import.Read("", 0));
    EXPECT_EQ(CString("start 0\nend\n"), import.listener.events);
    EXPECT_EQ(CString("ブックマーク"), import.builder.GetRoot()->GetTitle());
    EXPECT_TRUE(import.builder.GetRoot()->GetChildren()->empty());
}

TEST(BookmarkReader, FileThatCannotBeReadGivesFalse)
{
    CImport import;
    const std::string folder = testenv::MakeTempFolder("unreadable");
    EXPECT_FALSE(import.parser.ParseVersion4File((folder + "/missing.htm").c_str()));
    EXPECT_FALSE(import.parser.ParseVersion6File(folder.c_str()));
}

TEST(BookmarkReader, BuildsTheModelTreeWithDatesAndDescriptions)
{
    CImport import;
    ASSERT_TRUE(import.Read("<H1>題名</H1>\n"
                            "<DL><p>\n"
                            "<DT><H3 FOLDED ADD_DATE=\"100\">フォルダ</H3>\n"
                            "<DD>フォルダの説明\n"
                            "<DL><p>\n"
                            "<DT><A HREF=\"http://a/\" ADD_DATE=\"1\" LAST_VISIT=\"2\" "
                            "LAST_MODIFIED=\"3\">ソ表</A>\n"
                            "<DD>一行目<BR>\n"
                            "二行目\n"
                            "<HR>\n"
                            "</DL><p>\n"
                            "<DT><A HREF=\"http://b/\">日付なし</A>\n"
                            "</DL><p>\n",
        0));
    EXPECT_EQ(CString("題名"), import.builder.GetRoot()->GetTitle());
    EXPECT_EQ(CString("H フォルダ 100 // フォルダの説明\n"
                      "  A ソ表 http://a/ 1 2 3 // 一行目\r\n二行目\n"
                      "  HR\n"
                      "A 日付なし http://b/ now 0 now\n"),
        import.Tree());
    const CQbObject* separator
        = import.builder.GetRoot()->GetChildren()->front()->GetChildren()->back();
    EXPECT_EQ(CString("セパレータ"), separator->GetTitle());
}

// A closing tag too many closes nothing above the root, as browsers read such
// files: the items after it land in the root and the read goes on.
TEST(BookmarkReader, AStrayClosingTagClosesNothingAboveTheRoot)
{
    CImport import;
    ASSERT_TRUE(import.Read("<H1>B</H1>\n<DL><p>\n"
                            "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"http://a/\">a</A>\n</DL><p>\n"
                            "</DL><p>\n</DL><p>\n"
                            "<DT><A HREF=\"http://b/\">b</A>\n"
                            "<DT><H3>G</H3>\n<DL><p>\n<HR>\n</DL><p>\n",
        1));
    EXPECT_EQ(
        CString("H F now\n  A a http://a/ now 0 now\nA b http://b/ now 0 now\nH G now\n  HR\n"),
        import.Tree());
}

// Folders nested as deep as a data set can hold are read and handed over;
// one level more is refused while reading, not when the block is written.
TEST(BookmarkReader, NestingIsBoundedByWhatTheExchangeBlockHolds)
{
    const auto nested = [](int levels, const char* innermost) {
        std::string bytes = "<DL><p>\n";
        for (int i = 0; i < levels; ++i)
            bytes += "<DT><H3>F</H3>\n<DL><p>\n";
        return bytes + innermost;
    };
    {
        CImport import;
        ASSERT_TRUE(import.Read(nested(MAX_RECORD_DEPTH - 1, ""), 0));
        CQbFileData data({import.builder.GetRoot()}, CTreeState());
        HGLOBAL block = nullptr;
        EXPECT_TRUE(SaveDataToGlobal(block, data));
        GlobalFree(block);
    }
    CImport import;
    EXPECT_THROW(import.Read(nested(MAX_RECORD_DEPTH - 1, "<DT><A HREF=\"u\">t</A>\n"), 0),
        CQbBookmarkBuilderError);
}

// UTF-8 text as UTF-16 with its byte-order mark.
std::string Utf16Bytes(const std::string& utf8, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : Utf8ToUtf16(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string {high, low} : std::string {low, high};
    }
    return bytes;
}

struct EncodingCase
{
    const char* name;
    std::string bytes;
    int dialect;
};

// The same two lines in the encodings files come in.
TEST(BookmarkReader, ReadsTheEncodingsFilesComeIn)
{
    const std::string folder = "<DT><H3 ADD_DATE=\"10\">フォルダ・表示</H3>";
    const std::string item = "<DT><A HREF=\"http://x/\" ADD_DATE=\"20\">日本語のタイトル</A>";
    const std::string utf8Meta
        = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n";
    const std::string utf8 = ShiftJISToUtf8(folder + "\n" + item + "\n");
    const EncodingCase cases[] = {
        {"UTF-8 with its META line, version 4", utf8Meta + utf8, 0},
        {"UTF-8 with its META line, version 6", utf8Meta + utf8, 1},
        {"UTF-8 without META, version 6", utf8, 1},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, 0},
        {"Shift_JIS without META, version 4", folder + "\n" + item + "\n", 0},
        {"Shift_JIS without META, version 6", folder + "\r\n" + item + "\r\n", 1},
        {"Shift_JIS named in a META line, version 6",
            "<meta charset=\"Shift_JIS\">\n" + folder + "\n" + item + "\n", 1},
        {"EUC-JP without META, version 4", ToEucJP(folder) + "\n" + ToEucJP(item) + "\n", 0},
        {"EUC-JP named in a META line, version 6",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=EUC-JP\">\n"
                + ToEucJP(folder) + "\n" + ToEucJP(item) + "\n",
            1},
        {"JIS without META, version 4", ToJIS(folder) + "\n" + ToJIS(item) + "\n", 0},
        {"UTF-16 little-endian with a byte-order mark, version 4", Utf16Bytes(utf8, false), 0},
        {"UTF-16 big-endian with a byte-order mark, version 6", Utf16Bytes(utf8, true), 1},
        {"UTF-8 named in an HTML5 meta tag, version 4", "<meta charset='utf-8'><DL><p>\n" + utf8,
            0},
    };
    for (const EncodingCase& c : cases) {
        CImport import;
        ASSERT_TRUE(import.Read(c.bytes, c.dialect)) << c.name;
        EXPECT_EQ(CString("H フォルダ・表示 10\n  A 日本語のタイトル http://x/ 20 0 now\n"),
            import.Tree())
            << c.name;
    }
}

// The file says what it is, and is read so as a whole: a set it declares
// in its head, or text that is all valid UTF-8. Short Japanese lines guessed
// one by one come out garbled.
TEST(BookmarkReader, ReadsTheWholeFileInTheSetItDeclaresOrIsValidIn)
{
    const struct
    {
        const char* name;
        std::string bytes;
        int dialect;
        const char* tree;
    } cases[] = {
        {"ISO-8859-1 declared: best fits for letters without a form",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">\n"
            "<DT><A HREF=\"http://x/cr\xE8me\">cr\xE8me br\xFBl\xE9"
            "e \xA3 \xA2</A>\n",
            1, "A creme brulee ￡ ￠ http://x/creme now 0 now\n"},
        {"windows-1252 declared, as a version 4 file",
            "<meta http-equiv=content-type content=\"text/html;charset=windows-1252\">\n"
            "<DT><A HREF=\"http://x/\">\x93"
            "Caf\xE9\x94</A>\n",
            0, "A “Cafe” http://x/ now 0 now\n"},
        {"undeclared valid UTF-8 in a version 4 file",
            u8"<DL><p>\n<DT><H3>アンテナ</H3>\n<DL><p>\n<DT><A HREF=\"http://x/\">ニュース</A>\n"
            u8"<DT><A HREF=\"http://y/\">ゲーム 〜 攻略</A>\n</DL><p>\n",
            0,
            "H アンテナ now\n  A ニュース http://x/ now 0 now\n  A ゲーム ～ 攻略 http://y/ now 0 "
            "now\n"},
        {"declared UTF-8 that is none: its lines are guessed",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                + std::string("<DT><A HREF=\"http://x/\">日本語の題名</A>\n"),
            1, "A 日本語の題名 http://x/ now 0 now\n"},
        {"declared UTF-8 that stops being UTF-8 after a Japanese title",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                + std::string(u8"<DT><A HREF=\"http://y/\">ニュース 〜 速報</A>\n")
                + std::string("<DT><A HREF=\"http://x/\">日本語の題名</A>\n"),
            1, "A ニュース ～ 速報 http://y/ now 0 now\nA 日本語の題名 http://x/ now 0 now\n"},
        {"a set this system does not know: as if none were named",
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=x-no-such\">\n"
                + std::string("<DT><A HREF=\"http://x/\">日本語の題名</A>\n"),
            0, "A 日本語の題名 http://x/ now 0 now\n"},
    };
    for (const auto& c : cases) {
        CImport import;
        ASSERT_TRUE(import.Read(c.bytes, c.dialect)) << c.name;
        EXPECT_EQ(CString(c.tree), import.Tree()) << c.name;
    }
}

// A JIS X 0212 character of an EUC-JP file (0x8F and two bytes) is no pair
// of other characters: it takes the code page's form where it has one, and
// one without a form is a space that the read counts as lost. Whether the
// file names its set or its line is guessed.
TEST(BookmarkReader, EucJPCharactersOfJis0212AreNoOtherCharacters)
{
    const std::string item = "<DT><A HREF=\"http://x/\">" + ToEucJP("日本語の題名")
        + " \x8F\xD4\xE3 " + ToEucJP("と") + " \x8F\xB0\xA1 " + ToEucJP("です") + "</A>\n";
    const std::string declared
        = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=EUC-JP\">\n";
    for (const std::string& bytes : {declared + item, item}) {
        CImport import;
        ASSERT_TRUE(import.Read(bytes, 0));
        // 0x8FD4E3 is U+7E8A, which the code page writes among its IBM kanji.
        EXPECT_EQ(
            CString("A 日本語の題名 \xFA\x5C と   です http://x/ now 0 now\n"), import.Tree());
        EXPECT_EQ(1, import.parser.GetSummary().lostTitles);
    }
}

// Our own version 4 export is code page 932 throughout: read as such, its
// half-width katakana stay half-width instead of being guessed into kanji.
// The export of today names its set and escapes its texts; one written
// before it (without that line) reads as it always did.
TEST(BookmarkReader, OurOwnVersion4ExportReadsBackInItsCodePage)
{
    TreePtr root(new CQbFolder("ブックマーク"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("ﾒﾓ", "", "", 10));
    AddChild(folder, new CQbURL("ｹﾞｰﾑ", "http://a/ﾀﾞｳﾝﾛｰﾄﾞ", "ﾆｭｰｽ", 1, 3, 0, 2));
    AddChild(folder, new CQbURL("ﾀﾞｳﾝﾛｰﾄﾞ &amp; <b>", "http://b/", "", 4, 6, 0, 5));
    const std::string path = testenv::MakeTempFolder("own") + "/bookmarks.htm";
    CBookmarkWriter writer;
    ASSERT_EQ(1, writer.WriteVersion4(path.c_str(), static_cast<CQbFolder*>(root.get())));
    for (int dialect : {0, 1}) {
        CQbBookmarkBuilder builder;
        CBookmarkParser parser(&builder);
        ASSERT_TRUE(dialect == 1 ? parser.ParseVersion6File(path.c_str())
                                 : parser.ParseVersion4File(path.c_str()));
        EXPECT_EQ(TreeText(root.get()), TreeText(builder.GetRoot())) << dialect;
    }
    const std::string older = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                              "<!-- これは自動生成されたファイルです。\r\n"
                              "プログラムが読み書きを実行します。\r\n"
                              "編集禁止! -->\r\n"
                              "<TITLE>ﾒﾓ</TITLE>\r\n<H1>ﾒﾓ</H1>\r\n\r\n<DL><p>\r\n"
                              "    <DT><A HREF=\"http://a/\" ADD_DATE=\"1\">ｹﾞｰﾑ &amp;</A>\r\n"
                              "</DL><p>\r\n";
    CImport import;
    ASSERT_TRUE(import.Read(older, 0));
    EXPECT_EQ(CString("ﾒﾓ"), import.builder.GetRoot()->GetTitle());
    EXPECT_EQ(CString("A ｹﾞｰﾑ &amp; http://a/ 1 0 now\n"), import.Tree());
}

// Our own version 4 export from before it escaped its texts wrote titles and
// comments as they are: markup in them ("<a>: The Anchor element", a comment
// holding "<DT>") is their text, as it always read, and no item of its own.
TEST(BookmarkReader, OurOlderVersion4ExportKeepsTheMarkupOfItsTexts)
{
    const std::string older = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                              "<!-- これは自動生成されたファイルです。\r\n"
                              "プログラムが読み書きを実行します。\r\n"
                              "編集禁止! -->\r\n"
                              "<TITLE><b>根</b></TITLE>\r\n<H1><b>根</b></H1>\r\n\r\n<DL><p>\r\n"
                              "    <DT><H3 ADD_DATE=\"1\"><dl> と <hr></H3>\r\n"
                              "<DD><DT>見出し <HR> <!-- 終わり\r\n"
                              "    <DL><p>\r\n"
                              "        <DT><A HREF=\"http://a/\" ADD_DATE=\"2\" LAST_VISIT=\"0\" "
                              "LAST_MODIFIED=\"3\"><a>: The Anchor element</A>\r\n"
                              "    </DL><p>\r\n"
                              "    <DT><A HREF=\"http://b/\" ADD_DATE=\"4\" LAST_VISIT=\"0\" "
                              "LAST_MODIFIED=\"5\"><DD> &amp; <H1></A>\r\n"
                              "</DL><p>\r\n";
    // The version 6/7 import replaces entities, in this file too.
    for (const char* amp : {"&amp;", "&"}) {
        const int dialect = amp[1] == '\0' ? 1 : 0;
        CImport import;
        ASSERT_TRUE(import.Read(older, dialect));
        EXPECT_EQ(CString("<b>根</b>"), import.builder.GetRoot()->GetTitle()) << dialect;
        EXPECT_EQ(CString("H <dl> と <hr> 1 // <DT>見出し <HR> <!-- 終わり\n"
                          "  A <a>: The Anchor element http://a/ 2 0 3\n"
                          "A <DD> ")
                + amp + " <H1> http://b/ 4 0 5\n",
            import.Tree())
            << dialect;
    }
}

// A file on one line, as some services write it, reads as the same file
// with its lines.
TEST(BookmarkReader, AFileOnOneLineReadsAsWithItsLines)
{
    TreePtr root(new CQbFolder("ブックマーク"));
    for (int f = 0; f < 20; ++f) {
        CQbObject* folder
            = AddChild(root.get(), new CQbFolder("フォルダ " + std::to_string(f), "", "", 100 + f));
        for (int i = 0; i < 50; ++i) {
            const std::string n = std::to_string(f * 50 + i);
            AddChild(folder,
                new CQbURL("題名 " + n, "http://x/" + n, i % 7 == 0 ? "説明 " + n : "", 1000 + i,
                    3000 + i, 0, 2000 + i));
        }
        AddChild(folder, new CQbSeparator("セパレータ"));
    }
    const std::string path = testenv::MakeTempFolder("oneline") + "/bookmarks.htm";
    CBookmarkWriter writer;
    ASSERT_EQ(1, writer.WriteVersion6(path.c_str(), static_cast<CQbFolder*>(root.get())));
    std::string bytes = testenv::ReadFileBytes(path);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\n'), bytes.end());
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    CImport import;
    ASSERT_TRUE(import.Read(bytes, 1));
    EXPECT_EQ(TreeText(root.get()), import.Tree());
    EXPECT_EQ(1000, import.parser.GetSummary().bookmarks);
    // The one line is one step, shown by its start only.
    EXPECT_EQ(0, import.listener.events.Find("start 1\n"));
    EXPECT_LT(import.listener.events.GetLength(), 200 * 2 + 20);
}

// Only the part of a UTF-8 line outside ASCII is converted; a combining mark
// still composes with the character before it, ASCII or not.
TEST(BookmarkReader, ConvertsUtf8TitlesAsWholeTexts)
{
    const std::string title = u8"cafe\u0301 \u304B\u3099 \u00E9t\u00E9";
    CImport import;
    ASSERT_TRUE(import.Read(u8"<DT><A HREF=\"http://x/\" ADD_DATE=\"1\">" + title + "</A>\n", 1));
    EXPECT_EQ(CString(Utf8ToShiftJIS(title)),
        import.builder.GetRoot()->GetChildren()->front()->GetTitle());
    EXPECT_EQ(CString("cafe が ete"), import.builder.GetRoot()->GetChildren()->front()->GetTitle());
}

// A line is converted only where it leaves ASCII, which must read each line
// exactly as converting it whole would: Shift_JIS trail bytes that are ASCII,
// lone half-width katakana, EUC-JP's three-byte form at a line's end, a
// combining mark after an ASCII letter, JIS escapes and undecodable bytes.
// An EUC-JP line is read as browsers read EUC-JP, not by the shared
// converter, which reads some broken bytes as other characters.
std::string EucJpAsBrowsersReadIt(const std::string& line)
{
    std::u16string wide;
    CEucJpDecoder().Decode(line, true, wide);
    return WideToShiftJIS(wide, nullptr);
}

TEST(BookmarkReader, ReadsEachLineAsItsWholeConversionWould)
{
    const std::string pieces[] = {"a", " ", "\\", "~", "@", "\x83\x5C", "\x95\x5C", "\xB1",
        "\xB1\xB2", "\x8E\xB1", "\x8E\xB1\x8E", "\x8F\xB0\xA1", "\x8F", "\xA4\xA2", "\xE3\x81\x82",
        "\xCC\x81", "e\xCC\x81", "\xE3\x82\x99", "\xF0\x9F\x98\x80", "\xC3", "\xFF",
        "\x1B$B$\\\x1B(B", "\x80", "\xA0"};
    std::mt19937 random(7);
    const auto text = [&] {
        std::string t;
        for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n)
            t += pieces[random() % (sizeof pieces / sizeof *pieces)];
        return t;
    };
    StdStringVector rawLines {"<DL><p>"};
    for (int i = 0; i < 3000; ++i) {
        rawLines.push_back("<DT><A HREF=\"u" + text() + "\">" + text() + "</A>" + text());
        rawLines.push_back("<DD>" + text());
        rawLines.push_back(text());
    }
    std::string bytes;
    StdStringVector wholeLines;
    for (const std::string& line : rawLines) {
        bytes += line + "\n";
        wholeLines.push_back(DetectEncodingKind(line) == ENCODING_EUCJP
                ? EucJpAsBrowsersReadIt(line)
                : ToShiftJIS(line));
    }
    CRecordingBuilder read;
    CBookmarkParser parser(&read);
    ASSERT_TRUE(parser.ParseVersion4File(WriteTestFile("mixed.htm", bytes).c_str()));
    const CString expected = EventsOf(wholeLines, FALSE);
    EXPECT_EQ(expected, read.events);
    EXPECT_GT(expected.GetLength(), 100000);
}

struct BrowserCase
{
    const char* name;
    std::string bytes;
    int dialect;
    const char* title;
    const char* tree;
};

// Exports in the forms the browsers of today write, made from their
// documented formats.
TEST(BookmarkReader, KeepsFoldersTitlesAddressesAndDatesOfBrowserExports)
{
    const BrowserCase cases[] = {
        {"Firefox", u8R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<meta http-equiv="Content-Security-Policy"
      content="default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'"></meta>
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>

<DL><p>
    <DT><H3 ADD_DATE="1700000000" LAST_MODIFIED="1700000500" PERSONAL_TOOLBAR_FOLDER="true">ブックマークツールバー</H3>
    <DL><p>
        <DT><A HREF="https://www.example.jp/?a=1&amp;b=2" ADD_DATE="1700000100" LAST_MODIFIED="1700000200" ICON_URI="https://www.example.jp/favicon.ico" ICON="data:image/png;base64,iVBORw0KGgo=">例のサイト &lt;日本&gt;</A>
<DD>説明文 &quot;引用&quot;
    </DL><p>
    <HR>
    <DT><A HREF="https://developer.example.org/" ADD_DATE="1700000300" LAST_MODIFIED="1700000400" SHORTCUTURL="dev" TAGS="a,b">Developer&#39;s page</A>
</DL>
)",
            1, "Bookmarks Menu",
            "H ブックマークツールバー 1700000000\n"
            "  A 例のサイト <日本> https://www.example.jp/?a=1&b=2 1700000100 0 1700000200 "
            "// 説明文 \"引用\"\n"
            "HR\n"
            "A Developer's page https://developer.example.org/ 1700000300 0 1700000400\n"},
        {"Chromium", u8R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1690000000" LAST_MODIFIED="1690000900" PERSONAL_TOOLBAR_FOLDER="true">ブックマーク バー</H3>
    <DL><p>
        <DT><A HREF="https://news.example.com/" ADD_DATE="1690000100" ICON="data:image/png;base64,AAAA">ニュース</A>
        <DT><H3 ADD_DATE="1690000200" LAST_MODIFIED="0">仕事</H3>
        <DL><p>
            <DT><A HREF="https://mail.example.com/u/0/#inbox" ADD_DATE="1690000300">Mail &amp; Calendar</A>
        </DL><p>
    </DL><p>
    <DT><H3 ADD_DATE="1690000400" LAST_MODIFIED="1690000500">その他のブックマーク</H3>
    <DL><p>
        <DT><A HREF="https://example.net/" ADD_DATE="1690000600">Tom&#39;s &quot;Notes&quot;</A>
    </DL><p>
</DL><p>
)",
            1, "Bookmarks",
            "H ブックマーク バー 1690000000\n"
            "  A ニュース https://news.example.com/ 1690000100 0 now\n"
            "  H 仕事 1690000200\n"
            "    A Mail & Calendar https://mail.example.com/u/0/#inbox 1690000300 0 now\n"
            "H その他のブックマーク 1690000400\n"
            "  A Tom's \"Notes\" https://example.net/ 1690000600 0 now\n"},
        {"Internet Explorer", R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
It will be read and overwritten.
Do Not Edit! -->
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 FOLDED ADD_DATE="1262304000">リンク</H3>
    <DL><p>
        <DT><A HREF="http://www.example.co.jp/" ADD_DATE="1262304100" LAST_VISIT="1262304200" LAST_MODIFIED="1262304300">ホームページ</A>
    </DL><p>
    <DT><A HREF="http://search.example.jp/search?q=%E6%A4%9C" ADD_DATE="1262304400" LAST_VISIT="1262304500" LAST_MODIFIED="1262304600">検索・表示ソフト</A>
</DL><p>
)",
            0, "Bookmarks",
            "H リンク 1262304000\n"
            "  A ホームページ http://www.example.co.jp/ 1262304100 1262304200 1262304300\n"
            "A 検索・表示ソフト http://search.example.jp/search?q=%E6%A4%9C 1262304400 "
            "1262304500 1262304600\n"},
        {"Safari",
            u8"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            u8"\t<HTML>\n"
            u8"\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
            u8"\t<Title>Bookmarks</Title>\n"
            u8"\t<H1>Bookmarks</H1>\n"
            u8"\t<DT><H3 FOLDED>Favorites</H3>\n"
            u8"\t<DL><p>\n"
            u8"\t\t<DT><A HREF=\"https://www.example.com/\">Example</A>\n"
            u8"\t\t<DT><H3 FOLDED>旅行</H3>\n"
            u8"\t\t<DL><p>\n"
            u8"\t\t\t<DT><A HREF=\"https://travel.example.jp/\">旅の宿</A>\n"
            u8"\t\t</DL><p>\n"
            u8"\t</DL><p>\n"
            u8"\t<DT><H3 id=\"com.apple.ReadingList\">Reading List</H3>\n"
            u8"\t<DL><p>\n"
            u8"\t\t<DT><A HREF=\"https://blog.example.org/post\">A post</A>\n"
            u8"\t\t<DD>The first lines of the post\n"
            u8"\t</DL><p>\n"
            u8"</HTML>\n",
            1, "Bookmarks",
            "H Favorites now\n"
            "  A Example https://www.example.com/ now 0 now\n"
            "  H 旅行 now\n"
            "    A 旅の宿 https://travel.example.jp/ now 0 now\n"
            "H Reading List now\n"
            "  A A post https://blog.example.org/post now 0 now // The first lines of the post\n"},
    };
    for (const BrowserCase& c : cases) {
        CImport import;
        ASSERT_TRUE(import.Read(c.bytes, c.dialect)) << c.name;
        EXPECT_EQ(CString(c.title), import.builder.GetRoot()->GetTitle()) << c.name;
        EXPECT_EQ(CString(c.tree), import.Tree()) << c.name;
    }
}

// Nothing in a file makes the reader crash or run without end: each of
// these comes back, with a tree or with the reader's own error.
TEST(BookmarkReader, HostileFilesComeBack)
{
    std::mt19937 random(20240521);
    std::string noise(1 << 18, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string markupNoise;
    const char* pieces[] = {"<", ">", "\"", "'", "=", "&", "&#", ";", "</DL><p>", "<DT>", "<H3 ",
        "<A HREF=", "<DD>", "\n", " ", "x", "\xE6\x97", "\x81", "\x1B$B"};
    for (int i = 0; i < 200000; ++i)
        markupNoise += pieces[random() % (sizeof pieces / sizeof *pieces)];
    const std::string files[] = {
        std::string(1 << 20, '<'),
        "<DT><A HREF=\"" + std::string(1 << 20, 'a'),
        [] {
            std::string s;
            for (int i = 0; i < 100000; ++i)
                s += "<a href=x";
            return s;
        }(),
        std::string(1 << 20, '\r'),
        std::string("<DT><A HREF=\"u\">a") + '\0' + "b</A>\n<DD>" + '\0' + "\n"
            + std::string(100000, '&'),
        noise,
        markupNoise,
    };
    for (const std::string& bytes : files) {
        for (int dialect : {0, 1}) {
            CImport import;
            try {
                EXPECT_TRUE(import.Read(bytes, dialect));
            } catch (const CQbBookmarkBuilderError&) {
            }
        }
    }
}

} // namespace
