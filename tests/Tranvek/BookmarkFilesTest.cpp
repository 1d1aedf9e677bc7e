// Netscape bookmark files as browsers and services write them, through the
// library's exports: what is imported, exported and imported again, what a
// browser's HTML parser reads in the exports, and what the user is told.
#include "platform/process/ProgramLog.h"
#include "platform/text/CodePage.h"

#include "PluginLibrary.h"
#include "PluginTestSupport.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

TreePtr FolderOf(HGLOBAL block)
{
    CQbFileData data({}, CTreeState());
    LoadDataFromGlobal(block, data);
    EXPECT_EQ(1u, data.roots.size());
    return data.roots.size() == 1 ? TreePtr(data.roots.front()) : nullptr;
}

// The lines written to the program's log while it lives.
class CLogRecorder
{
public:
    CLogRecorder()
        : m_previous(SetProgramLogWriter([this](const CString& line) { lines.push_back(line); }))
    {
    }
    ~CLogRecorder() { SetProgramLogWriter(std::move(m_previous)); }
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;

    std::vector<CString> lines;

private:
    ProgramLogWriter m_previous;
};

// A file written in the forms that real exports take: items after a
// separator on its line, several items on one line, a tag and a title over
// line breaks, dates in milliseconds and microseconds and past 2038,
// descriptions over lines (one starting with markup), markup characters in
// titles and addresses, an empty address, half-width katakana, and
// characters that code page 932 writes as its own.
const char kBrowserExport[] = u8R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>ブックマーク</H1>
<DL><p>
    <DT><H3 ADD_DATE="1690000000" LAST_MODIFIED="1690000100">仕事 〜 趣味</H3>
    <DD>フォルダの説明
    <DL><p>
        <DT><A HREF="https://example.jp/?a=1&amp;b=&quot;2&quot;" ADD_DATE="1690000200000" LAST_MODIFIED="1690000300000000">a &lt;/A&gt; &amp; &lt;b&gt; &quot;q&quot; &amp;copy 2020</A>
        <DD>一行目
<これも説明> 二行目
  三行目
    <HR>    <DT><A HREF="" ADD_DATE="1690000400">アドレスのない項目</A>
        <DT><A HREF="https://example.com/ﾒﾓ" ADD_DATE="4102444800">ﾒﾓ ｹﾞｰﾑ</A><DT><A HREF="https://example.com/x" ADD_DATE="1690000500">x</A>
    </DL><p>
    <DT><A
       HREF="https://example.org/long"
       ADD_DATE="1690000600" LAST_VISIT="1690000700">a title
       over two lines</A>
</DL><p>
)";

const char kBrowserExportTree[]
    = "H 仕事 ～ 趣味 1690000000 // フォルダの説明\n"
      "  A a </A> & <b> \"q\" &copy 2020 https://example.jp/?a=1&b=\"2\" "
      "1690000200 0 1690000300 // 一行目\r\n<これも説明> 二行目\r\n"
      "  三行目\n"
      "  HR\n"
      "  A アドレスのない項目  1690000400 0 now\n"
      "  A ﾒﾓ ｹﾞｰﾑ https://example.com/ﾒﾓ now 0 now\n"
      "  A x https://example.com/x 1690000500 0 now\n"
      "A a title over two lines https://example.org/long 1690000600 "
      "1690000700 now\n";

