// The antenna page written through the library's export from a template.
#include "foundation/TextEncoding.h"
#include "model/QbURL.h"
#include "platform/files/AtomicFile.h"

#include "PluginLibrary.h"
#include "PluginTestSupport.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ShellOpenRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// The page as the program's own text: written in JIS, read back here.
std::string PageText(const std::string& path)
{
    std::string text = testenv::ReadFileBytes(path);
    // The check fails the test if conversion reports failure, but the text is still returned, so
    // later comparisons run and show what was actually read back.
    EXPECT_TRUE(ConvertEncoding(text, ENCODING_SHIFTJIS, ENCODING_JIS));
    return text;
}

CQbObject* AddItem(CQbObject* folder, const CString& title, const CString& url,
    std::int32_t updateTime, const CString& option = "")
{
    // The update time is the only time given. Zero is used for the "never" item below, whose row
    // shows "-" for its date and sorts after every dated row.
    auto* item = AddChild(folder, new CQbURL(title, url, "", 0, 0, updateTime));
    item->SetOption(option);
    return item;
}

class AntennaLibrary : public TranvekLibrary
{
protected:
    // Writes the page from the template into a new folder; its path.
    std::string WritePage(const std::string& templateBytes, const CQbObject* root, int expected)
    {
        // The template goes into a fresh test file whose path is stored in ANTENNATEMPLATEFILE
        // before the export runs. The export then reads this template instead of the one that
        // ships beside the library.
        SetSetting("ANTENNATEMPLATEFILE", WriteTestFile("template.html", templateBytes).c_str());
        // Each call gets its own temporary folder, so a test that writes twice (the UTF-8 loop)
        // never reads an earlier page.
        const std::string path = testenv::MakeTempFolder("antenna") + "/antenna.htm";
        // BlockOf takes non-const node pointers, hence the cast. The block belongs to this method
        // and is freed after the export.
        const HGLOBAL block = BlockOf({const_cast<CQbObject*>(root)});
        // The script answers the export's save dialog with `path`. It has to live until Export
        // returns, which is why it is a local here rather than a member.
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        // An EXPECT rather than an ASSERT, so the path is still returned and the caller's checks
        // still run when the result differs.
        EXPECT_EQ(expected, Export("ExportAntenna", block));
        GlobalFree(block);
        return path;
    }

    // Records every shell open the library asks for. The tests expect exactly one "open" of the
    // page on success and none on failure or cancel.
    testenv::CShellOpenRecorder shell;
};

TEST_F(AntennaLibrary, TemplateWithoutTagsChangesOnlyItsEncodingAndIsOpened)
{
    TreePtr root(new CQbFolder("root"));
    const std::string path
        = WritePage(u8"<html>\n<p>日本語 $1 \\0</p>\n</html>\n", root.get(), PLUGIN_OK);
    // Line feeds become CR LF and the Japanese text is written as JIS escape sequences. "$1" and
    // "\0" pass through unchanged, so template text is never treated as a replacement pattern.
    EXPECT_EQ(
        "<html>\r\n<p>\x1b$BF|K\\8l\x1b(B $1 \\0</p>\r\n</html>\r\n", testenv::ReadFileBytes(path));
    ASSERT_EQ(1u, shell.requests.size());
    EXPECT_EQ(CString("open"), shell.requests[0].verb);
    EXPECT_EQ(CString(path.c_str()), shell.requests[0].target);
    // A successful export stores the written path in EXPORTANTENNAFILE.
    EXPECT_EQ(CString(path.c_str()), Setting("EXPORTANTENNAFILE"));
}

