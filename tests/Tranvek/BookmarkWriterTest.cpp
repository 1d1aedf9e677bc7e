#include "Tranvek/netscape/BookmarkWriter.h"
#include "Tranvek/netscape/BookmarkParser.h"
#include "Tranvek/netscape/QbBookmarkBuilder.h"
#include "Tranvek/plugin/ConvertListener.h"
#include "foundation/TextEncoding.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/files/AtomicFile.h"

#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kHeader4[]
    = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
      "<!-- これは自動生成されたファイルです。\r\n"
      "プログラムが読み書きを実行します。\r\n"
      "編集禁止! -->\r\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\r\n";
const char kHeader6[]
    = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
      "<!-- This is an automatically generated file.\r\n"
      "It will be read and overwritten.\r\n"
      "Do Not Edit! -->\r\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n";

int Write(CBookmarkWriter& writer, int dialect, const std::string& path, CQbObject* root)
{
    auto* folder = static_cast<CQbFolder*>(root);
    return dialect == 1 ? writer.WriteVersion6(path.c_str(), folder)
                        : writer.WriteVersion4(path.c_str(), folder);
}

std::string NewPath()
{
    return testenv::MakeTempFolder("writer") + "/bookmarks.htm";
}

TEST(BookmarkWriter, EmptyFolderGivesTheFrameOfAFile)
{
    TreePtr root(new CQbFolder("ブックマーク"));
    CBookmarkWriter writer;
    const std::string path = NewPath();
    ASSERT_EQ(1, writer.WriteVersion4(path.c_str(), static_cast<CQbFolder*>(root.get())));
    EXPECT_EQ(std::string(kHeader4)
            + "<TITLE>ブックマーク</TITLE>\r\n<H1>ブックマーク</H1>\r\n\r\n<DL><p>\r\n</DL><p>\r\n",
        testenv::ReadFileBytes(path));
}