// Reads a Netscape bookmark file with Python's HTML parser, as a browser
// reads the markup: folders, bookmarks (with their dates), separators and
// descriptions, in the tree form of the tests, as UTF-8.
const char kParserScript[] = R"PY(import html.parser, sys
text = open(sys.argv[1], 'rb').read().decode(sys.argv[2])
class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lists, self.lines, self.item, self.text, self.described = 0, [], None, None, None
    def end_description(self):
        if self.described is not None:
            self.lines[self.described] += ' // ' + ''.join(self.text).rstrip()
            self.described = None
            self.text = None
    def handle_starttag(self, tag, attrs):
        if tag in ('dt', 'dl', 'hr', 'dd', 'h3', 'a'):
            self.end_description()
        indent = '  ' * (self.lists - 1)
        attrs = dict(attrs)
        if tag == 'dl':
            self.lists += 1
        elif tag == 'hr':
            self.lines.append(indent + 'HR')
        elif tag in ('h3', 'a'):
            self.item = (tag, indent, attrs)
            self.text = []
        elif tag == 'dd' and self.lines:
            self.described = len(self.lines) - 1
            self.text = []
    def handle_endtag(self, tag):
        if tag == 'dl':
            self.end_description()
            self.lists -= 1
        elif tag in ('h3', 'a') and self.item and self.item[0] == tag:
            kind, indent, attrs = self.item
            title = ''.join(self.text)
            if kind == 'h3':
                self.lines.append('%sH %s %s' % (indent, title, attrs.get('add_date')))
            else:
                self.lines.append('%sA %s %s %s %s %s' % (indent, title, attrs.get('href'),
                    attrs.get('add_date'), attrs.get('last_visit'), attrs.get('last_modified')))
            self.item, self.text = None, None
    def handle_data(self, data):
        if self.text is not None:
            self.text.append(data)
reader = Reader()
reader.feed(text)
reader.close()
reader.end_description()
sys.stdout.buffer.write(('\n'.join(reader.lines) + '\n').encode('utf-8'))
)PY";

// What the browser-like parser reads in an export, in code page 932.
CString ParsedByBrowser(const std::string& path, const char* encoding)
{
    const std::string folder = testenv::MakeTempFolder("htmlparser");
    testenv::WriteFileBytes(folder + "/read.py", kParserScript);
    const int code
        = testnet::RunProgram({"/bin/sh", "-c", "/usr/bin/python3 \"$0\" \"$1\" \"$2\" > \"$3\"",
                                  folder + "/read.py", path, encoding, folder + "/out.txt"},
            folder + "/log.txt");
    EXPECT_EQ(0, code) << testenv::ReadFileBytes(folder + "/log.txt");
    return CString(Utf8ToCp932(testenv::ReadFileBytes(folder + "/out.txt")));
}

// The tree as the parser above prints it: every date as written.
CString ExpectedParse(const CQbObject* root)
{
    CString text;
    const auto append = [&text](const CQbObject* node, int depth, const auto& self) -> void {
        CString line(' ', depth * 2);
        if (node->GetType() == OBJECT_TYPE_FOLDER)
            line.AppendFormat("H %s %d", node->GetTitle().GetString(), node->GetAddTime());
        else if (node->GetType() == OBJECT_TYPE_URL)
            line.AppendFormat("A %s %s %d %d %d", node->GetTitle().GetString(),
                node->GetURL().GetString(), node->GetAddTime(), node->GetVisitTime(),
                node->GetModifyTime());
        else
            line += "HR";
        if (!node->GetComment().IsEmpty())
            line += " // " + node->GetComment();
        text += line + "\n";
        if (const CQbObjectVector* children = node->GetChildren()) {
            for (const CQbObject* child : *children)
                self(child, depth + 1, self);
        }
    };
    for (const CQbObject* child : *root->GetChildren())
        append(child, 0, append);
    return text;
}

using BookmarkFiles = TranvekLibrary;