// Only the items below the first top node that are targets, newest first;
// the top node itself never; text and addresses from outside escaped and
// taken literally; only page addresses linked.
TEST_F(AntennaLibrary, ListsTheTargetsBelowTheTopNewestFirst)
{
    TreePtr root(new CQbFolder("root"));
    // This item has the second-newest time in the tree, yet it sits outside the top folder and
    // must not appear in the body.
    AddItem(root.get(), "outside", "http://outside/", 1300000000);
    CQbObject* top = AddChild(root.get(), new CQbFolder("top"));
    // The top folder marks itself as no target, yet its children without that key are still
    // listed, so the flag on the top does not pass down to them.
    top->SetOption("ANTENNATOP|1,ANTENNATARGET|0");
    AddItem(top, "older", "http://older/", 1000000000, "ANTENNAAUTHOR|山田");
    // Time 0 prints as "-" and sorts last. Its ftp address is still linked, unlike the javascript
    // one.
    AddItem(top, "never", "ftp://never/", 0);
    // An item's own ANTENNATARGET|0 removes it from the list.
    AddItem(top, "hidden", "http://hidden/", 1200000000, "ANTENNATARGET|0");
    // A javascript address leaves the title as plain escaped text without a link. The author
    // "<b>\1" is escaped, kept literally, and followed by "さん".
    AddItem(top, "<script>x</script> & $1 表", "javascript:alert(1)", 1100000000,
        "ANTENNAAUTHOR|<b>\\1");
    // The address is escaped inside the href attribute, so the quote becomes &quot; and cannot
    // close the attribute early.
    AddItem(top, "quoted", "http://q/?a=\"><b>&c", 1050000000);
    // Tags match without regard to case, as "<ANTENNA:Body>" shows.
    const std::string path = WritePage("<title><antenna:title></title>\n"
                                       "<ANTENNA:Body>\n"
                                       "<p><antenna:title><antenna:timestamp></p>\n"
                                       "<antenna:version>\n",
        root.get(), PLUGIN_OK);
    const std::string page = PageText(path);
    const std::string body
        = "<div class=\"antennatable\">\r\n"
          "<table width=\"90%\" border=\"1\" frame=\"hsides\" rules=\"groups\" "
          "cellpadding=\"1%\" summary=\"更新順リンクス\">\r\n"
          "<caption>更新順リスト</caption>\r\n"
          "<colgroup align=\"center\">\r\n"
          "<colgroup align=\"left\">\r\n"
          "<colgroup align=\"left\">\r\n"
          "<tr style=\"background: #CCCCCC\"><th width=\"32%\">更新日時</th>"
          "<th width=\"43%\">タイトル</th><th width=\"25%\">作者</th></tr>\r\n"
          "<tr style=\"background: #FFFFFF;\"><td>2004/11/09 20:33</td>"
          "<td>&lt;script&gt;x&lt;/script&gt; &amp; $1 表</td>"
          "<td>&lt;b&gt;\\1さん</td></tr>\r\n"
          "<tr style=\"background: #FFFFFF;\"><td>2003/04/11 03:40</td>"
          "<td><a href=\"http://q/?a=&quot;&gt;&lt;b&gt;&amp;c\">quoted</a></td>"
          "<td>-</td></tr>\r\n"
          "<tr style=\"background: #FFFFFF;\"><td>2001/09/09 10:46</td>"
          "<td><a href=\"http://older/\">older</a></td><td>山田さん</td></tr>\r\n"
          "<tr style=\"background: #FFFFFF;\"><td>-</td>"
          "<td><a href=\"ftp://never/\">never</a></td><td>-</td></tr>\r\n"
          "</table>\r\n</div>\r\n";
    // Example: 1100000000 seconds is 2004-11-09 11:33 UTC and is printed as 20:33, nine hours
    // ahead. Sorting by time gives 1100000000, 1050000000, 1000000000, 0. The body replaces the
    // whole tag, and the template line's own break adds the final CR LF.
    EXPECT_EQ(
        "<title>Quibelアンテナ</title>\r\n" + body + "\r\n", page.substr(0, page.find("<p>")));
    // A line with two tags gets the first of the order only.
    EXPECT_NE(std::string::npos,
        page.find("<p><antenna:title><div class=\"antennaheader\">\r\n<p>\r\n最終更新: "));
    // Only the fixed parts of the version line are checked.
    EXPECT_NE(std::string::npos, page.find("<font size=\"-1\"><a href = \"https://"));
    EXPECT_NE(std::string::npos, page.find(" + アンテナプラグイン</a> "));
}

// The template that ships beside the library writes the first page on
// default settings.
TEST_F(AntennaLibrary, TheShippedTemplateWritesTheFirstPageOnDefaultSettings)
{
    // No template setting is made, so the export uses the shipped template.
    TreePtr root(new CQbFolder("root"));
    CQbObject* top = AddChild(root.get(), new CQbFolder("top"));
    top->SetOption("ANTENNATOP|1");
    AddItem(top, "更新されたページ", "http://page/", 1000000000);
    CFileDialogScript dialogs;
    const std::string path = testenv::MakeTempFolder("antenna") + "/antenna.htm";
    dialogs.Choose(path.c_str());
    // Counts any message box the export shows; success must show none.
    CMessageBoxScript boxes;
    const HGLOBAL block = BlockOf({root.get()});
    ASSERT_EQ(PLUGIN_OK, Export("ExportAntenna", block));
    GlobalFree(block);
    EXPECT_EQ(0u, boxes.Count());
    const std::string page = PageText(path);
    for (const char* expected : {"<title>Quibelアンテナ</title>", "<h1>Quibelアンテナ</h1>",
             "最終更新: ", "<p>更新を検出したページを、新しいものから順に並べています。</p>",
             "<a href=\"http://page/\">更新されたページ</a>", " + アンテナプラグイン</a> "})
        EXPECT_NE(std::string::npos, page.find(expected)) << expected;
    // No tag from the shipped template may be left unexpanded in the page.
    EXPECT_EQ(page.find("<antenna:"), std::string::npos);
    EXPECT_EQ(1u, shell.requests.size());
}