// Every item kind in its line, indented by its depth, a comment's lines its
// own lines; aliases and virtual folders leave no line and no progress step.
TEST(BookmarkWriter, WritesEachItemKindAndReportsEachStep)
{
    TreePtr root(new CQbFolder("根"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("フォルダ", "", "説明", 100, 101));
    AddChild(
        folder, new CQbURL("題名", "http://a/?x=1&y=2", "一行目\r\n二行目\n三行目", 1, 3, 0, 2));
    AddChild(folder, new CQbSeparator("セパレータ"));
    AddChild(folder, new CQbLink("別名"))->SetComment("not written");
    AddChild(root.get(), new CQbVirtualFolder("仮想"));
    AddChild(root.get(), new CQbURL("<b>", "http://b/", "", 5, 7, 0, 6));

    CBookmarkWriter writer;
    CRecordingListener steps;
    writer.AddListener(&steps);
    const std::string path = NewPath();
    ASSERT_EQ(1, writer.WriteVersion4(path.c_str(), static_cast<CQbFolder*>(root.get())));
    EXPECT_EQ(std::string(kHeader4)
            + "<TITLE>根</TITLE>\r\n"
              "<H1>根</H1>\r\n"
              "\r\n"
              "<DL><p>\r\n"
              "    <DT><H3 ADD_DATE=\"100\">フォルダ</H3>\r\n"
              "<DD>説明\r\n"
              "    <DL><p>\r\n"
              "        <DT><A HREF=\"http://a/?x=1&y=2\" ADD_DATE=\"1\" LAST_VISIT=\"2\" "
              "LAST_MODIFIED=\"3\">題名</A>\r\n"
              "<DD>一行目\r\n二行目\r\n三行目\r\n"
              "        <HR>\r\n"
              "    </DL><p>\r\n"
              "    <DT><A HREF=\"http://b/\" ADD_DATE=\"5\" LAST_VISIT=\"6\" "
              "LAST_MODIFIED=\"7\">&lt;b></A>\r\n"
              "</DL><p>\r\n",
        testenv::ReadFileBytes(path));
    EXPECT_EQ(CString("start 6\n"
                      "0 「根」  3/6 \n"
                      "1 「フォルダ」  3/3 \n"
                      "2 「題名」 http://a/?x=1&y=2\n"
                      "3 「セパレータ」 \n"
                      "4 「<b>」 http://b/\n"
                      "end\n"),
        steps.events);
}

TEST(BookmarkWriter, Version6IsUtf8WithEntitiesForMarkupCharacters)
{
    TreePtr root(new CQbFolder("A&B"));
    AddChild(
        root.get(), new CQbURL("日本 <\"q\"> & 表", "http://a/?x=1&y=\"2\"", "c<d>", 1, 3, 0, 2));
    CBookmarkWriter writer;
    const std::string path = NewPath();
    ASSERT_EQ(1, writer.WriteVersion6(path.c_str(), static_cast<CQbFolder*>(root.get())));
    EXPECT_EQ(std::string(kHeader6)
            + "<TITLE>A&amp;B</TITLE>\r\n<H1>A&amp;B</H1>\r\n\r\n<DL><p>\r\n"
            + u8"    <DT><A HREF=\"http://a/?x=1&amp;y=&quot;2&quot;\" ADD_DATE=\"1\" "
              u8"LAST_VISIT=\"2\" LAST_MODIFIED=\"3\">日本 &lt;&quot;q&quot;&gt; &amp; 表</A>\r\n"
              u8"<DD>c&lt;d&gt;\r\n"
              u8"</DL><p>\r\n",
        testenv::ReadFileBytes(path));
}

// The version 4 file escapes only what would break its markup: a query's
// "&" stays as older readers know it.
TEST(BookmarkWriter, Version4EscapesWhatWouldBreakItsMarkup)
{
    TreePtr root(new CQbFolder("根"));
    AddChild(root.get(),
        new CQbURL(
            "a</A> & &lt; &amp", "http://a/?x=\"1\"&y=2&amp;z=<3>", "<DT>\r\n&#39;", 1, 3, 0, 2));
    CBookmarkWriter writer;
    const std::string path = NewPath();
    ASSERT_EQ(1, writer.WriteVersion4(path.c_str(), static_cast<CQbFolder*>(root.get())));
    const std::string written = testenv::ReadFileBytes(path);
    EXPECT_NE(std::string::npos,
        written.find("<DT><A HREF=\"http://a/?x=&quot;1&quot;&y=2&amp;amp;z=<3>\" ADD_DATE=\"1\" "
                     "LAST_VISIT=\"2\" LAST_MODIFIED=\"3\">a&lt;/A> & &amp;lt; &amp;amp</A>\r\n"
                     "<DD>&lt;DT>\r\n&amp;#39;\r\n"))
        << written;
}

struct RoundTripCase
{
    const char* name;
    int dialect;
    const char* title; // of the favorite
    const char* comment;
    const char* titleBack = nullptr; // as it reads back, when not the title: one line
};

// What is written reads back as it was: folders, titles, addresses, dates
// and comments, Japanese text included.
TEST(BookmarkWriter, WhatIsWrittenReadsBack)
{
    const RoundTripCase cases[] = {
        {"version 4", 0, "表示ソフトのページ", "覚え書き"},
        {"version 6", 1, "表示ソフトのページ", "覚え書き"},
        {"version 6 with markup and entities in the texts", 1, "&amp; <A> </A> \"q\" &lt;",
            "</DL><p> &#39;"},
        {"line breaks in a title", 0, "一行目\r\n二行目\n三", "x", "一行目二行目三"},
        {"a lone carriage return in a version 4 title", 0, "一行目\r二行目", "x", "一行目二行目"},
        {"a lone carriage return in a version 6 title", 1, "a \rb\r", "x", "a b"},
        {"version 4 with markup and entities in the texts", 0, "&amp; <A> </A> \"q\" &lt; &#39;",
            "</DL><p>\r\n<DT>x\r\n  &lt;"},
        {"a comment over lines", 1, "t", "一行目\r\n\r\n  <三行目>\r\n"},
    };
    for (const RoundTripCase& c : cases) {
        TreePtr root(new CQbFolder("ブックマーク"));
        CQbObject* folder
            = AddChild(root.get(), new CQbFolder("フォルダ", "", "フォルダの説明", 100));
        CQbObject* inner = AddChild(folder, new CQbFolder("内側", "", "", 200));
        AddChild(inner, new CQbURL(c.title, "http://例.jp/パス?q=1&r=2", c.comment, 1, 3, 0, 2));
        AddChild(folder, new CQbSeparator("セパレータ"));
        AddChild(root.get(), new CQbURL("最後", "ftp://x/", "", 10, 30, 0, 20));

        const std::string path = NewPath();
        CBookmarkWriter writer;
        ASSERT_EQ(1, Write(writer, c.dialect, path, root.get())) << c.name;
        CQbBookmarkBuilder builder;
        CBookmarkParser parser(&builder);
        ASSERT_TRUE(c.dialect == 1 ? parser.ParseVersion6File(path.c_str())
                                   : parser.ParseVersion4File(path.c_str()))
            << c.name;
        // A title is one line; a comment's last line break is no line.
        CString expected = TreeText(root.get());
        if (c.titleBack)
            expected.Replace(c.title, c.titleBack);
        expected.Replace("\r\n\n", "\n");
        EXPECT_EQ(expected, TreeText(builder.GetRoot())) << c.name;
        EXPECT_EQ(CString("ブックマーク"), builder.GetRoot()->GetTitle()) << c.name;
    }
}

TEST(BookmarkWriter, FailedWriteLeavesTheOldFileAndAnswersZero)
{
    TreePtr root(new CQbFolder("ブックマーク"));
    AddChild(root.get(), new CQbURL("a", "http://a/"));
    CBookmarkWriter writer;
    CRecordingListener steps;
    writer.AddListener(&steps);

    const std::string missingFolder = testenv::MakeTempFolder("gone") + "/no/such/bookmarks.htm";
    EXPECT_EQ(0, Write(writer, 0, missingFolder, root.get()));
    EXPECT_EQ(CString(), steps.events);

    const std::string path = NewPath();
    testenv::WriteFileBytes(path, "old contents");
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([](const CString&) { return true; });
    const int result = Write(writer, 1, path, root.get());
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(0, result);
    EXPECT_EQ("old contents", testenv::ReadFileBytes(path));
}

} // namespace
