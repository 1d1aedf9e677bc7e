// Importing and exporting folders of Internet shortcuts through the
// library's exports, on real folders.
#include "Tranvek/favorites/FavoritesConv.h"
#include "foundation/InternetShortcut.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"

#include "PluginLibrary.h"
#include "PluginTestSupport.h"
#include "support/FileDialogScript.h"
#include "support/MenuOrderFixture.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// "H title" for a folder, "A title url" for a favorite, two spaces a level.
void AppendTitles(CString& text, const CQbObject* node, int depth)
{
    text += CString(' ', depth * 2)
        + (node->GetType() == OBJECT_TYPE_FOLDER ? "H " + node->GetTitle()
                                                 : "A " + node->GetTitle() + " " + node->GetURL())
        + "\n";
    // Recursion stops at a node whose children pointer is null.
    if (const CQbObjectVector* children = node->GetChildren()) {
        for (const CQbObject* child : *children)
            AppendTitles(text, child, depth + 1);
    }
}

// Starts at depth 0, so the root is always the first line. Several tests drop that line with
// Mid(Find('\n') + 1).
CString Titles(const CQbObject* root)
{
    CString text;
    AppendTitles(text, root, 0);
    return text;
}

// Expects exactly one root in the block. It returns an empty pointer otherwise, so callers can
// ASSERT_TRUE on the result.
TreePtr ImportedFolder(HGLOBAL block)
{
    CQbFileData data({}, CTreeState());
    LoadDataFromGlobal(block, data);
    EXPECT_EQ(1u, data.roots.size());
    return data.roots.size() == 1 ? TreePtr(data.roots.front()) : nullptr;
}

void WriteShortcut(const std::string& path, const std::string& url)
{
    // A minimal shortcut: the section header and one URL line, both ending in CRLF.
    testenv::WriteFileBytes(path, "[InternetShortcut]\r\nURL=" + url + "\r\n");
}

// Every path below `folder`, relative to it, folders with a trailing '/'.
std::set<std::string> Listing(const std::string& folder)
{
    // A set makes the comparison ignore listing order. The iterator does not enter directory
    // links, but is_directory follows them, so a link to a folder is listed with a '/' and nothing
    // beneath it.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory())
            name += '/';
        names.insert(name);
    }
    return names;
}

CString ShortcutUrl(const std::string& path)
{
    CString url;
    // The result of the read is ignored, so a shortcut that cannot be read yields an empty URL.
    ReadInternetShortcutUrl(CString(path.c_str()), url);
    return url;
}

// The plug-in, and a folder imported by choosing it in the import's dialog.
class FavoritesLibrary : public TranvekLibrary
{
protected:
    // Scripts one folder choice. It returns an empty pointer when Import hands over no block, so
    // the caller's ASSERT_TRUE fails instead of crashing.
    TreePtr ImportFrom(const std::string& folder)
    {
        CFileDialogScript dialogs;
        dialogs.Choose(folder.c_str());
        HGLOBAL block = nullptr;
        EXPECT_EQ(PLUGIN_OK, Import("ImportFavorites", &block));
        return block ? ImportedFolder(block) : nullptr;
    }
};

TEST_F(FavoritesLibrary, ImportKeepsTheListingOrderAndSkipsWhatIsNoShortcut)
{
    const std::string folder = testenv::MakeTempFolder("import") + "/Favs";
    fs::create_directories(folder + "/Sub");
    // b.url is written before a.url, yet the expected tree lists a before b, so the import order
    // does not follow creation order.
    WriteShortcut(folder + "/b.url", "http://b/");
    WriteShortcut(folder + "/a.url", "http://a/");
    WriteShortcut(folder + "/Sub/c.url", "http://c/");
    // This file has shortcut contents but no .url suffix, and it does not appear in the tree.
    testenv::WriteFileBytes(folder + "/notes.txt", "[InternetShortcut]\r\nURL=http://txt/\r\n");
    // Neither a pipe (whose reading would never end) nor a link is read.
    ASSERT_EQ(0, mkfifo((folder + "/pipe.url").c_str(), 0600));
    // The link to a.url and the link back to the top folder are both skipped. Following the second
    // one would recurse without end.
    fs::create_symlink(folder + "/a.url", folder + "/link.url");
    fs::create_directory_symlink(folder, folder + "/Sub/loop");

    CFileDialogScript dialogs;
    dialogs.Choose(folder.c_str());
    HGLOBAL block = nullptr;
    ASSERT_EQ(PLUGIN_OK, Import("ImportFavorites", &block));
    ASSERT_EQ(1u, dialogs.Shown().size());
    // The import asks for a folder, not a file.
    EXPECT_EQ(FileDialogRequest::Folder, dialogs.Shown()[0].kind);
    TreePtr root = ImportedFolder(block);
    ASSERT_TRUE(root);
    EXPECT_EQ(CString("H Favs\n"
                      "  H Sub\n"
                      "    A c http://c/\n"
                      "  A a http://a/\n"
                      "  A b http://b/\n"),
        Titles(root.get()));
    // The chosen folder is remembered with a trailing '/'.
    EXPECT_EQ(CString((folder + "/").c_str()), Setting("IMPORTFAVORITESDIR"));
}

