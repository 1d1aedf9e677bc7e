// The plug-in library as the editor meets it: the built module, loaded by
// its path and called through its exports.
#include "foundation/IniFile.h"
#include "model/GlobalDataTransfer.h"
#include "model/PluginInterface.h"
#include "model/QbData.h"
#include "model/QbFileData.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "platform/files/AtomicFile.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/process/DynamicLibrary.h"

#include "PluginLibrary.h"
#include "PluginTestSupport.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// The nine settings keys the library keeps in its settings file; the cancelled-import test checks
// that each one was written, not just the one for the operation that ran.
const char* const kSettingKeys[] = {"EXPORTFAVORITESDIR", "IMPORTFAVORITESDIR",
    "EXPORTBOOKMARK4FILE", "IMPORTBOOKMARK4FILE", "EXPORTBOOKMARK6FILE", "IMPORTBOOKMARK6FILE",
    "EXPORTANTENNAFILE", "ANTENNATEMPLATEFILE", "ANTENNATITLE"};

// The one folder of an import block, or null.
TreePtr FolderOf(HGLOBAL block)
{
    // Starts with no roots and a default tree state, so that everything the loader fills in comes
    // from the block.
    CQbFileData data({}, CTreeState());
    LoadDataFromGlobal(block, data);
    // Zero roots or more than one both count as failure. Any roots already loaded are freed here,
    // since nothing else will own them.
    if (data.roots.size() != 1) {
        for (CQbObject* root : data.roots)
            TreeDeleter()(root);
        return nullptr;
    }
    // The single root passes into a TreePtr, which takes over freeing it.
    return TreePtr(data.roots.front());
}

TEST_F(TranvekLibrary, DescribesItsNineOperations)
{
    // The rows follow the library's own index order, 0 to 8, so row i is compared with what the
    // library reports for index i.
    const struct
    {
        int type;
        const char* name;
        const char* displayName;
    } table[] = {
        {FUNCTION_IMPORT, "ImportBookmark4", "Netscapeのブックマークをインポート"},
        {FUNCTION_EXPORT, "ExportBookmark4", "Netscapeのブックマークとしてエクスポート"},
        {FUNCTION_IMPORT, "ImportBookmark6", "Netscape6/7のブックマークをインポート"},
        {FUNCTION_EXPORT, "ExportBookmark6", "Netscape6/7のブックマークとしてエクスポート"},
        {FUNCTION_IMPORT, "ImportFavorites", "IEのお気に入りをインポート"},
        {FUNCTION_EXPORT, "ExportFavorites", "IEのお気に入りとしてエクスポート"},
        {FUNCTION_EXPORT, "ExportAntenna", "アンテナ出力"},
        {FUNCTION_PROPERTY, "PropertyAntenna", "アンテナプロパティ"},
        {FUNCTION_OPTION, "OptionAntenna", "アンテナオプション"},
    };
    const auto count = library.Find<GetQuibelFunctionCountFunction>("GetQuibelFunctionCount");
    const auto getType = library.Find<GetTypeFunction>("GetType");
    const auto getName = library.Find<GetNameFunction>("GetName");
    const auto getDisplayName = library.Find<GetNameFunction>("GetDisplayName");
    ASSERT_TRUE(count && getType && getName && getDisplayName);
    ASSERT_EQ(9, count());
    for (int index = 0; index < 9; ++index) {
        char name[PLUGIN_NAME_BUFFER_SIZE];
        // Filling with 'x' lets the check below see whether the library wrote past the terminator
        // it placed.
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(table[index].type, getType(index)) << index;
        ASSERT_EQ(0, getName(index, name)) << index;
        EXPECT_EQ(CString(table[index].name), CString(name)) << index;
        // The editor binds the operation by that name.
        EXPECT_NE(nullptr, GetProcAddress(library.Module(), name)) << name;
        // Nothing past the name's terminator is touched.
        EXPECT_EQ('x', name[std::strlen(name) + 1]) << index;
        ASSERT_EQ(0, getDisplayName(index, name)) << index;
        EXPECT_EQ(CString(table[index].displayName), CString(name)) << index;
    }
    // These indexes lie outside 0..8 on both sides, and 1000 lies far outside. Each one must give
    // FUNCTION_NONE and a return of 1, and leave the buffer as it was.
    for (int index : {-1, 9, 1000}) {
        char buffer[PLUGIN_NAME_BUFFER_SIZE] = "untouched";
        EXPECT_EQ(FUNCTION_NONE, getType(index)) << index;
        EXPECT_EQ(1, getName(index, buffer)) << index;
        EXPECT_EQ(1, getDisplayName(index, buffer)) << index;
        EXPECT_STREQ("untouched", buffer) << index;
    }
    // A null buffer is refused with the same return of 1 as a bad index.
    EXPECT_EQ(1, getName(0, nullptr));
}