// A UTF-8 template's Japanese lines are UTF-8, not each line's guess of
// another encoding; with or without a byte-order mark.
TEST_F(AntennaLibrary, AUtf8TemplatesLinesAreReadAsUtf8)
{
    TreePtr root(new CQbFolder("root"));
    const std::string lines = u8"<p>アンテナ</p>\n<h2>ニュース ゲーム</h2>\n<antenna:title>\n";
    // The same lines with and without the UTF-8 byte-order mark must give identical pages, so the
    // mark never reaches the output.
    for (const std::string& bytes : {lines, "\xEF\xBB\xBF" + lines}) {
        const std::string path = WritePage(bytes, root.get(), PLUGIN_OK);
        EXPECT_EQ(
            "<p>アンテナ</p>\r\n<h2>ニュース ゲーム</h2>\r\nQuibelアンテナ\r\n", PageText(path));
    }
}

TEST_F(AntennaLibrary, PageTitleIsTakenLiterallyAndEscaped)
{
    SetSetting("ANTENNATITLE", "表$1 <b>&");
    TreePtr root(new CQbFolder("root"));
    const std::string path = WritePage("<title><antenna:title></title>\n", root.get(), PLUGIN_OK);
    // The title setting is escaped and "$1" stays literal, just as item text does.
    EXPECT_EQ("<title>表$1 &lt;b&gt;&amp;</title>\r\n", PageText(path));
}

TEST_F(AntennaLibrary, WithoutATopNodeTheBodyTagGoes)
{
    TreePtr root(new CQbFolder("root"));
    AddItem(root.get(), "page", "http://page/", 1000000000);
    const std::string path = WritePage("a<antenna:body>b\n", root.get(), PLUGIN_OK);
    // Without a top node the body tag becomes nothing, leaving "ab". The page is plain ASCII, so
    // it is read raw without conversion.
    EXPECT_EQ("ab\r\n", testenv::ReadFileBytes(path));
}

TEST_F(AntennaLibrary, FailuresAreShownAndNothingIsOpened)
{
    TreePtr root(new CQbFolder("root"));
    const HGLOBAL block = BlockOf({root.get()});
    const std::string templatePath = WriteTestFile("template.html", "<p>x</p>\n");
    // A missing template falls back to the one that ships: that one goes
    // too for the first case.
    const std::string shipped = testenv::RunFolder() + "/program/plugin/template_antenna.html";
    const struct
    {
        std::string templatePath;
        bool failWrites;
        const char* message;
    } cases[] = {
        {testenv::MakeTempFolder("none") + "/missing.html", false,
            "テンプレートファイルの読み込みに失敗しました"},
        {templatePath, true, "HTMLファイルの書き出しに失敗しました"},
    };
    for (const auto& c : cases) {
        const std::string path = WriteTestFile("antenna.htm", "the old page");
        SetSetting("ANTENNATEMPLATEFILE", c.templatePath.c_str());
        // Only the missing-template case hides the shipped file, so that its fallback fails too
        // and the read error is shown.
        const bool hideShipped = !c.failWrites;
        if (hideShipped) {
            ASSERT_EQ(0, rename(shipped.c_str(), (shipped + ".away").c_str()));
        }
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        CMessageBoxScript boxes;
        // The hook makes each atomic write fail when the case asks for it. The previous hook is
        // restored right after Export so later writes behave normally.
        AtomicWriteFailureHook previous
            = SetAtomicWriteFailureHook([fail = c.failWrites](const CString&) { return fail; });
        const int result = Export("ExportAntenna", block);
        SetAtomicWriteFailureHook(previous);
        // The shipped template is put back before the checks below, so a failed check still leaves
        // it in place for the following tests.
        if (hideShipped) {
            ASSERT_EQ(0, rename((shipped + ".away").c_str(), shipped.c_str()));
        }
        EXPECT_EQ(PLUGIN_ERROR, result) << c.message;
        ASSERT_EQ(1u, boxes.Count()) << c.message;
        EXPECT_EQ(CString(c.message), boxes.Shown()[0].text);
        // Neither failure may touch the existing page at the chosen path.
        EXPECT_EQ("the old page", testenv::ReadFileBytes(path));
    }
    // Neither failure may open anything.
    EXPECT_TRUE(shell.requests.empty());
    GlobalFree(block);
}

TEST_F(AntennaLibrary, CancelledSaveDialogWritesNothing)
{
    TreePtr root(new CQbFolder("root"));
    const HGLOBAL block = BlockOf({root.get()});
    CFileDialogScript dialogs;
    dialogs.Cancel();
    CMessageBoxScript boxes;
    // A cancelled save dialog returns PLUGIN_CANCEL with no message. Exactly one Save dialog must
    // have been shown.
    EXPECT_EQ(PLUGIN_CANCEL, Export("ExportAntenna", block));
    EXPECT_EQ(0u, boxes.Count());
    ASSERT_EQ(1u, dialogs.Shown().size());
    EXPECT_EQ(FileDialogRequest::Save, dialogs.Shown()[0].kind);
    EXPECT_TRUE(shell.requests.empty());
    GlobalFree(block);
}

} // namespace
