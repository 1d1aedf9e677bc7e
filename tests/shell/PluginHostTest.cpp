// The plug-in host with the small test plug-ins and the real import/export
// library: what the probe keeps, the Tools menu's plug-in popups with their
// command ids and prompts, imports into new document windows and their
// failures, the plug-in property and option pages, and a Netscape export and
// import through the menu.
#include "shell/PluginManager.h"

#include "MainWindowFixture.h"
#include "document/FunctionEntry.h"
#include "document/PropertyEditor.h"
#include "document/QuibelDoc.h"
#include "model/ObjectSelection.h"
#include "model/PropertyList.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/afx/Menu.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/text/QtText.h"
#include "platform/ui/TabCtrl.h"
#include "shell/AppServices.h"
#include "shell/ChildFrame.h"
#include "shell/PluginPages.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ShownLines.h"
#include "support/TestEnvironment.h"
#include "ui/PropertyDlg.h"
#include "ui/QbTreeView.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A plug-in folder of the test's own holding copies of the libraries under
// the given names.
std::string PluginFolder(const Files& files)
{
    const std::string folder = testenv::MakeTempFolder("plugin");
    for (const auto& [name, source] : files)
        std::filesystem::copy_file(source, folder + "/" + name);
    return folder + "/";
}

Strings DisplayNames(int type)
{
    Strings names;
    for (const CFunctionEntry* entry : CPluginManager::Instance().GetFunctionEntries(type))
        names.push_back(Text(entry->displayName));
    return names;
}

// How many destroy requests of the test plug-in found their page window
// already destroyed by someone else.
int LostPageWindows(const CString& libraryPath)
{
    CDllModule library;
    if (!library.Load(libraryPath))
        return -1;
    const auto lost = reinterpret_cast<int (*)()>(GetProcAddress(library.Get(), "LostPageWindows"));
    return lost ? lost() : -1;
}

void ClickTab(CTabCtrl* tabs, int tab)
{
    QTabBar* bar = tabs->GetTabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    testui::Settle();
}

class PluginProbeTest : public ::testing::Test
{
protected:
    void TearDown() override { CPluginManager::Instance().UnloadPlugins(); }
};

TEST_F(PluginProbeTest, OnlyUsableFunctionsOfLoadableLibrariesAreKeptInLoadOrder)
{
    const std::string folder = PluginFolder({
        {"a_pages.so", QUIBEL_TEST_PLUGIN_PAGES},
        {"b_empty.so", QUIBEL_TEST_PLUGIN_EMPTY},
        {"d_import.so", QUIBEL_TEST_PLUGIN_IMPORT},
        // Not a library name: never probed.
        {"e_import.so.txt", QUIBEL_TEST_PLUGIN_IMPORT},
    });
    testenv::WriteFileBytes(folder + "c_text.so", "no library");
    std::filesystem::create_directory(folder + "f_folder.so");
    std::filesystem::copy_file(QUIBEL_TEST_PLUGIN_IMPORT, folder + "f_folder.so/inner.so");

    CPluginManager::Instance().LoadPlugins(folder.c_str());
    // The unknown type, the missing names and the name without its zero
    // byte within the buffer are skipped.
    EXPECT_EQ(
        DisplayNames(FUNCTION_IMPORT), Strings({"取り消される取り込み", "フォルダを一つ取り込む"}));
    EXPECT_EQ(DisplayNames(FUNCTION_EXPORT), Strings());
    EXPECT_EQ(DisplayNames(FUNCTION_PROPERTY), Strings({"テストのプロパティ"}));
    EXPECT_EQ(DisplayNames(FUNCTION_OPTION), Strings({"テストのオプション"}));
    const CFunctionEntry* option
        = CPluginManager::Instance().GetFunctionEntries(FUNCTION_OPTION)[0];
    EXPECT_EQ(Text(option->libraryPath), folder + "a_pages.so");
    EXPECT_EQ(Text(option->functionName), "OptionPage");
    EXPECT_NE(dynamic_cast<const COptionFunctionEntry*>(option), nullptr);
    // No command exists before the menus are made.
    EXPECT_EQ(CPluginManager::Instance().FindFunctionEntry(ID_PLUGIN_FIRST), nullptr);
}