TEST_F(FavoritesLibrary, ImportKeepsTheFilesTimes)
{
    const std::string folder = testenv::MakeTempFolder("times");
    // The file's time is set to 1000000000. It must come back as the modify time, while the update
    // and visit times stay 0.
    testenv::WriteFileBytesAt(
        folder + "/page.url", "[InternetShortcut]\r\nURL=http://page/\r\n", 1000000000);
    TreePtr root = ImportFrom(folder);
    ASSERT_TRUE(root);
    ASSERT_EQ(1u, root->GetChildren()->size());
    const CQbObject* page = root->GetChildren()->front();
    EXPECT_EQ(1000000000, page->GetModifyTime());
    EXPECT_NE(0, page->GetAddTime());
    EXPECT_EQ(0, page->GetUpdateTime());
    EXPECT_EQ(0, page->GetVisitTime());
}

// The Favorites folder itself comes in the order the user gave its menu;
// entries the menu does not name come last, in listing order.
TEST_F(FavoritesLibrary, ImportOfTheFavoritesFolderFollowsTheMenuOrder)
{
    using namespace menuorder;
    const std::string favorites = std::string(std::getenv("HOME")) + "/Favorites";
    fs::create_directories(favorites + "/News");
    for (const char* name : {"A", "B", "C", "D"})
        WriteShortcut(favorites + "/" + name + ".url", std::string("http://") + name + "/");
    WriteShortcut(favorites + "/News/x.url", "http://x/");
    WriteShortcut(favorites + "/News/y.url", "http://y/");
    // Entries are placed by their first number: C at 0, News at 1, A at 2. Gone.url has no file
    // and adds nothing, and B and D come after all named entries.
    WriteOrder(kMenuOrderKey,
        Order(Entry(2, Item("A.url")) + Entry(0, Item("C.url")) + Entry(1, Item("News"))
            + Entry(9, Item("Gone.url"))));
    // A subkey gives the News subfolder its own order, so y comes before x.
    WriteOrder(std::string(kMenuOrderKey) + "\\News", Order(Entry(0, Item("y.url"))));

    CFileDialogScript dialogs;
    dialogs.Choose(favorites.c_str());
    HGLOBAL block = nullptr;
    ASSERT_EQ(PLUGIN_OK, Import("ImportFavorites", &block));
    // Without a remembered folder the dialog starts in the Favorites folder.
    EXPECT_EQ(CString((favorites + "/").c_str()), dialogs.Shown().at(0).initialFolder);
    TreePtr root = ImportedFolder(block);
    ASSERT_TRUE(root);
    EXPECT_EQ(CString("H Favorites\n"
                      "  A C http://C/\n"
                      "  H News\n"
                      "    A y http://y/\n"
                      "    A x http://x/\n"
                      "  A A http://A/\n"
                      "  A B http://B/\n"
                      "  A D http://D/\n"),
        Titles(root.get()));

    // Another folder keeps its listing order.
    CFileDialogScript again;
    // The menu order applies only when the chosen folder is the Favorites folder itself, so the
    // News order written above is not used here.
    again.Choose((favorites + "/News").c_str());
    HGLOBAL news = nullptr;
    ASSERT_EQ(PLUGIN_OK, Import("ImportFavorites", &news));
    TreePtr newsRoot = ImportedFolder(news);
    ASSERT_TRUE(newsRoot);
    EXPECT_EQ(CString("H News\n  A x http://x/\n  A y http://y/\n"), Titles(newsRoot.get()));
}