// A browser's export imports whole; exported in either dialect and imported
// again it is the same tree, and a browser's parser reads the same
// bookmarks in each export.
TEST_F(BookmarkFiles, BrowserExportSurvivesImportExportAndImport)
{
    const std::string source = WriteTestFile("browser.html", kBrowserExport);
    CFileDialogScript dialogs;
    dialogs.Choose(source.c_str());
    HGLOBAL block = nullptr;
    ASSERT_EQ(PLUGIN_OK, Import("ImportBookmark6", &block));
    TreePtr first = FolderOf(block);
    ASSERT_TRUE(first);
    EXPECT_EQ(CString("ブックマーク"), first->GetTitle());
    EXPECT_EQ(CString(kBrowserExportTree), TreeText(first.get(), first->GetAddTime()));
    // A date past 2038 is kept as the latest the data file holds.
    EXPECT_EQ(INT32_MAX, first->GetChildren()->front()->GetChildren()->at(3)->GetAddTime());
    // The import block was the reader's; the editor hands the tree back in
    // a block of its own.
    block = BlockOf({first.get()});

    const struct
    {
        const char* dialect;
        const char* encoding;
    } dialects[] = {{"4", "cp932"}, {"6", "utf-8"}};
    for (const auto& d : dialects) {
        const std::string path = testenv::MakeTempFolder("export") + "/bookmarks.htm";
        CFileDialogScript exportDialogs;
        exportDialogs.Choose(path.c_str());
        exportDialogs.Choose(path.c_str());
        CMessageBoxScript boxes;
        ASSERT_EQ(PLUGIN_OK, Export((CString("ExportBookmark") + d.dialect).GetString(), block));
        HGLOBAL again = nullptr;
        ASSERT_EQ(PLUGIN_OK, Import((CString("ImportBookmark") + d.dialect).GetString(), &again));
        EXPECT_EQ(0u, boxes.Count());
        TreePtr second = FolderOf(again);
        ASSERT_TRUE(second);
        EXPECT_EQ(TreeText(first.get()), TreeText(second.get())) << d.dialect;
        EXPECT_EQ(first->GetTitle(), second->GetTitle()) << d.dialect;

        EXPECT_EQ(ExpectedParse(first.get()), ParsedByBrowser(path, d.encoding)) << d.dialect;
    }
    GlobalFree(block);
}

// Characters that code page 932 cannot hold become their best fit or a
// space, and the import ends with one log line that counts the titles,
// addresses and comments that lost characters; a character written as the
// code page's own form of it is no loss.
TEST_F(BookmarkFiles, ImportCountsTheTextsThatLostCharactersInTheLog)
{
    const std::string path = WriteTestFile("loss.html",
        u8"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        u8"<DL><p>\n"
        u8"<DT><A HREF=\"http://x/\u2603/y\">snow \u2603 man</A>\n"
        u8"<DD>note \U0001F600\n"
        u8"<DT><A HREF=\"http://y/\">wave \u301C dash \u2212 \u2016 \u2014 \u00A2\u00A3\u00AC</A>\n"
        u8"<DT><H3>caf\u00E9</H3>\n"
        u8"<DD>first &#x2603;<BR>second \u2603\n"
        u8"<DL><p>\n</DL><p>\n"
        u8"</DL><p>\n");
    CLogRecorder log;
    CFileDialogScript dialogs;
    dialogs.Choose(path.c_str());
    HGLOBAL block = nullptr;
    ASSERT_EQ(PLUGIN_OK, Import("ImportBookmark6", &block));
    TreePtr root = FolderOf(block);
    ASSERT_TRUE(root);
    EXPECT_EQ(CString("A snow   man http://x/ /y now 0 now // note\n"
                      "A wave ～ dash － ∥ ― ￠￡￢ http://y/ now 0 now\n"
                      "H cafe now // first  \r\nsecond\n"),
        TreeText(root.get(), root->GetAddTime()));
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_EQ(CString("インポートで文字が失われました: タイトル 2件, アドレス 1件, コメント 2件"),
        log.lines[0]);

    // Nothing lost, nothing said.
    CFileDialogScript again;
    again.Choose(
        WriteTestFile("plain.html", u8"<DL><p>\n<DT><A HREF=\"http://a/\">日本語</A>\n").c_str());
    ASSERT_EQ(PLUGIN_OK, Import("ImportBookmark4", &block));
    EXPECT_EQ(1u, log.lines.size());
    FolderOf(block);
}

} // namespace