TEST_F(PluginProbeTest, AMissingOrEmptyFolderOffersNothing)
{
    for (const std::string& folder :
        {testenv::MakeTempFolder("empty") + "/", testenv::RunFolder() + "/missing/"}) {
        CPluginManager::Instance().LoadPlugins(folder.c_str());
        for (int type = FUNCTION_IMPORT; type <= FUNCTION_OPTION; ++type)
            EXPECT_TRUE(CPluginManager::Instance().GetFunctionEntries(type).empty()) << folder;
    }
}

// The editor with its real document windows and a plug-in folder of the
// test's choice probed after start-up.
class PluginEditorTest : public testshell::DocumentWindowStartTest
{
protected:
    void Load(const Files& files)
    {
        CPluginManager::Instance().LoadPlugins(PluginFolder(files).c_str());
    }

    CMenu* ToolsPopup()
    {
        CMenu* bar = CMenu::FromHandle(MainFrame()->GetMenu());
        for (int i = 0; bar && i < bar->GetMenuItemCount(); ++i) {
            CMenu* popup = bar->GetSubMenu(i);
            if (popup && popup->GetMenuItemID(0) == ID_CHECK_START)
                return popup;
        }
        return nullptr;
    }

    // The popup opens as the user opens it.
    void OpenTools()
    {
        CMenu* tools = ToolsPopup();
        ASSERT_NE(tools, nullptr);
        Q_EMIT tools->GetQMenu()->aboutToShow();
    }

    // The Tools menu's last items: "-" for a separator, a popup as its
    // caption and its items as "id text".
    Strings ToolsTail(int count)
    {
        Strings items;
        QMenu* menu = ToolsPopup()->GetQMenu();
        const QList<QAction*> actions = menu->actions();
        for (int i = std::max(0, static_cast<int>(actions.size()) - count); i < actions.size();
             ++i) {
            QAction* action = actions[i];
            if (action->isSeparator()) {
                items.push_back("-");
            } else if (QMenu* popup = action->menu()) {
                std::string text = Text(FromQString(action->text())) + ":";
                for (QAction* item : popup->actions())
                    text += " " + std::to_string(GetActionCommandId(item)) + " "
                        + Text(FromQString(item->text()));
                items.push_back(text);
            } else {
                items.push_back(Text(FromQString(action->text())));
            }
        }
        return items;
    }

    BOOL Enabled(UINT id)
    {
        CTestCmdUI state;
        state.m_nID = id;
        state.DoUpdate(MainFrame(), TRUE);
        return state.m_bEnabled;
    }

    int WindowCount()
    {
        return static_cast<int>(MainFrame()->GetMDIClient()->subWindowList().size());
    }

    CQbDoc* ActiveDocument() { return MainFrame()->GetServices()->GetActiveDocument(); }

    // The command's id in the plug-in popups, by its text; 0 for none.
    UINT CommandOf(const char* displayName)
    {
        for (UINT id = ID_PLUGIN_FIRST; id < ID_PLUGIN_FIRST + 100; ++id) {
            const CFunctionEntry* entry = CPluginManager::Instance().FindFunctionEntry(id);
            if (entry && entry->displayName == displayName)
                return id;
        }
        return 0;
    }
};