// The names a title gives never leave the chosen folder and always fit.
TEST(FavoritesFileName, NeutralisesNamesThatStandForAFolder)
{
    const struct
    {
        const char* title;
        const char* suffix;
        const char* name;
    } cases[] = {
        {"a/b:c", ".url", "a_b_c"},
        {"<x>*?\"|;\\", "", "_x_______"},
        {"", ".url", "_"},
        {"  ", "", "_"},
        {".", "", "_."},
        {"..", "", "_.."},
        {"..", ".url", "_.."},
        {"...", "", "..."},
        {"../etc", "", ".._etc"},
        {" 表示 ", ".url", "表示"},
        // Control bytes, a tab inside the name and one after a lead byte
        // included, are replaced as the other characters are.
        {"a\x01"
         "b\x1F",
            ".url", "a_b_"},
        {"x\ty\r\nz\x1B", "", "x_y__z_"},
        {"\x7F\x81\x02", ".url", "\x7F\x81_"},
        {"\x01", "", "_"},
    };
    // Leading and trailing spaces are dropped, and an empty or blank title becomes "_". Exactly
    // "." and ".." get a leading "_", while "..." stays as it is. The suffix never appears in the
    // result.
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.name), MakeFavoritesFileName(c.title, c.suffix)) << c.title;

    // 100 Japanese characters take 300 bytes on disk: cut whole characters.
    CString longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "あ";
    const CString name = MakeFavoritesFileName(longTitle, ".url");
    // The name with its suffix fits, but adding one more "あ", 3 bytes on disk, would not. The name
    // is cut as tightly as whole characters allow.
    EXPECT_LE(GetFileSystemNameLength(name + ".url"), MAX_FILE_NAME_BYTES);
    EXPECT_GT(GetFileSystemNameLength(name + ".url") + 3, MAX_FILE_NAME_BYTES);
    // In the CString each "あ" takes two bytes, so an odd length means half a character was kept.
    EXPECT_EQ(0, name.GetLength() % 2) << "a character cut in half";
}

TEST_F(FavoritesLibrary, ExportWritesTheTreeInsideTheChosenFolder)
{
    TreePtr root(new CQbFolder("ブックマーク"));
    AddChild(root.get(), new CQbURL("a/b:c", "http://abc/"));
    CQbObject* sub = AddChild(root.get(), new CQbFolder("Sub"));
    AddChild(sub, new CQbURL("inner", "http://inner/"));
    CQbObject* up = AddChild(root.get(), new CQbFolder(".."));
    AddChild(up, new CQbURL("..", "http://up/"));
    // An empty folder title must still give a folder name, here "_".
    AddChild(root.get(), new CQbFolder(""));
    AddChild(root.get(), new CQbURL("dup", "http://first/"));
    AddChild(root.get(), new CQbURL("dup", "http://second/"));
    // A separator writes no file at all.
    AddChild(root.get(), new CQbSeparator("----"));
    CString longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "あ";
    AddChild(root.get(), new CQbURL(longTitle, "http://long/"));
    const HGLOBAL block = BlockOf({root.get()});

    const std::string parent = testenv::MakeTempFolder("export");
    const std::string target = parent + "/out";
    fs::create_directory(target);
    CFileDialogScript dialogs;
    dialogs.Choose(target.c_str());
    CMessageBoxScript boxes;
    ASSERT_EQ(PLUGIN_OK, Export("ExportFavorites", block));
    EXPECT_EQ(0u, boxes.Count());

    const std::set<std::string> named
        = {"a_b_c.url", "Sub/", "Sub/inner.url", "_../", "_../_...url", "_/", "dup.url"};
    std::set<std::string> others;
    for (const std::string& name : Listing(target)) {
        if (!named.count(name))
            others.insert(name);
    }
    for (const std::string& name : named)
        EXPECT_TRUE(fs::exists(target + "/" + name)) << name;
    // The long title is cut to a name that fits the file system.
    ASSERT_EQ(1u, others.size());
    EXPECT_LE(others.begin()->size(), MAX_FILE_NAME_BYTES);
    EXPECT_NE(std::string::npos,
        testenv::ReadFileBytes(target + "/" + *others.begin()).find("URL=http://long/"));
    // Nothing beside the chosen folder.
    for (const std::string& name : Listing(parent))
        EXPECT_EQ(0u, name.rfind("out/", 0)) << name;
    EXPECT_EQ(CString("http://second/"), ShortcutUrl(target + "/dup.url"));
    EXPECT_EQ(CString("http://abc/"), ShortcutUrl(target + "/a_b_c.url"));
    EXPECT_EQ(CString("http://up/"), ShortcutUrl(target + "/_../_...url"));
    // The export remembers its folder under its own key, with a trailing '/'.
    EXPECT_EQ(CString((target + "/").c_str()), Setting("EXPORTFAVORITESDIR"));
    GlobalFree(block);
}