// The library's own copies of the foundation and the model stay inside it.
TEST_F(TranvekLibrary, ExportsNothingButItsEntryPoints)
{
    // These mangled names belong to internal helpers. A null from GetProcAddress shows the helpers
    // are not exported.
    for (const char* name : {"_Z16CheckConvertPathRK7CString", "_Z16SaveDataToGlobalRPvR7CQbData",
             "_Z18DecodeHtmlEntitiesSt17basic_string_viewIcSt11char_traitsIcEE"})
        EXPECT_EQ(nullptr, GetProcAddress(library.Module(), name)) << name;
}

TEST_F(TranvekLibrary, ImportReadsTheChosenFileIntoOneFolder)
{
    // The file is UTF-8. It has a heading that becomes the root's title, one folder with ADD_DATE
    // 100, and one link whose URL holds an escaped ampersand.
    const std::string path = WriteTestFile("bookmarks.html",
        u8"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        u8"<H1>ブックマーク一覧</H1>\n<DL><p>\n"
        u8"<DT><H3 ADD_DATE=\"100\">フォルダ</H3>\n<DL><p>\n"
        u8"<DT><A HREF=\"http://a/?b=1&amp;c=2\" ADD_DATE=\"1\" LAST_MODIFIED=\"3\">題名</A>\n"
        u8"</DL><p>\n</DL><p>\n");
    CFileDialogScript dialogs;
    dialogs.Choose(path.c_str());
    HGLOBAL block = nullptr;
    ASSERT_EQ(PLUGIN_OK, Import("ImportBookmark6", &block));
    ASSERT_EQ(1u, dialogs.Shown().size());
    EXPECT_EQ(FileDialogRequest::Open, dialogs.Shown()[0].kind);
    EXPECT_EQ(
        CString("Netscape6ブックマーク (*.htm *.html)"), dialogs.Shown()[0].nameFilters.at(0));

    TreePtr root = FolderOf(block);
    ASSERT_TRUE(root);
    EXPECT_EQ(CString("ブックマーク一覧"), root->GetTitle());
    // The link has no LAST_VISIT, so the middle time reads 0. ADD_DATE 1 and LAST_MODIFIED 3 keep
    // their places, and "&amp;" comes back as "&".
    EXPECT_EQ(CString("H フォルダ 100\n  A 題名 http://a/?b=1&c=2 1 0 3\n"), TreeText(root.get()));
    // The chosen path is saved, so the next dialog for this operation can start from it.
    EXPECT_EQ(CString(path.c_str()), Setting("IMPORTBOOKMARK6FILE"));
}

TEST_F(TranvekLibrary, CancelledImportLeavesTheBlockAndStillWritesTheSettings)
{
    CFileDialogScript dialogs;
    dialogs.Cancel();
    CMessageBoxScript boxes;
    // This sentinel is not a real handle. The check below uses it to prove that a cancel leaves
    // the caller's block variable alone.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(0x5A5A);
    EXPECT_EQ(PLUGIN_CANCEL, Import("ImportBookmark4", &block));
    EXPECT_EQ(reinterpret_cast<HGLOBAL>(0x5A5A), block);
    EXPECT_EQ(0u, boxes.Count());
    // A cancel still writes every key with a value, for example the default title and the template
    // path beside the copied module.
    for (const char* key : kSettingKeys)
        EXPECT_NE(CString("<missing>"), Setting(key)) << key;
    EXPECT_EQ(CString("Quibelアンテナ"), Setting("ANTENNATITLE"));
    EXPECT_EQ(CString((testenv::RunFolder() + "/program/plugin/template_antenna.html").c_str()),
        Setting("ANTENNATEMPLATEFILE"));
}