TEST_F(PluginEditorTest, TwoPluginsGiveTheirPopupsOnceWithIdsFromImportsToExports)
{
    Load({{"a.so", QUIBEL_TEST_PLUGIN_PAIR}, {"b.so", QUIBEL_TEST_PLUGIN_PAIR}});
    const Strings before = ToolsTail(3);
    OpenTools();
    OpenTools();
    const Strings expected {before[0], "-",
        "インポート: 36000 フォルダを一つ取り込む 36001 フォルダを一つ取り込む",
        "エクスポート: 36002 全体を書き出す 36003 全体を書き出す", "-", before[2]};
    EXPECT_EQ(ToolsTail(6), expected);
    EXPECT_EQ(before[2], "オプション(&O)...");
    const CFunctionEntry* last = CPluginManager::Instance().FindFunctionEntry(36003);
    ASSERT_NE(last, nullptr);
    const std::string lastPath = Text(last->libraryPath);
    EXPECT_EQ(lastPath.substr(lastPath.size() - 4), "b.so");

    // A second document window shares the menu: nothing is added again.
    ExecuteCommand(MainFrame(), ID_FILE_NEW);
    testui::Settle();
    OpenTools();
    EXPECT_EQ(ToolsTail(6), expected);

    // Always enabled; the prompt is the display name, other prompts stay.
    EXPECT_TRUE(Enabled(36002));
    CString prompt;
    MainFrame()->GetMessageString(36002, prompt);
    EXPECT_EQ(Text(prompt), "全体を書き出す");
    MainFrame()->GetMessageString(ID_CHECK_START, prompt);
    CString tablePrompt;
    MainFrame()->CMDIFrameWnd::GetMessageString(ID_CHECK_START, tablePrompt);
    EXPECT_FALSE(tablePrompt.IsEmpty());
    EXPECT_EQ(prompt, tablePrompt);
    EXPECT_EQ(ExecuteCommand(MainFrame(), 36002), TRUE);
}

TEST_F(PluginEditorTest, OnlyThePopupsOfOfferedKindsAreInserted)
{
    Load({{"import.so", QUIBEL_TEST_PLUGIN_IMPORT}, {"empty.so", QUIBEL_TEST_PLUGIN_EMPTY}});
    const Strings before = ToolsTail(3);
    OpenTools();
    EXPECT_EQ(ToolsTail(5),
        Strings({before[0], "-", "インポート: 36000 フォルダを一つ取り込む", "-", before[2]}));
}

TEST_F(PluginEditorTest, WithoutPluginsTheToolsMenuStaysAsItIs)
{
    Load({{"empty.so", QUIBEL_TEST_PLUGIN_EMPTY}});
    const Strings before = ToolsTail(100);
    OpenTools();
    EXPECT_EQ(ToolsTail(100), before);
}