// Names and titles round-trip both ways. A name with characters that code
// page 932 cannot hold comes as a title with "%XX" escapes of their bytes,
// and goes back as that name; a title that merely holds such text is a
// name of its own and comes back as itself.
TEST_F(FavoritesLibrary, NamesAndTitlesRoundTripBothWays)
{
    const std::string source = testenv::MakeTempFolder("names");
    // ï, é and è do not fit code page 932, so they come in as %XX escapes of their UTF-8 bytes. 日本
    // fits and comes in as it is.
    fs::create_directories(source + u8"/na\u00EFve");
    for (const std::string& name : {std::string(u8"caf\u00E9 cr\u00E8me"), std::string(u8"日本"),
             std::string("%E6%97%A5"), std::string("100%"), std::string(u8"na\u00EFve/x")})
        WriteShortcut(source + "/" + name + ".url", "http://x/");
    TreePtr root = ImportFrom(source);
    ASSERT_TRUE(root);
    EXPECT_EQ(CString("  A %E6%97%A5 http://x/\n"
                      "  A 100% http://x/\n"
                      "  A caf%C3%A9 cr%C3%A8me http://x/\n"
                      "  H na%C3%AFve\n"
                      "    A x http://x/\n"
                      "  A 日本 http://x/\n"),
        Titles(root.get()).Mid(Titles(root.get()).Find('\n') + 1));
    const std::string copy = testenv::MakeTempFolder("copy");
    CFileDialogScript exportDialogs;
    exportDialogs.Choose(copy.c_str());
    const HGLOBAL imported = BlockOf({root.get()});
    ASSERT_EQ(PLUGIN_OK, Export("ExportFavorites", imported));
    // Exporting the imported tree turns the escapes back into the same names, so the two listings
    // match entry for entry.
    EXPECT_EQ(Listing(source), Listing(copy));
    GlobalFree(imported);

    TreePtr titled(new CQbFolder("titles"));
    // These titles contain "%" text but no name behind them, so they must leave as names and come
    // back as the very same titles. Malformed escapes like "%%C3" and "x%" are included.
    for (const char* title : {"%E6%97%A5", "caf%C3%A9", "50%25", "a%2Fb", "100%", "%%C3", "x%"})
        AddChild(titled.get(), new CQbURL(title, "http://t/"));
    const HGLOBAL titles = BlockOf({titled.get()});
    const std::string target = testenv::MakeTempFolder("titles");
    CFileDialogScript titleDialogs;
    titleDialogs.Choose(target.c_str());
    // Two choices are queued: the first for the export, the second for the import that reads the
    // folder back.
    titleDialogs.Choose(target.c_str());
    ASSERT_EQ(PLUGIN_OK, Export("ExportFavorites", titles));
    HGLOBAL back = nullptr;
    ASSERT_EQ(PLUGIN_OK, Import("ImportFavorites", &back));
    TreePtr backRoot = ImportedFolder(back);
    ASSERT_TRUE(backRoot);
    std::set<std::string> sent;
    std::set<std::string> came;
    for (const CQbObject* child : *titled->GetChildren())
        sent.insert(child->GetTitle().Str());
    for (const CQbObject* child : *backRoot->GetChildren())
        came.insert(child->GetTitle().Str());
    // Sets are compared because the import's order need not match the export's.
    EXPECT_EQ(sent, came);
    GlobalFree(titles);
}

// Every byte of a title is judged: a "/" after a lead byte writes no file
// into a folder of that name.
TEST_F(FavoritesLibrary, ASlashAfterALeadByteStaysInTheName)
{
    TreePtr root(new CQbFolder("root"));
    // A folder whose title is the lone lead byte, next to a favorite whose "/" follows that same
    // byte. A "/" taken as a separator would put the favorite inside this folder.
    AddChild(root.get(), new CQbFolder("\x81"));
    AddChild(root.get(), new CQbURL("\x81/Sub", "http://sub/"));
    const HGLOBAL block = BlockOf({root.get()});
    const std::string target = testenv::MakeTempFolder("lead");
    CFileDialogScript dialogs;
    dialogs.Choose(target.c_str());
    ASSERT_EQ(PLUGIN_OK, Export("ExportFavorites", block));
    // "\x81_" is the code page's full-width backslash.
    EXPECT_EQ((std::set<std::string> {"\x81/", u8"\uFF3CSub.url"}), Listing(target));
    GlobalFree(block);
}