// A file that cannot be read, or that yields nothing a bookmark file holds,
// is reported instead of becoming an empty folder.
TEST_F(TranvekLibrary, FailedImportIsShownUnderTheLibrarysName)
{
    // This opens MAX_RECORD_DEPTH nested folders and never closes them, so the file goes past the
    // depth the parser accepts.
    std::string deep;
    for (int i = 0; i < MAX_RECORD_DEPTH; ++i)
        deep += "<DT><H3>F</H3>\n<DL><p>\n";
    const struct
    {
        std::string path;
        const char* message;
    } cases[] = {
        {testenv::MakeTempFolder("none") + "/missing.htm", "ブックマークの読み込みに失敗しました"},
        {WriteTestFile("deep.htm", deep), "ブックマークの解析に失敗しました"},
        {WriteTestFile("links.htm",
             "<html><body><p><a href=\"http://a/\">a</a> <A "
             "HREF=\"http://b/\">b</A></body></html>\n"),
            "ファイルのブックマークを読み取れませんでした"},
        {WriteTestFile("notes.txt", "just some notes\nof the user\n"),
            "ブックマークファイルではありません"},
        {WriteTestFile("empty.htm", ""), "ブックマークファイルではありません"},
    };
    // Each case gets fresh dialog and message-box scripts, so its count of shown boxes starts from
    // zero.
    for (const auto& c : cases) {
        CFileDialogScript dialogs;
        dialogs.Choose(c.path.c_str());
        CMessageBoxScript boxes;
        HGLOBAL block = nullptr;
        EXPECT_EQ(PLUGIN_ERROR, Import("ImportBookmark4", &block)) << c.message;
        // On error the block the test passed in stays null.
        EXPECT_EQ(nullptr, block);
        ASSERT_EQ(1u, boxes.Count()) << c.message;
        EXPECT_EQ(CString(c.message), boxes.Shown()[0].text);
        EXPECT_EQ(CString("Tranvek"), boxes.Shown()[0].caption);
    }
}