TEST_F(PluginEditorTest, OneDeliveredFolderBecomesANewTitledWindowAndNothingElseDoes)
{
    Load({{"a.so", QUIBEL_TEST_PLUGIN_IMPORT}, {"b.so", QUIBEL_TEST_PLUGIN_TWO_FOLDERS},
        {"c.so", QUIBEL_TEST_PLUGIN_PAGES}});
    CQbObject* mine = new CQbURL("mine", "http://mine.example/");
    CQbObjectVector nodes {mine};
    m_document->Insert(nodes, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    OpenTools();
    CMessageBoxScript boxes;

    // Two folders, and a cancel: no window, no change, no message.
    for (const char* refused : {"フォルダを二つ取り込む", "取り消される取り込み"}) {
        ExecuteCommand(MainFrame(), CommandOf(refused));
        testui::Settle();
        EXPECT_EQ(WindowCount(), 1) << refused;
        EXPECT_EQ(ActiveDocument(), m_document) << refused;
    }
    EXPECT_EQ(boxes.Count(), 0u);

    ExecuteCommand(MainFrame(), CommandOf("フォルダを一つ取り込む"));
    testui::Settle();
    EXPECT_EQ(WindowCount(), 2);
    CQbDoc* imported = ActiveDocument();
    ASSERT_NE(imported, m_document);
    CQbObject* root = imported->GetRoot();
    EXPECT_EQ(Text(root->GetTitle()), "取り込んだフォルダ");
    // The new window's folder tree shows that title too.
    auto* importedWindow = dynamic_cast<CChildFrame*>(MainFrame()->MDIGetActive());
    ASSERT_NE(importedWindow, nullptr);
    CTreeCtrl& tree = importedWindow->GetTreeView()->GetTreeCtrl();
    EXPECT_EQ(Text(tree.GetItemText(tree.GetRootItem())), "取り込んだフォルダ");
    // Not saved yet: closing the window asks first.
    EXPECT_TRUE(dynamic_cast<CQuibelDoc*>(imported)->IsModified());
    ASSERT_EQ(root->GetChildren()->size(), 2u);
    CQbObject* first = (*root->GetChildren())[0];
    CQbObject* inner = (*root->GetChildren())[1];
    EXPECT_EQ(Text(first->GetTitle()), "一番目");
    EXPECT_EQ(Text(first->GetURL()), "http://one.example/");
    EXPECT_EQ(Text(inner->GetTitle()), "中のフォルダ");
    ASSERT_EQ(inner->GetChildren()->size(), 1u);
    // New IDs of the new document, not the plug-in's numbers.
    EXPECT_GT(first->GetID(), 0);
    EXPECT_NE(first->GetID(), inner->GetID());
    // The user's document is as it was.
    EXPECT_EQ(Text(m_document->GetRoot()->GetTitle()), "ブックマーク");
    EXPECT_EQ(*m_document->GetRoot()->GetChildren(), CQbObjectVector({mine}));
    EXPECT_EQ(boxes.Count(), 0u);
}

// The import's fault: when File New makes no new document, nothing lands in
// the user's document.
TEST_F(PluginEditorTest, AnImportWithoutANewDocumentIsDroppedWithAMessage)
{
    CQbObject* mine = new CQbURL("mine", "http://mine.example/");
    CQbObjectVector nodes {mine};
    m_document->Insert(nodes, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    CImportFunctionEntry entry(QUIBEL_TEST_PLUGIN_IMPORT, FUNCTION_IMPORT, "ImportOne", "import");
    // Services whose File New does nothing: the user's document stays active.
    CFakeServices services(m_document);
    CMessageBoxScript boxes;
    EXPECT_EQ(entry.Execute(&services), PLUGIN_ERROR);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(
        Text(boxes.Shown()[0].text), "インポート先の新しいドキュメントを作成できませんでした");
    EXPECT_EQ(Text(m_document->GetRoot()->GetTitle()), "ブックマーク");
    EXPECT_EQ(*m_document->GetRoot()->GetChildren(), CQbObjectVector({mine}));

    // A missing export fails quietly.
    CImportFunctionEntry missing(QUIBEL_TEST_PLUGIN_IMPORT, FUNCTION_IMPORT, "Nowhere", "none");
    EXPECT_EQ(missing.Execute(&services), PLUGIN_ERROR);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(PluginEditorTest, PropertyPagesEditTheOptionTextAndAFailedReadKeepsIt)
{
    Load({{"a.so", QUIBEL_TEST_PLUGIN_PAGES}, {"b.so", QUIBEL_TEST_PLUGIN_BAD_DATA}});
    CQbObject* node = new CQbURL("node", "http://node.example/");
    node->SetOption("COLOR=1");
    CQbObjectVector nodes {node};
    m_document->Insert(nodes, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);

    auto* dialog = dynamic_cast<CPropertyDlg*>(MainFrame()->GetServices()->propertyEditor);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->BeginEdit(m_window->GetEditor(), node, FALSE));
    ASSERT_TRUE(testenv::PumpUntil([dialog] { return dialog->isVisible(); }));
    CTabCtrl* tabs = dialog->GetTabCtrl();
    Strings titles;
    for (int i = 0; i < tabs->GetItemCount(); ++i)
        titles.push_back(Text(tabs->GetItemText(i)));
    EXPECT_EQ(titles,
        Strings({"全般", "チェック", "保存", "接続", "プラグインのページ", "読めないページ"}));

    auto pageText = [dialog]() -> QLineEdit* {
        CTabPage* page = dialog->GetCurrentPage();
        return page ? page->GetWnd()->GetWindowWidget()->findChild<QLineEdit*>("pluginText")
                    : nullptr;
    };
    auto apply = [dialog] {
        qobject_cast<QAbstractButton*>(dialog->GetDlgItem(IDC_PROPERTY_APPLY))->click();
        testui::Settle();
    };
    ClickTab(tabs, 4);
    ASSERT_NE(pageText(), nullptr);
    EXPECT_EQ(Text(FromQString(pageText()->text())), "COLOR=1");
    pageText()->setText("COLOR=2");
    apply();
    EXPECT_EQ(Text(node->GetOption()), "COLOR=2");

    ClickTab(tabs, 5);
    ASSERT_NE(pageText(), nullptr);
    EXPECT_EQ(Text(FromQString(pageText()->text())), "COLOR=2");
    pageText()->setText("COLOR=3");
    apply();
    EXPECT_EQ(Text(node->GetOption()), "COLOR=2");

    // The page windows are the plug-ins' to destroy when the dialog closes.
    std::vector<HWND> windows;
    for (CFunctionEntry* entry : CPluginManager::Instance().GetFunctionEntries(FUNCTION_PROPERTY))
        windows.push_back(static_cast<CWindowFunctionEntry*>(entry)->GetWindow());
    dialog->Close();
    testui::Settle();
    for (CFunctionEntry* entry : CPluginManager::Instance().GetFunctionEntries(FUNCTION_PROPERTY))
        EXPECT_EQ(LostPageWindows(entry->libraryPath), 0) << Text(entry->displayName);
    for (HWND window : windows)
        EXPECT_FALSE(IsWindow(window));
}

TEST_F(PluginEditorTest, OptionPagesShowThePluginsPageAndLeaveItsSettingsToIt)
{
    Load({{"a.so", QUIBEL_TEST_PLUGIN_PAGES}});
    std::vector<CTabPage*> pages = MakePluginOptionPages();
    ASSERT_EQ(pages.size(), 1u);
    CTabPage* page = pages[0];
    ASSERT_TRUE(page->Create(MainFrame()));
    const HWND window = page->GetWnd()->GetSafeHwnd();
    EXPECT_EQ(Text(page->GetTitle()), "プラグインの設定");
    EXPECT_TRUE(page->Apply());
    // The plug-in destroys its page with the tab page.
    delete page;
    EXPECT_FALSE(IsWindow(window));
}

// The real library's antenna page inside the editor's property dialog: it
// shows the item's antenna keys, hands back the item's option text with
// only those rewritten, follows the dialog to another item and goes with it.
TEST_F(PluginEditorTest, TheRealAntennaPageEditsTheItemsAntennaKeys)
{
    Load({{"Tranvek.so", QUIBEL_TRANVEK_MODULE}});
    CQbObject* first = new CQbURL("first", "http://first.example/");
    first->SetOption("COLOR|1,ANTENNAAUTHOR|山田");
    CQbObject* second = new CQbURL("second", "http://second.example/");
    second->SetOption("ANTENNATOP|1");
    CQbObjectVector nodes {first, second};
    m_document->Insert(nodes, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);

    auto* dialog = dynamic_cast<CPropertyDlg*>(MainFrame()->GetServices()->propertyEditor);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->BeginEdit(m_window->GetEditor(), first, FALSE));
    ASSERT_TRUE(testenv::PumpUntil([dialog] { return dialog->isVisible(); }));
    CTabCtrl* tabs = dialog->GetTabCtrl();
    int antennaTab = -1;
    for (int i = 0; i < tabs->GetItemCount(); ++i) {
        if (Text(tabs->GetItemText(i)) == "アンテナ")
            antennaTab = i;
    }
    ASSERT_GE(antennaTab, 0);
    ClickTab(tabs, antennaTab);
    auto item = [dialog](int id) -> QWidget* {
        CTabPage* page = dialog->GetCurrentPage();
        CWnd* window = page ? page->GetWnd() : nullptr;
        return window ? window->GetDlgItem(id) : nullptr;
    };
    auto* top = qobject_cast<QAbstractButton*>(item(1002));
    auto* target = qobject_cast<QAbstractButton*>(item(5006));
    auto* author = qobject_cast<QLineEdit*>(item(1003));
    ASSERT_TRUE(top && target && author);
    EXPECT_FALSE(top->isChecked());
    EXPECT_TRUE(target->isChecked());
    EXPECT_EQ(Text(FromQString(author->text())), "山田");

    top->setChecked(true);
    target->setChecked(false);
    author->setText(ToQString("鈴木"));
    qobject_cast<QAbstractButton*>(dialog->GetDlgItem(IDC_PROPERTY_APPLY))->click();
    testui::Settle();
    const CPropertyList option(first->GetOption());
    CString value;
    int number = -1;
    EXPECT_TRUE(option.Get("COLOR", value) && value == "1") << Text(first->GetOption());
    EXPECT_TRUE(option.GetInt("ANTENNATOP", number) && number == 1) << Text(first->GetOption());
    EXPECT_TRUE(option.GetInt("ANTENNATARGET", number) && number == 0) << Text(first->GetOption());
    EXPECT_TRUE(option.Get("ANTENNAAUTHOR", value) && value == "鈴木") << Text(first->GetOption());

    // The dialog moves on to another item: the page shows that item's keys.
    ASSERT_TRUE(dialog->BeginEdit(m_window->GetEditor(), second, FALSE));
    testui::Settle();
    if (tabs->GetCurSel() != antennaTab)
        ClickTab(tabs, antennaTab);
    top = qobject_cast<QAbstractButton*>(item(1002));
    target = qobject_cast<QAbstractButton*>(item(5006));
    author = qobject_cast<QLineEdit*>(item(1003));
    ASSERT_TRUE(top && target && author);
    EXPECT_TRUE(top->isChecked());
    EXPECT_TRUE(target->isChecked());
    EXPECT_TRUE(author->text().isEmpty());

    const HWND page = dialog->GetCurrentPage()->GetWnd()->GetSafeHwnd();
    dialog->Close();
    testui::Settle();
    EXPECT_FALSE(IsWindow(page));
}

// The real library's option page in the editor's option dialog: the host
// applies it, and the library keeps both settings in its own file.
TEST_F(PluginEditorTest, TheRealAntennaOptionPageKeepsItsSettingsBesideTheLibrary)
{
    Load({{"Tranvek.so", QUIBEL_TRANVEK_MODULE}});
    const std::vector<CFunctionEntry*> entries
        = CPluginManager::Instance().GetFunctionEntries(FUNCTION_OPTION);
    ASSERT_EQ(entries.size(), 1u);
    std::string ini = Text(entries[0]->libraryPath);
    ini.replace(ini.size() - 3, 3, ".ini");
    std::vector<CTabPage*> pages = MakePluginOptionPages();
    ASSERT_EQ(pages.size(), 1u);
    CTabPage* page = pages[0];
    ASSERT_TRUE(page->Create(MainFrame()));
    EXPECT_EQ(Text(page->GetTitle()), "アンテナ");
    auto* title = qobject_cast<QLineEdit*>(page->GetWnd()->GetDlgItem(1006));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Text(FromQString(title->text())), "Quibelアンテナ");
    title->setText(ToQString("新着"));
    EXPECT_TRUE(page->Apply());
    EXPECT_NE(testenv::ReadFileBytes(ini).find("ANTENNATITLE="), std::string::npos);
    const HWND window = page->GetWnd()->GetSafeHwnd();
    delete page;
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(PluginEditorTest, NetscapeBookmarksGoOutAndComeBackThroughTheRealPlugin)
{
    Load({{"Tranvek.so", QUIBEL_TRANVEK_MODULE}});
    CQbObject* folder = new CQbFolder("フォルダ");
    CQbObject* page = new CQbURL("ページ", "http://page.example/a?b=1&c=2");
    CQbObjectVector nodes {folder};
    m_document->Insert(nodes, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    CQbObjectVector inner {page};
    m_document->Insert(inner, CObjectSelection(folder, nullptr), FALSE);
    OpenTools();
    const UINT exportId = CommandOf("Netscapeのブックマークとしてエクスポート");
    const UINT importId = CommandOf("Netscapeのブックマークをインポート");
    ASSERT_NE(exportId, 0u);
    ASSERT_NE(importId, 0u);

    const std::string path = testenv::MakeTempFolder("netscape") + "/bookmarks.html";
    CMessageBoxScript boxes;
    {
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        ExecuteCommand(MainFrame(), exportId);
        testui::Settle();
        EXPECT_EQ(dialogs.Shown().size(), 1u);
    }
    const std::string written = testenv::ReadFileBytes(path);
    EXPECT_NE(written.find("HREF=\"http://page.example/a?b=1&c=2\""), std::string::npos) << written;
    EXPECT_EQ(WindowCount(), 1);

    {
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        ExecuteCommand(MainFrame(), importId);
        testui::Settle();
    }
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(WindowCount(), 2);
    CQbObject* root = ActiveDocument()->GetRoot();
    EXPECT_EQ(Text(root->GetTitle()), "ブックマーク");
    ASSERT_EQ(root->GetChildren()->size(), 1u);
    CQbObject* back = (*root->GetChildren())[0];
    EXPECT_EQ(Text(back->GetTitle()), "フォルダ");
    ASSERT_EQ(back->GetChildren()->size(), 1u);
    EXPECT_EQ(Text((*back->GetChildren())[0]->GetTitle()), "ページ");
    EXPECT_EQ(Text((*back->GetChildren())[0]->GetURL()), "http://page.example/a?b=1&c=2");
}

// The line that says what an import lost shows whole in the log bar right
// after the import, among the log's last lines, which reach down to the
// bottom of the bar's view.
TEST_F(PluginEditorTest, TheLogBarShowsWhatAnImportLostRightAfterIt)
{
    Load({{"Tranvek.so", QUIBEL_TRANVEK_MODULE}});
    OpenTools();
    const UINT importId = CommandOf("Netscapeのブックマークをインポート");
    ASSERT_NE(importId, 0u);
    const std::string path = testenv::MakeTempFolder("lost") + "/bookmarks.html";
    testenv::WriteFileBytes(path,
        u8"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        u8"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        u8"<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
        u8"<DT><A HREF=\"http://smile.example/\">smile \U0001F600</A>\n"
        u8"</DL><p>\n");
    // Earlier lines, more than the bar shows.
    for (int i = 1; i <= 5; ++i)
        WriteLog(("earlier " + std::to_string(i)).c_str());
    {
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        ExecuteCommand(MainFrame(), importId);
        testui::Settle();
    }
    ASSERT_EQ(WindowCount(), 2);

    QPlainTextEdit& log = *MainFrame()->GetLogEdit()->GetWidget();
    ASSERT_TRUE(log.isVisible());
    ASSERT_TRUE(testenv::PumpUntilIdle());
    const testenv::ShownLines shown = testenv::LinesShownIn(log);
    // The empty line after the last line break closes the view.
    EXPECT_TRUE(shown.endAtBottom) << shown.Describe();
    const auto lost = std::find_if(
        shown.lines.begin(), shown.lines.end(), [](const std::string& line) {
            return line.find(u8"インポートで文字が失われました: タイトル 1件") != std::string::npos;
        });
    ASSERT_NE(lost, shown.lines.end()) << shown.Describe();
    EXPECT_TRUE(shown.whole[static_cast<std::size_t>(lost - shown.lines.begin())])
        << shown.Describe();
}

} // namespace