// A shortcut that an editor saved with a UTF-8 byte-order mark is read.
TEST_F(FavoritesLibrary, AShortcutWithAByteOrderMarkIsRead)
{
    const std::string folder = testenv::MakeTempFolder("bom");
    // The three leading bytes are the UTF-8 byte-order mark, placed before the section header.
    testenv::WriteFileBytes(folder + "/marked.url",
        std::string("\xEF\xBB\xBF[InternetShortcut]\r\nURL=") + u8"http://例.jp/" + "\r\n");
    TreePtr root = ImportFrom(folder);
    ASSERT_TRUE(root);
    // The title is the file name without ".url".
    EXPECT_EQ(CString("  A marked http://例.jp/\n"),
        Titles(root.get()).Mid(Titles(root.get()).Find('\n') + 1));
}

TEST_F(FavoritesLibrary, ExportIntoAFolderThatIsNotEmptyAsksFirst)
{
    TreePtr root(new CQbFolder("root"));
    AddChild(root.get(), new CQbURL("page", "http://page/"));
    const HGLOBAL block = BlockOf({root.get()});
    const struct
    {
        std::vector<int> answers;
        int result;
        int folderDialogs;
    } cases[] = {
        {{IDYES}, PLUGIN_OK, 1},
        {{IDNO, IDYES}, PLUGIN_OK, 2},
        {{IDCANCEL}, PLUGIN_CANCEL, 1},
    };
    for (const auto& c : cases) {
        const std::string target = testenv::MakeTempFolder("full");
        testenv::WriteFileBytes(target + "/old.txt", "kept");
        CFileDialogScript dialogs;
        dialogs.Choose(target.c_str());
        // Two choices are queued because an IDNO answer shows the folder dialog a second time.
        dialogs.Choose(target.c_str());
        CMessageBoxScript boxes;
        for (int answer : c.answers)
            boxes.Answer(answer);
        EXPECT_EQ(c.result, Export("ExportFavorites", block)) << c.answers.size();
        EXPECT_EQ(static_cast<std::size_t>(c.folderDialogs), dialogs.Shown().size());
        ASSERT_EQ(c.answers.size(), boxes.Count());
        EXPECT_EQ(CString("空ディレクトリではないですがよろしいですか？"), boxes.Shown()[0].text);
        EXPECT_EQ(MB_YESNOCANCEL, boxes.Shown()[0].type);
        EXPECT_EQ(c.result == PLUGIN_OK, fs::exists(target + "/page.url"));
        // Whatever the answer, the file already in the folder stays untouched.
        EXPECT_EQ("kept", testenv::ReadFileBytes(target + "/old.txt"));
    }
    GlobalFree(block);
}

// A link inside the chosen folder never carries a write out of it, and a
// shortcut that cannot be written keeps the old file.
TEST_F(FavoritesLibrary, ExportThatCannotWriteKeepsWhatIsThere)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* sub = AddChild(root.get(), new CQbFolder("Sub"));
    AddChild(sub, new CQbURL("page", "http://page/"));
    const HGLOBAL linked = BlockOf({root.get()});
    TreePtr plain(new CQbFolder("root"));
    AddChild(plain.get(), new CQbURL("page", "http://new/"));
    const HGLOBAL overwritten = BlockOf({plain.get()});

    const std::string outside = testenv::MakeTempFolder("outside");
    const std::string throughLink = testenv::MakeTempFolder("linked");
    // "Sub" in the target is a link to a folder outside it, while the tree has a folder "Sub" with
    // a favorite inside.
    fs::create_directory_symlink(outside, throughLink + "/Sub");
    const std::string failing = testenv::MakeTempFolder("failing");
    WriteShortcut(failing + "/page.url", "http://old/");
    const struct
    {
        HGLOBAL block;
        std::string target;
        bool failWrites;
    } cases[] = {{linked, throughLink, false}, {overwritten, failing, true}};
    for (const auto& c : cases) {
        CFileDialogScript dialogs;
        dialogs.Choose(c.target.c_str());
        // IDYES answers the prompt about the non-empty target, so two boxes are expected: that
        // prompt and the error.
        CMessageBoxScript boxes(IDYES);
        AtomicWriteFailureHook previous
            = SetAtomicWriteFailureHook([fail = c.failWrites](const CString&) { return fail; });
        const int result = Export("ExportFavorites", c.block);
        SetAtomicWriteFailureHook(previous);
        EXPECT_EQ(PLUGIN_ERROR, result) << c.target;
        ASSERT_EQ(2u, boxes.Count()) << c.target;
        EXPECT_EQ(CString("プラグインの実行中にエラーが発生しました"), boxes.Shown()[1].text);
    }
    // The favorite under "Sub" reached nothing through the link.
    EXPECT_TRUE(fs::is_empty(outside));
    // The failed atomic write left the old shortcut in place.
    EXPECT_EQ(CString("http://old/"), ShortcutUrl(failing + "/page.url"));
    GlobalFree(linked);
    GlobalFree(overwritten);
}