// A tree with Japanese text goes out and comes back through the library,
// in both dialects; the caller's block stays the caller's.
TEST_F(TranvekLibrary, ExportedTreeImportsBackTheSame)
{
    // Titles, URL and comment hold <, ", & and non-ASCII text, so escaping and decoding must both
    // work for the round trip to match.
    TreePtr root(new CQbFolder("ブックマーク"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("表示・ソフト", "", "説明 & 注", 100));
    AddChild(folder,
        new CQbURL("題名 <タグ> \"引用\"", "http://例.jp/?a=1&b=2", "覚え書き", 1, 3, 0, 2));
    AddChild(folder, new CQbSeparator("セパレータ"));
    AddChild(root.get(), new CQbURL("最後", "ftp://x/", "", 10, 30, 0, 20));
    // One block serves both dialects. This only works because Export leaves the caller's block
    // allocated.
    const HGLOBAL block = BlockOf({root.get()});

    for (const char* dialect : {"4", "6"}) {
        const std::string path = testenv::MakeTempFolder("roundtrip") + "/out.htm";
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        // Two choices are queued: one is taken by the export's file dialog and one by the
        // following import's.
        dialogs.Choose(path.c_str());
        ASSERT_EQ(PLUGIN_OK, Export((CString("ExportBookmark") + dialect).GetString(), block));
        // IsLiveBlock calls GlobalSize on the block. An ERROR_INVALID_HANDLE afterwards would mean
        // the library freed a block it does not own.
        ASSERT_TRUE(IsLiveBlock(block));
        EXPECT_EQ(CString(path.c_str()),
            Setting((CString("EXPORTBOOKMARK") + dialect + "FILE").GetString()));

        HGLOBAL imported = nullptr;
        ASSERT_EQ(PLUGIN_OK, Import((CString("ImportBookmark") + dialect).GetString(), &imported));
        TreePtr back = FolderOf(imported);
        ASSERT_TRUE(back);
        // TreeText's default now is INT32_MAX, so every time prints as its number. Times that
        // changed in the round trip would show up as a difference.
        EXPECT_EQ(TreeText(root.get()), TreeText(back.get())) << dialect;
    }
    // The block was made by BlockOf, so the test frees it.
    GlobalFree(block);
}

TEST_F(TranvekLibrary, ExportOfTwoFoldersIsRefusedBeforeAnyDialog)
{
    TreePtr first(new CQbFolder("一"));
    TreePtr second(new CQbFolder("二"));
    const HGLOBAL block = BlockOf({first.get(), second.get()});
    CFileDialogScript dialogs;
    CMessageBoxScript boxes;
    EXPECT_EQ(PLUGIN_ERROR, Export("ExportBookmark6", block));
    // No dialog was shown, which proves the two-root block was refused before any file was asked
    // for.
    EXPECT_TRUE(dialogs.Shown().empty());
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(CString("プラグインの実行中にエラーが発生しました"), boxes.Shown()[0].text);
    GlobalFree(block);
}

TEST_F(TranvekLibrary, FailedExportKeepsTheOldFile)
{
    TreePtr root(new CQbFolder("ブックマーク"));
    AddChild(root.get(), new CQbURL("a", "http://a/"));
    const HGLOBAL block = BlockOf({root.get()});
    const std::string path = WriteTestFile("old.htm", "the user's old file");
    CFileDialogScript dialogs;
    dialogs.Choose(path.c_str());
    CMessageBoxScript boxes;
    // The hook returns true for every path, so every atomic write fails. The previous hook is kept
    // and put back straight after the call, so later tests write normally.
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([](const CString&) { return true; });
    const int result = Export("ExportBookmark4", block);
    SetAtomicWriteFailureHook(previous);
    EXPECT_EQ(PLUGIN_ERROR, result);
    // A failed atomic write must leave the file's earlier bytes in place.
    EXPECT_EQ("the user's old file", testenv::ReadFileBytes(path));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(CString("ブックマークの書き出しに失敗しました"), boxes.Shown()[0].text);
    GlobalFree(block);
}

// The file dialog starts where the user went last time; from the folder when
// that file is gone.
TEST_F(TranvekLibrary, RemembersTheLastFileOfEachOperation)
{
    // An empty list is enough for the import to succeed, which stores the file's path in
    // IMPORTBOOKMARK4FILE.
    const std::string path = WriteTestFile("bookmarks.htm", "<DL><p>\n</DL><p>\n");
    {
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        HGLOBAL block = nullptr;
        ASSERT_EQ(PLUGIN_OK, Import("ImportBookmark4", &block));
        GlobalFree(block);
    }
    {
        // No choice is queued here. The PLUGIN_CANCEL expectations show the dialog is then
        // answered as cancelled, while its request is still recorded.
        CFileDialogScript dialogs;
        HGLOBAL block = nullptr;
        EXPECT_EQ(PLUGIN_CANCEL, Import("ImportBookmark4", &block));
        EXPECT_EQ(CString(path.c_str()), dialogs.Shown().at(0).fileName);
        EXPECT_EQ(PLUGIN_CANCEL, Import("ImportBookmark6", &block));
        // Each operation has its own key. ImportBookmark6 has never run, so it is offered neither
        // a file nor a folder.
        EXPECT_EQ(CString(), dialogs.Shown().at(1).fileName);
        EXPECT_EQ(CString(), dialogs.Shown().at(1).initialFolder);
    }
    unlink(path.c_str());
    {
        CFileDialogScript dialogs;
        HGLOBAL block = nullptr;
        EXPECT_EQ(PLUGIN_CANCEL, Import("ImportBookmark4", &block));
        // This keeps the trailing slash. For example, "/t/x/bookmarks.htm" becomes "/t/x/".
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        EXPECT_EQ(CString(folder.c_str()), dialogs.Shown().at(0).initialFolder);
        // Once the remembered file is gone, the cancelled run stores its folder in place of the
        // file path.
        EXPECT_EQ(CString(folder.c_str()), Setting("IMPORTBOOKMARK4FILE"));
    }
}

} // namespace