// A remembered folder that is gone is forgotten; one that exists is where
// the dialog starts.
TEST_F(FavoritesLibrary, RemembersOnlyFoldersThatStillExist)
{
    const std::string kept = testenv::MakeTempFolder("kept") + "/";
    const std::string gone = testenv::MakeTempFolder("gone");
    fs::remove(gone);
    SetSetting("IMPORTFAVORITESDIR", kept.c_str());
    SetSetting("EXPORTFAVORITESDIR", (gone + "/").c_str());
    CFileDialogScript dialogs;
    HGLOBAL block = nullptr;
    // No choice is scripted, so the dialog is cancelled. The run still reads and checks the
    // remembered folders.
    EXPECT_EQ(PLUGIN_CANCEL, Import("ImportFavorites", &block));
    EXPECT_EQ(CString(kept.c_str()), dialogs.Shown().at(0).initialFolder);
    EXPECT_EQ(CString(kept.c_str()), Setting("IMPORTFAVORITESDIR"));
    // The export setting is cleared during an import run because its folder no longer exists.
    EXPECT_EQ(CString(), Setting("EXPORTFAVORITESDIR"));
}

// Every run tells its listener its steps and its end, also a run that fails.
TEST(FavoritesConverter, ReportsEachStepAndAlwaysTheEnd)
{
    const std::string folder = testenv::MakeTempFolder("steps");
    fs::create_directories(folder + "/Sub");
    WriteShortcut(folder + "/Sub/a.url", "http://a/");
    WriteShortcut(folder + "/b.url", "http://b/");
    {
        CFavoritesConv converter;
        CRecordingListener listener;
        converter.AddListener(&listener);
        CQbObject* root = nullptr;
        // RunImport is called directly, with the folder and a trailing '/'. The steps report a
        // subfolder after its contents, give "1/1" for it, and leave out the top folder. The start
        // count of 3 covers a, Sub and b.
        converter.RunImport(CString(folder.c_str()) + "/", root);
        ASSERT_TRUE(root);
        EXPECT_EQ(CString("start 3\n"
                          "0 「a」 http://a/\n"
                          "1 「Sub」  1/1 \n"
                          "2 「b」 http://b/\n"
                          "end\n"),
            listener.events);
    }
    TreePtr tree(new CQbFolder("root"));
    CQbObject* sub = AddChild(tree.get(), new CQbFolder("Sub"));
    AddChild(sub, new CQbURL("a", "http://a/"));
    AddChild(tree.get(), new CQbURL("b", "http://b/"));
    CFavoritesConv converter;
    CRecordingListener listener;
    converter.AddListener(&listener);
    AtomicWriteFailureHook previous
        = SetAtomicWriteFailureHook([](const CString& path) { return path.Find("b.url") >= 0; });
    EXPECT_THROW(converter.RunExport(
                     testenv::MakeTempFolder("steps").c_str(), static_cast<CQbFolder*>(tree.get())),
        CPluginError);
    SetAtomicWriteFailureHook(previous);
    // The step for b is missing, yet the end is still reported even though RunExport threw.
    EXPECT_EQ(CString("start 3\n"
                      "0 「a」 http://a/\n"
                      "1 「Sub」  1/1 \n"
                      "end\n"),
        listener.events);
}

} // namespace
