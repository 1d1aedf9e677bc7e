// The editor's document window with its real views and browser pane: the
// panes and their sizes, which commands are enabled when, the undo text,
// selecting all and inverting in the list, when the browser pane shows,
// auto-save, the stored layout, renumbering and closing during a run.
#include "shell/ChildFrame.h"

#include "MainWindowFixture.h"
#include "checker/Downloader.h"
#include "checker/QbChecker.h"
#include "document/QbCommand.h"
#include "document/QbCommandManager.h"
#include "document/QbEditor.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigDefaults.h"
#include "foundation/FileUtils.h"
#include "model/ObjectSelection.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/afx/Accelerators.h"
#include "platform/afx/Menu.h"
#include "platform/text/QtText.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TabCtrl.h"
#include "resources/QuibelResources.h"
#include "shell/AppServices.h"
#include "shell/BrowserDDE.h"
#include "support/DdeTestServer.h"
#include "support/DialogScript.h"
#include "support/EventPump.h"
#include "support/HttpTestServer.h"
#include "support/MessageBoxScript.h"
#include "support/PopupKeys.h"
#include "support/ScopedConfFile.h"
#include "support/ScopedHooks.h"
#include "support/TestEnvironment.h"
#include "ui/CheckListBoxEx.h"
#include "ui/ColumnDlg.h"
#include "ui/HistoryCombo.h"
#include "ui/OptionDlg.h"
#include "ui/OptionPages.h"
#include "ui/PropertyDlg.h"
#include "ui/PropertyPages.h"
#include "ui/QbFlatList.h"
#include "ui/QbListView.h"
#include "ui/QbTreeView.h"
#include "ui/SaveParamDlg.h"
#include "ui/SearchDlg.h"
#include "ui/browser/QbHtmlFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class DocumentWindowTest : public testshell::DocumentWindowStartTest
{
protected:
    // Root: folder A (a1, a2, a3), folder B, favorite u.
    void FillDocument()
    {
        CQbObject* root = m_document->GetRoot();
        A = new CQbFolder("A");
        a1 = new CQbURL("a1", "http://a1.example/");
        a2 = new CQbURL("a2", "http://a2.example/");
        a3 = new CQbURL("a3", "http://a3.example/");
        B = new CQbFolder("B");
        u = new CQbURL("u", "http://u.example/");
        CQbObjectVector top {A, B, u};
        m_document->Insert(top, CObjectSelection(root, nullptr), FALSE);
        CQbObjectVector inA {a1, a2, a3};
        m_document->Insert(inA, CObjectSelection(A, nullptr), FALSE);
        m_document->GetCommandManager()->Clear();
        m_document->SetModifiedFlag(FALSE);
    }

    // The tree is the active view with the folder chosen.
    void ChooseFolder(CQbObject* folder)
    {
        m_window->SetActiveView(m_window->GetTreeView());
        static_cast<CQbEditable*>(m_window->GetTreeView())->Select(folder, TRUE);
        testui::Settle();
    }

    BOOL Enabled(UINT id)
    {
        CTestCmdUI state;
        state.m_nID = id;
        state.DoUpdate(MainFrame(), TRUE);
        return state.m_bEnabled;
    }

    CListCtrl& List() { return m_window->GetListView()->GetListCtrl(); }

    std::vector<int> SelectedRows()
    {
        std::vector<int> rows;
        for (int i = List().GetNextItem(-1, LVNI_SELECTED); i >= 0;
             i = List().GetNextItem(i, LVNI_SELECTED))
            rows.push_back(i);
        return rows;
    }

    CQbObject* A = nullptr;
    CQbObject* a1 = nullptr;
    CQbObject* a2 = nullptr;
    CQbObject* a3 = nullptr;
    CQbObject* B = nullptr;
    CQbObject* u = nullptr;
};

TEST_F(DocumentWindowTest, TheFirstWindowShowsMaximisedWithItsThreePanesWired)
{
    EXPECT_TRUE(m_window->GetSubWindow()->isMaximized());
    ASSERT_NE(m_window->GetTreeView(), nullptr);
    ASSERT_NE(m_window->GetListView(), nullptr);
    ASSERT_NE(m_window->GetHtmlFrame(), nullptr);
    EXPECT_EQ(m_window->GetEditor()->GetServices(), MainFrame()->GetServices());
    // The views find the window's controller.
    EXPECT_EQ(GetViewEditor(m_window->GetTreeView()), m_window->GetEditor());

    FillDocument();
    ChooseFolder(A);
    // The list shows the folder the tree chose; the status bar its text.
    EXPECT_EQ(m_window->GetListView()->GetShownFolder(), A);
    EXPECT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(MainFrame()->GetStatusBar()->GetPaneText(0), A->GetStatusText());
    EXPECT_EQ(MainFrame()->GetServices()->GetActiveFrame(), m_window);
}

TEST_F(DocumentWindowTest, TheCommandsFollowTheControllerAndTheViews)
{
    FillDocument();
    ChooseFolder(B);
    ChooseFolder(A);
    struct Case
    {
        UINT id;
        BOOL enabled;
    };
    const Case withFolderChosen[] = {
        // Always.
        {ID_LIST_SELECT_ALL, TRUE},
        {ID_LIST_INVERT_SELECTION, TRUE},
        {ID_TREE_EXPAND_ALL, TRUE},
        {ID_TREE_COLLAPSE_ALL, TRUE},
        {ID_VIEW_FIT_COLUMNS, TRUE},
        {ID_VIEW_COLUMNS, TRUE},
        {ID_TOOL_OPTION, TRUE},
        {ID_TRAY_OPTION, TRUE},
        {ID_VIEW_TOPMOST, TRUE},
        {ID_RENUMBER_IDS, TRUE},
        {ID_WINDOW_SPLIT_VIEW, TRUE},
        {ID_NEXT_VIEW_PANE, TRUE},
        // The controller's tests on the tree's folder A.
        {ID_EDIT_COPY, TRUE},
        {ID_EDIT_CUT, TRUE},
        {ID_EDIT_DELETE, TRUE},
        {ID_EDIT_PASTE, FALSE},
        // A folder alone holds nothing to check; with its entries it does.
        {ID_CHECK_START, FALSE},
        {ID_CHECK_FOLDER, TRUE},
        {ID_CHECK_TREE, TRUE},
        {ID_CHECK_STOP, FALSE},
        {ID_BUTTON_CHECK, TRUE},
        {ID_BUTTON_COPY, TRUE},
        {ID_BUTTON_PASTE, FALSE},
        {ID_GO_UP, TRUE},
        {ID_GO_BACK, TRUE},
        {ID_GO_FORWARD, FALSE},
        {ID_VIEW_CUSTOMIZE_TOOLBAR, TRUE},
        // Nothing to undo yet.
        {ID_EDIT_UNDO, FALSE},
        {ID_EDIT_REDO, FALSE},
        // No registrar beside the test program.
        {ID_TOOL_SERVER_MODULE, FALSE},
        {ID_EDIT_SEARCH, TRUE},
        // A folder alone holds no page to save.
        {ID_SAVE_PAGES_WITH_PARAMETERS, FALSE},
    };
    for (const Case& c : withFolderChosen)
        EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;

    // A copy in the buffer lets paste go; the root has no parent to go up to.
    ExecuteCommand(MainFrame(), ID_EDIT_COPY);
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    EXPECT_TRUE(Enabled(ID_BUTTON_PASTE));
    ChooseFolder(m_document->GetRoot());
    EXPECT_FALSE(Enabled(ID_GO_UP));

    // The list: an entry focused there opens only when it is a container.
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(B, TRUE);
    EXPECT_TRUE(Enabled(ID_OPEN_OBJECT));
    static_cast<CQbEditable*>(m_window->GetListView())->Select(u, TRUE);
    EXPECT_FALSE(Enabled(ID_OPEN_OBJECT));
    EXPECT_TRUE(Enabled(ID_BROWSE));
    EXPECT_TRUE(Enabled(ID_SAVE_PAGES_WITH_PARAMETERS));
    for (UINT id : {ID_IMPORTANCE_PLUS1000, ID_IMPORTANCE_MINUS1000})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(DocumentWindowTest, TheStatusBarFollowsTheSelectionThroughRenamesAndDeletions)
{
    FillDocument();
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a2, TRUE);
    testui::Settle();
    auto shown = [&] { return MainFrame()->GetStatusBar()->GetPaneText(0); };
    ASSERT_EQ(shown(), a2->GetStatusText());

    CQbObject* renamed = a2->CloneShallow();
    renamed->SetTitle("renamed");
    m_document->Modify(a2, renamed);
    testui::Settle();
    EXPECT_EQ(shown(), a2->GetStatusText());
    EXPECT_NE(shown().Find("renamed"), -1) << shown();

    const CString before = shown();
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDYES);
        ExecuteCommand(MainFrame(), ID_EDIT_DELETE);
    }
    ASSERT_EQ(a2->GetParent(), nullptr);
    testui::Settle();
    // The deleted entry's text is gone: the bar shows what is selected now.
    EXPECT_NE(shown(), before);
    CQbObject* current = static_cast<CQbEditable*>(m_window->GetListView())->GetCurrent();
    EXPECT_EQ(shown(), current ? current->GetStatusText() : CString("レディ"));

    // A text of another kind (here a run's) stays until the selection changes.
    SetStatusText("run text");
    a1->SetComment("changed");
    m_document->NotifyObjectChanged(a1);
    testui::Settle();
    EXPECT_EQ(shown(), CString("run text"));
    m_document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowTest, AChoiceFromAViewsContextMenuRunsOnce)
{
    FillDocument();
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a1, TRUE);
    ExecuteCommand(MainFrame(), ID_EDIT_COPY);
    // Qt's own menus, chosen from with the keys; a window that became
    // active later would close them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainFrame()));
    CPopupAnswers realMenus({});
    auto choose = [&](QWidget* view, UINT command) {
        CPopupKeys keys(command);
        QContextMenuEvent event(
            QContextMenuEvent::Keyboard, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view, &event);
        EXPECT_TRUE(keys.Done()) << command;
        testui::Settle();
    };

    choose(List().GetWindowWidget(), ID_EDIT_PASTE);
    EXPECT_EQ(A->GetChildren()->size(), 4u);
    {
        CMessageBoxScript boxes(IDYES);
        static_cast<CQbEditable*>(m_window->GetListView())->Select(a3, TRUE);
        choose(List().GetWindowWidget(), ID_EDIT_DELETE);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    EXPECT_EQ(A->GetChildren()->size(), 3u);
    EXPECT_EQ(a3->GetParent(), nullptr);

    // The tree's menu: the copy goes into the tree's folder once.
    const std::size_t inRoot = m_document->GetRoot()->GetChildren()->size();
    ChooseFolder(m_document->GetRoot());
    choose(m_window->GetTreeView()->GetTreeCtrl().GetWindowWidget(), ID_EDIT_PASTE);
    EXPECT_EQ(m_document->GetRoot()->GetChildren()->size(), inRoot + 1);
    m_document->SetModifiedFlag(FALSE);
}

TEST(DocumentWindowImportanceTest, EachCommandSetsItsValueAndOthersZero)
{
    const std::pair<UINT, int> cases[] = {
        {ID_IMPORTANCE_PLUS1000, 1000},
        {ID_IMPORTANCE_PLUS100, 100},
        {ID_IMPORTANCE_ZERO, 0},
        {ID_IMPORTANCE_MINUS100, -100},
        {ID_IMPORTANCE_MINUS1000, -1000},
        {ID_IMPORTANCE_MINUS1000 + 3, 0},
        {ID_EDIT_COPY, 0},
    };
    for (const auto& [id, value] : cases)
        EXPECT_EQ(CChildFrame::ImportanceOfCommand(id), value) << id;
}

TEST_F(DocumentWindowTest, ANewFavoriteFromTheBrowserSaysSoWhenNoBrowserAnswers)
{
    auto* properties = dynamic_cast<CPropertyDlg*>(MainFrame()->GetServices()->propertyEditor);
    ASSERT_NE(properties, nullptr);
    // No browser answers DDE here: one message says why, and no empty entry
    // opens as if the browser had been asked.
    {
        CMessageBoxScript boxes;
        ExecuteCommand(MainFrame(), ID_NEW_URL_FROM_BROWSER);
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find("ブラウザから情報を取得できませんでした。"), std::string::npos) << text;
        EXPECT_NE(text.find("Linuxのブラウザは応答しません"), std::string::npos) << text;
        testui::Settle();
        EXPECT_FALSE(properties->isVisible());
    }

    // A browser that answers (named in conf/dde.txt): the new favorite's
    // properties open with its page, and nothing is said.
    const std::string file = GetDdeConfigPath().GetString();
    ASSERT_FALSE(FileExists(file.c_str()));
    const CScopedConfFile services(GetConfFolderPath().GetString(), file, "Browser\r\n");
    testdde::CDdeTestServer browser("Browser");
    ASSERT_TRUE(browser.IsListening());
    const char reply[] = R"("http://example.com/","例のページ","")";
    browser.Answer(CBrowserDDE::kTopic, CBrowserDDE::kItem, std::string(reply, sizeof reply));
    CMessageBoxScript boxes;
    ExecuteCommand(MainFrame(), ID_NEW_URL_FROM_BROWSER);
    ASSERT_TRUE(testenv::PumpUntil([&] { return properties->isVisible(); }));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(FromQString(properties->windowTitle()), CString("【追加】 例のページのプロパティ"));
    properties->Close();
    testui::Settle();
}

TEST_F(DocumentWindowTest, TheUndoItemNamesTheEditItWouldReverse)
{
    FillDocument();
    ChooseFolder(A);
    CMenu* bar = CMenu::FromHandle(MainFrame()->GetMenu());
    ASSERT_NE(bar, nullptr);
    CMenu* edit = bar->GetSubMenu(1);
    ASSERT_NE(edit, nullptr);
    auto itemText = [&](UINT id) {
        MainFrame()->OnInitMenuPopup(edit, 1, FALSE);
        CString text;
        edit->GetMenuString(id, text, MF_BYCOMMAND);
        return text;
    };
    EXPECT_EQ(itemText(ID_EDIT_UNDO), CString("元に戻す(&U)\tCtrl+Z"));
    EXPECT_EQ(edit->GetMenuState(ID_EDIT_UNDO, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    {
        CMessageBoxScript boxes;
        boxes.Answer(IDYES);
        ExecuteCommand(MainFrame(), ID_EDIT_DELETE);
    }
    const CString name = m_document->GetCommandManager()->GetUndoName();
    ASSERT_FALSE(name.IsEmpty());
    EXPECT_EQ(itemText(ID_EDIT_UNDO), CString("元に戻す - ") + name + "(&U)\tCtrl+Z");
    EXPECT_EQ(edit->GetMenuState(ID_EDIT_UNDO, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(itemText(ID_EDIT_REDO), CString("やり直し(&R)\tCtrl+Y"));

    ExecuteCommand(MainFrame(), ID_EDIT_UNDO);
    EXPECT_EQ(itemText(ID_EDIT_UNDO), CString("元に戻す(&U)\tCtrl+Z"));
    EXPECT_EQ(itemText(ID_EDIT_REDO), CString("やり直し - ") + name + "(&R)\tCtrl+Y");
}

// An edit whose undo and redo fail, as an edit does when the tree no longer
// holds what it recorded; its redo says why in its own words.
class CFailingEdit : public CQbCommand
{
public:
    using CQbCommand::CQbCommand;
    CString GetCommandName() const override { return "移動"; }
    void Undo() override
    {
        CQbCommand::Undo();
        throw CCommandUndoError();
    }
    void Redo() override
    {
        CQbCommand::Redo();
        throw CCommandRedoError("移動がキャンセルされました");
    }
};

TEST_F(DocumentWindowTest, AnUndoOrRedoThatFailsTellsTheUserWhichEdit)
{
    FillDocument();
    CQbCommandManager* history = m_document->GetCommandManager();
    history->Add(new CFailingEdit(m_document, {a1}));
    {
        CMessageBoxScript boxes;
        ExecuteCommand(MainFrame(), ID_EDIT_UNDO);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, CString("「移動」を元に戻せませんでした。"));
    }
    // The history stands where a failed step leaves it, and so does the tree.
    EXPECT_FALSE(history->CanUndo());
    EXPECT_TRUE(history->CanRedo());
    EXPECT_EQ(a1->GetParent(), A);
    {
        CMessageBoxScript boxes;
        ExecuteCommand(MainFrame(), ID_EDIT_REDO);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text,
            CString("「移動」をやり直せませんでした。\n移動がキャンセルされました"));
    }
    EXPECT_TRUE(history->CanUndo());
    EXPECT_FALSE(history->CanRedo());
}

TEST(MenuShortcutTest, EveryKeyAMenuItemShowsIsAnAcceleratorOfItsCommand)
{
    const std::vector<ACCEL> table = QuibelAccelerators();
    int shown = 0;
    for (const auto& [menuId, entries] : QuibelMenus()) {
        for (const MenuTemplateEntry& entry : entries) {
            if (entry.kind != MenuTemplateEntry::Item)
                continue;
            const QString text = ToQString(entry.text);
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab < 0)
                continue;
            ++shown;
            const QKeySequence key = QKeySequence::fromString(text.mid(tab + 1));
            ASSERT_FALSE(key.isEmpty()) << text.toStdString();
            const bool found = std::any_of(table.begin(), table.end(), [&](const ACCEL& entry2) {
                return entry2.cmd == entry.id && AcceleratorKeySequence(entry2) == key;
            });
            EXPECT_TRUE(found) << "menu " << menuId << ": " << text.toStdString();
        }
    }
    // The menus do show keys: the walk above checked something.
    EXPECT_GT(shown, 0);
}

TEST_F(DocumentWindowTest, TheKeysTheEditMenuShowsWorkInTheViews)
{
    FillDocument();
    ChooseFolder(A);
    MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainFrame()));
    QWidget* tree = m_window->GetTreeView()->GetWindowWidget();
    tree->setFocus();
    // Ctrl+A from the tree selects every row of the list.
    QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int> {0, 1, 2}));

    m_window->SetActiveView(m_window->GetListView());
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDYES);
        ExecuteCommand(MainFrame(), ID_EDIT_DELETE);
    }
    ASSERT_EQ(A->GetChildren()->size(), 0u);
    // Ctrl+Z, the key the undo item shows, brings the entries back.
    QTest::keyClick(List().GetWindowWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(A->GetChildren()->size(), 3u);
    m_document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowTest, SelectAllAndInvertWorkOnTheListsRows)
{
    FillDocument();
    ChooseFolder(A);
    ASSERT_EQ(List().GetItemCount(), 3);

    ExecuteCommand(MainFrame(), ID_LIST_SELECT_ALL);
    EXPECT_EQ(SelectedRows(), (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 2);
    // Every row selected: none after inverting; then every row again.
    ExecuteCommand(MainFrame(), ID_LIST_INVERT_SELECTION);
    EXPECT_TRUE(SelectedRows().empty());
    ExecuteCommand(MainFrame(), ID_LIST_INVERT_SELECTION);
    EXPECT_EQ(SelectedRows(), (std::vector<int> {0, 1, 2}));

    // Some rows: the others.
    List().SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
    List().SetItemState(2, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ExecuteCommand(MainFrame(), ID_LIST_INVERT_SELECTION);
    EXPECT_EQ(SelectedRows(), (std::vector<int> {0, 2}));
    EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 2);
}

TEST_F(DocumentWindowTest, ASelectionOfManyRowsTellsTheWindowOfItsLastEntryOnce)
{
    FillDocument();
    CQbObjectVector many;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        many.push_back(new CQbURL(("項目 " + n).c_str(), ("http://m.example/" + n).c_str()));
    }
    m_document->Insert(many, CObjectSelection(B, nullptr), FALSE);
    ChooseFolder(B);
    ASSERT_EQ(List().GetItemCount(), 200);
    m_window->SetActiveView(m_window->GetListView());
    struct CHeard : CListListener<CQbObject>
    {
        void OnListNotify(CQbObject* node, int flag) override { told.emplace_back(node, flag); }
        std::vector<std::pair<CQbObject*, int>> told;
    } heard;
    m_window->GetListView()->AddListener(&heard);
    const auto toldOnce = [&](CQbObject* last) {
        const bool once = heard.told.size() == 1 && heard.told.front().first == last
            && heard.told.front().second == 0;
        heard.told.clear();
        return once;
    };

    // Each entry that becomes selected once told the status bar, the
    // browser pane and the property dialog of itself: what the window shows
    // is the last one's, told once.
    ExecuteCommand(MainFrame(), ID_LIST_SELECT_ALL);
    EXPECT_EQ(List().GetSelectedCount(), 200);
    EXPECT_TRUE(toldOnce(many.back()));
    EXPECT_EQ(MainFrame()->GetStatusBar()->GetPaneText(0), many.back()->GetStatusText());

    CMessageBoxScript boxes(IDYES);
    ExecuteCommand(MainFrame(), ID_EDIT_DELETE);
    ASSERT_EQ(List().GetItemCount(), 0);
    heard.told.clear();
    // The undone entries come back selected.
    ExecuteCommand(MainFrame(), ID_EDIT_UNDO);
    EXPECT_EQ(List().GetSelectedCount(), 200);
    EXPECT_TRUE(toldOnce(many.back()));
    // Selecting all of them again tells of the last one again.
    ExecuteCommand(MainFrame(), ID_LIST_SELECT_ALL);
    EXPECT_EQ(List().GetSelectedCount(), 200);
    EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 199);
    EXPECT_TRUE(toldOnce(many.back()));

    List().SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
    heard.told.clear();
    ExecuteCommand(MainFrame(), ID_LIST_INVERT_SELECTION);
    EXPECT_EQ(SelectedRows(), std::vector<int> {0});
    EXPECT_TRUE(toldOnce(many.front()));
    // From one selected and focused row: all of them, the last focused.
    ExecuteCommand(MainFrame(), ID_LIST_SELECT_ALL);
    EXPECT_EQ(List().GetSelectedCount(), 200);
    EXPECT_EQ(List().GetNextItem(-1, LVNI_FOCUSED), 199);
    EXPECT_TRUE(toldOnce(many.back()));
    m_window->GetListView()->RemoveListener(&heard);
}

TEST_F(DocumentWindowTest, TheBrowserPaneShowsBySettingAndSavedPage)
{
    FillDocument();
    const std::string folder = testenv::MakeTempFolder("pages");
    const std::string page = folder + "/page.html";
    testenv::WriteFileBytes(page, "<title>saved</title>");
    // A local favorite whose page is kept.
    auto* saved = new CQbURL("saved", ("file://" + page).c_str());
    CQbObjectVector nodes {saved};
    m_document->Insert(nodes, CObjectSelection(A, nullptr), FALSE);
    saved->SetPropertyString("PATH", "page.html", "");

    CSplitterWndEx& panes = m_window->GetInnerSplitter();
    CHistoryCombo* address = m_window->GetHtmlFrame()->GetUrlBox();
    auto shown = [&] { return panes.GetHiddenRow() < 0; };
    auto addressText = [&] {
        CString text;
        address->GetWindowText(text);
        return text;
    };
    struct Case
    {
        int setting;
        CQbObject* node;
        bool shown;
        // The address the pane goes to; null when it goes nowhere.
        const char* address;
    };
    const std::string savedAddress = "file://" + page;
    const Case cases[] = {
        {0, u, false, nullptr},
        {0, saved, true, savedAddress.c_str()},
        {1, u, true, "about:blank"},
        {1, saved, true, savedAddress.c_str()},
        {2, saved, false, nullptr},
        {2, u, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + c.node->GetTitle().GetString());
        CQuibelConfig::Instance().ShowHtmlView = c.setting;
        address->SetWindowText("");
        m_window->UpdateHtmlView(c.node);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(addressText(), CString(c.address ? c.address : ""));
    }

    // Choosing an entry in the list follows the same rule.
    CQuibelConfig::Instance().ShowHtmlView = 0;
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(saved, TRUE);
    testui::Settle();
    EXPECT_TRUE(shown());
    EXPECT_EQ(addressText(), CString(savedAddress.c_str()));
}

TEST_F(DocumentWindowTest, ThePanesTakeTheirSharesOfTheShownWindowOrTheStoredSizes)
{
    auto newWindow = [&] {
        ExecuteCommand(MainFrame(), ID_FILE_NEW);
        testui::Settle();
        return dynamic_cast<CChildFrame*>(MainFrame()->MDIGetActive());
    };
    // A main window wide enough for the list's and the browser pane's own
    // least widths beside 40 % for the tree.
    MainFrame()->showNormal();
    MainFrame()->resize(1400, 900);
    testui::Settle();
    // Nothing stored, as at the first start: the tree takes 40 % of the
    // window it shows in, the list the rest.
    CChildFrame* fresh = newWindow();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, m_window);
    ASSERT_TRUE(fresh->GetSubWindow()->isMaximized());
    const int tree = fresh->GetTreeView()->width();
    const int right = fresh->GetInnerSplitter().width();
    const int whole = fresh->width();
    EXPECT_NEAR(tree, whole * 0.4, 8) << tree << " of " << whole;
    EXPECT_GE(right, whole / 3) << right << " of " << whole;

    // A stored width is the tree's width in every new window.
    CQuibelConfig::Instance().TreeViewWidth = 150;
    CChildFrame* stored = newWindow();
    ASSERT_NE(stored, fresh);
    EXPECT_EQ(stored->GetTreeView()->width(), 150);
    // What is stored is the width the tree has.
    fresh->StoreLayout();
    EXPECT_EQ(CQuibelConfig::Instance().TreeViewWidth, fresh->GetTreeView()->width());

    // The browser pane, hidden since the window opened, comes with its share
    // of the height when a node has a saved page.
    CQuibelDoc* document = dynamic_cast<CQuibelDoc*>(stored->GetActiveDocument());
    ASSERT_NE(document, nullptr);
    const std::string page = testenv::MakeTempFolder("pane") + "/page.html";
    testenv::WriteFileBytes(page, "<title>saved</title>");
    auto* saved = new CQbURL("saved", ("file://" + page).c_str());
    CQbObjectVector nodes {saved};
    document->Insert(nodes, CObjectSelection(document->GetRoot(), nullptr), FALSE);
    saved->SetPropertyString("PATH", "page.html", "");
    CSplitterWndEx& panes = stored->GetInnerSplitter();
    ASSERT_GE(panes.GetHiddenRow(), 0);
    stored->UpdateHtmlView(saved);
    testui::Settle();
    ASSERT_LT(panes.GetHiddenRow(), 0);
    EXPECT_GE(stored->GetHtmlFrame()->height(), panes.height() / 4)
        << stored->GetHtmlFrame()->height() << " of " << panes.height();
    document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowTest, CascadedWindowsKeepThePanesProportionsAndOneRestoredLeavesTheOthers)
{
    MainFrame()->showNormal();
    MainFrame()->resize(1400, 900);
    testui::Settle();
    // The tree's width and the rows' heights the user left in a maximised
    // window.
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.TreeViewWidth = 417;
    config.ListViewHeight = 400;
    config.HtmlFrameHeight = 200;
    std::vector<CChildFrame*> windows;
    for (int i = 0; i < 3; ++i) {
        ExecuteCommand(MainFrame(), ID_FILE_NEW);
        testui::Settle();
        windows.push_back(dynamic_cast<CChildFrame*>(MainFrame()->MDIGetActive()));
        ASSERT_NE(windows.back(), nullptr);
        ASSERT_TRUE(windows.back()->GetSubWindow()->isMaximized());
    }
    const int wide = windows.front()->GetTreeView()->width();
    ASSERT_EQ(wide, 417);
    const double share = static_cast<double>(wide) / windows.front()->width();
    // The first window shows its browser pane below the list.
    config.ShowHtmlView = 1;
    auto* firstDocument = dynamic_cast<CQuibelDoc*>(windows.front()->GetActiveDocument());
    ASSERT_NE(firstDocument, nullptr);
    windows.front()->UpdateHtmlView(firstDocument->GetRoot());
    testui::Settle();
    ASSERT_LT(windows.front()->GetInnerSplitter().GetHiddenRow(), 0);
    // The heights the rows hold: those the window showed them at, or, in
    // a window that has become smaller since, those it shows in proportion.
    CSplitterWndEx& rows = windows.front()->GetInnerSplitter();
    const int list = rows.GetHeldSize(windows.front()->GetListView());
    const int html = rows.GetHeldSize(windows.front()->GetHtmlFrame());
    ASSERT_GT(list, 0);
    ASSERT_GT(html, 0);

    // "重ねて表示": smaller windows of one size, the one that showed its
    // browser pane too, each a step lower and further right.
    ExecuteCommand(MainFrame(), ID_WINDOW_CASCADE);
    testui::Settle();
    const QRect area = MainFrame()->GetMDIClient()->viewport()->rect();
    for (CChildFrame* window : windows) {
        const QMdiSubWindow* frame = window->GetSubWindow();
        ASSERT_FALSE(frame->isMaximized());
        ASSERT_LT(frame->width(), area.width());
        EXPECT_EQ(frame->size(), windows.front()->GetSubWindow()->size());
        EXPECT_GT(frame->height(), area.height() / 2);
    }
    for (std::size_t i = 1; i < windows.size(); ++i) {
        const QPoint step
            = windows[i]->GetSubWindow()->pos() - windows[i - 1]->GetSubWindow()->pos();
        EXPECT_GT(step.y(), 0) << i;
        EXPECT_EQ(step.x(), step.y()) << i;
    }
    // Quitting now, or "分割して表示", stores what the user left, not the
    // shares a small window shows.
    windows.front()->StoreLayout();
    EXPECT_EQ(config.TreeViewWidth, 417);
    EXPECT_EQ(config.ListViewHeight, list);
    EXPECT_EQ(config.HtmlFrameHeight, html);

    // One maximised and restored again: every window still shows in the
    // area, at the size it had.
    std::vector<QRect> cascaded;
    for (CChildFrame* window : windows)
        cascaded.push_back(window->GetSubWindow()->geometry());
    MainFrame()->MDIMaximize(windows[1]);
    testui::Settle();
    SendMessage(MainFrame()->m_hWndMDIClient, WM_MDIRESTORE,
        reinterpret_cast<WPARAM>(windows[1]->GetSafeHwnd()), 0);
    testui::Settle();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QMdiSubWindow* frame = windows[i]->GetSubWindow();
        EXPECT_TRUE(frame->isVisible() && !frame->isMinimized() && !frame->isMaximized()) << i;
        EXPECT_TRUE(area.contains(frame->geometry())) << i;
        EXPECT_EQ(frame->geometry(), cascaded[i]) << i;
    }

    // Cascaded in a small main window, narrower than the one the tree's
    // width was left in: the tree keeps its share of the width and leaves
    // the list the rest.
    MainFrame()->resize(800, 700);
    testui::Settle();
    ExecuteCommand(MainFrame(), ID_WINDOW_CASCADE);
    testui::Settle();
    for (CChildFrame* window : windows) {
        ASSERT_LT(window->width(), 700);
        const int tree = window->GetTreeView()->width();
        EXPECT_NEAR(tree, window->width() * share, 8) << tree << " of " << window->width();
        EXPECT_GE(window->GetInnerSplitter().width(), window->width() / 2);
    }
    windows.front()->StoreLayout();
    EXPECT_EQ(config.TreeViewWidth, 417);

    // Back at the full size, the tree has the width the user left.
    MainFrame()->resize(1400, 900);
    MainFrame()->MDIMaximize(windows[0]);
    testui::Settle();
    EXPECT_EQ(windows[0]->GetTreeView()->width(), 417);
}

TEST_F(DocumentWindowTest, AutoSaveSavesOnlyAChangedDocumentThatHasAPath)
{
    const std::string folder = testenv::MakeTempFolder("autosave");
    const std::string first = folder + "/first.qbt";
    const std::string second = folder + "/second.qbt";
    ASSERT_TRUE(m_document->DoSave(first.c_str()));
    ExecuteCommand(MainFrame(), ID_FILE_NEW);
    auto* other = dynamic_cast<CQuibelDoc*>(MainFrame()->MDIGetActive()->GetActiveDocument());
    ASSERT_TRUE(other->DoSave(second.c_str()));
    ExecuteCommand(MainFrame(), ID_FILE_NEW);
    auto* unsaved = dynamic_cast<CQuibelDoc*>(MainFrame()->MDIGetActive()->GetActiveDocument());
    const auto secondTime = QFileInfo(QString::fromStdString(second)).lastModified();

    // The first changed, the second not, the third without a path.
    CQbObjectVector nodes {new CQbFolder("Changed")};
    m_document->Insert(nodes, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    CQbObjectVector more {new CQbFolder("Never saved")};
    unsaved->Insert(more, CObjectSelection(unsaved->GetRoot(), nullptr), FALSE);
    ASSERT_TRUE(m_document->IsModified());

    // A new period takes effect when the options are confirmed.
    CQuibelConfig::Instance().AutoSaveTime = 50;
    GetConfigSubject().NotifyListeners();
    ASSERT_TRUE(testenv::PumpUntil([&] { return !m_document->IsModified(); }));
    EXPECT_NE(testenv::ReadFileBytes(first).find("Changed"), std::string::npos);
    const CString status = MainFrame()->GetStatusBar()->GetPaneText(0);
    EXPECT_EQ(status, CString("自動保存[") + first.c_str() + "]...完了");
    // The others' timers ran as often and left them alone.
    testenv::PumpFor(200);
    EXPECT_EQ(QFileInfo(QString::fromStdString(second)).lastModified(), secondTime);
    EXPECT_TRUE(unsaved->IsModified());
    unsaved->SetModifiedFlag(FALSE);
    // The timer goes on for the next change.
    CQbObjectVector again {new CQbFolder("Again")};
    m_document->Insert(again, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    EXPECT_TRUE(testenv::PumpUntil([&] { return !m_document->IsModified(); }));
    CQuibelConfig::Instance().AutoSaveTime = 0;
    GetConfigSubject().NotifyListeners();
}

TEST_F(DocumentWindowTest, StoreLayoutKeepsTheFileTheWidthsAndTheHeights)
{
    const std::string path = testenv::MakeTempFolder("layout") + "/layout.qbt";
    ASSERT_TRUE(m_document->DoSave(path.c_str()));
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.DefaultFile = "";
    config.ShowHtmlView = 1;
    m_window->UpdateHtmlView(m_document->GetRoot());
    testui::Settle();
    m_window->GetInnerSplitter().SetRowInfo(0, 300, 0);
    testui::Settle();

    m_window->StoreLayout();
    EXPECT_EQ(config.DefaultFile, CString(path.c_str()));
    int list = 0;
    int html = 0;
    int minimum = 0;
    m_window->GetInnerSplitter().GetRowInfo(0, list, minimum);
    m_window->GetInnerSplitter().GetRowInfo(1, html, minimum);
    EXPECT_EQ(config.ListViewHeight, list);
    EXPECT_EQ(config.HtmlFrameHeight, html);
    EXPECT_EQ(config.TreeViewWidth, m_window->GetTreeView()->width());
    EXPECT_FALSE(config.ColumnIDs.empty());

    // Hidden, the pane keeps the heights read while both rows showed.
    config.ShowHtmlView = 2;
    m_window->UpdateHtmlView(m_document->GetRoot());
    config.ListViewHeight = 0;
    m_window->StoreLayout();
    EXPECT_EQ(config.ListViewHeight, list);
    EXPECT_EQ(config.HtmlFrameHeight, html);
}

// Both rows laid out at the window's real size, as before the first choice,
// yet no page shown: the entries chosen have none, so the heights are
// those of a layout nobody saw and are not stored; those stored stay.
TEST_F(DocumentWindowTest, AWindowWhoseBrowserPaneNeverShowedAPageStoresNoPaneHeights)
{
    FillDocument();
    CSplitterWndEx& panes = m_window->GetInnerSplitter();
    if (panes.GetHiddenRow() >= 0)
        panes.ShowRow();
    testui::Settle();
    ASSERT_TRUE(panes.HasRealSize());
    ASSERT_LT(panes.GetHiddenRow(), 0);
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.ShowHtmlView = 0;
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a1, TRUE);
    testui::Settle();
    ASSERT_GE(panes.GetHiddenRow(), 0);

    m_window->StoreLayout();
    EXPECT_EQ(config.ListViewHeight, -1);
    EXPECT_EQ(config.HtmlFrameHeight, -1);
    // Nor are the heights the user left in an earlier run lost.
    config.ListViewHeight = 325;
    config.HtmlFrameHeight = 358;
    m_window->StoreLayout();
    EXPECT_EQ(config.ListViewHeight, 325);
    EXPECT_EQ(config.HtmlFrameHeight, 358);
}

// The user drags the edge of the browser pane up in the first document
// window, then opens a second one, which shows its pane at the heights it
// opened with or never shows it, and quits there: the heights stored are
// those the user set.
class PaneHeightsTest : public DocumentWindowTest
{
protected:
    void DragThenQuitInASecondWindow(bool secondShowsThePane)
    {
        CQuibelConfig& config = CQuibelConfig::Instance();
        config.ShowHtmlView = 1;
        m_window->UpdateHtmlView(m_document->GetRoot());
        testui::Settle();
        CSplitterWndEx& panes = m_window->GetInnerSplitter();
        ASSERT_LT(panes.GetHiddenRow(), 0);
        ASSERT_TRUE(panes.HasRealSize());
        int list = 0;
        int minimum = 0;
        panes.GetRowInfo(0, list, minimum);
        QWidget* edge = panes.handle(1);
        const QPoint from = edge->rect().center();
        const QPoint to = from - QPoint(0, 40);
        const auto mouse = [edge](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, edge->mapToGlobal(at),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(edge, &event);
        };
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        testui::Settle();
        int dragged = 0;
        int html = 0;
        panes.GetRowInfo(0, dragged, minimum);
        panes.GetRowInfo(1, html, minimum);
        ASSERT_EQ(dragged, list - 40);

        ExecuteCommand(MainFrame(), ID_WINDOW_NEW);
        testui::Settle();
        auto* second = dynamic_cast<CChildFrame*>(MainFrame()->MDIGetActive());
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, m_window);
        if (secondShowsThePane) {
            second->UpdateHtmlView(m_document->GetRoot());
            testui::Settle();
            int shown = 0;
            second->GetInnerSplitter().GetRowInfo(0, shown, minimum);
            ASSERT_NE(shown, dragged);
        }
        ExecuteCommand(m_app.get(), ID_APP_EXIT);
        EXPECT_EQ(config.ListViewHeight, dragged);
        EXPECT_EQ(config.HtmlFrameHeight, html);
    }
};

TEST_F(PaneHeightsTest, AWindowActiveAtTheEndThatShowsItsPaneStoresTheHeightsTheUserSet)
{
    DragThenQuitInASecondWindow(true);
}

TEST_F(PaneHeightsTest, AWindowActiveAtTheEndThatNeverShowedItsPaneStoresThemToo)
{
    DragThenQuitInASecondWindow(false);
}

TEST_F(DocumentWindowTest, RenumberingAsksAndChangesTheIDsOnlyOnYes)
{
    FillDocument();
    ChooseFolder(A);
    // A gap in the IDs: the one of B is free again.
    CQbObjectVector gone {B};
    m_document->Remove(gone);
    m_document->GetCommandManager()->Clear();
    const std::int32_t idOfU = u->GetID();
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDNO);
        ExecuteCommand(MainFrame(), ID_RENUMBER_IDS);
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_EQ(text.rfind("現在の空きID: [", 0), 0u) << text;
        EXPECT_NE(text.find("]\nリナンバーしますか？"), std::string::npos);
        EXPECT_EQ(boxes.Shown()[0].type & MB_TYPEMASK, MB_YESNO);
    }
    EXPECT_EQ(u->GetID(), idOfU);
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDYES);
        ExecuteCommand(MainFrame(), ID_RENUMBER_IDS);
    }
    // Numbered in order: the root, A, a1, a2, a3, u.
    EXPECT_EQ(m_document->GetRoot()->GetID(), 0);
    EXPECT_EQ(A->GetID(), 1);
    EXPECT_EQ(a3->GetID(), 4);
    EXPECT_EQ(u->GetID(), 5);
    // Not an edit that can be undone.
    EXPECT_FALSE(m_document->GetCommandManager()->CanUndo());
}

TEST_F(DocumentWindowTest, ASavedEntrysWindowSelectsItInTreeAndList)
{
    FillDocument();
    ChooseFolder(B);
    m_window->SendMessage(WM_SELECTOBJECT, reinterpret_cast<WPARAM>(a2), 0);
    testui::Settle();
    EXPECT_EQ(m_window->GetTreeView()->GetFocused(), A);
    EXPECT_EQ(m_window->GetListView()->GetShownFolder(), A);
    EXPECT_EQ(
        static_cast<CQbEditable*>(m_window->GetListView())->GetSelection(), CQbObjectVector {a2});
    // A node of no open document is never followed.
    CQbURL stray("stray");
    m_window->SendMessage(WM_SELECTOBJECT, reinterpret_cast<WPARAM>(&stray), 0);
    EXPECT_EQ(m_window->GetTreeView()->GetFocused(), A);
}

TEST_F(DocumentWindowTest, ClosingTheWindowOfARunLeavesNoListenerBehind)
{
    testnet::HttpTestServer server;
    testnet::HttpResponse late = testnet::HttpResponse::Text(200, "late");
    late.delay = std::chrono::seconds(5);
    server.Route("/slow", late);
    FillDocument();
    a1->SetURL(server.Url("/slow").c_str());
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a1, TRUE);
    ExecuteCommand(MainFrame(), ID_CHECK_START);
    CQbChecker* checker = MainFrame()->GetServices()->checker;
    ASSERT_TRUE(checker->IsRunning());

    m_document->SetModifiedFlag(FALSE);
    ExecuteCommand(MainFrame(), ID_FILE_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(testenv::PumpUntil([&] { return !checker->IsRunning(); }));
    EXPECT_TRUE(checker->GetListeners().empty());
    EXPECT_EQ(MainFrame()->GetServices()->checkRunOwner, nullptr);
}

// The user opens an entry's properties while its page is slow to answer its
// check, gives it another address and presses OK: the entry keeps the new
// address with the new address's result, never the old page's.
TEST_F(DocumentWindowTest, AnAddressChangedInThePropertiesDuringItsCheckGetsItsOwnResult)
{
    testnet::HttpTestServer server;
    std::atomic<bool> answerOldPage {false};
    server.Route("/old.html", [&](const testnet::RecordedRequest&) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!answerOldPage && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return testnet::HttpResponse::Text(200, "the old page");
    });
    server.Route("/other.html", testnet::HttpResponse::Text(200, "another page"));
    FillDocument();
    a1->SetURL(server.Url("/old.html").c_str());
    a2->SetURL(server.Url("/other.html").c_str());
    a3->SetURL(server.Url("/other.html").c_str());
    // The folder's three favorites, each on a worker of its own.
    ChooseFolder(A);
    ExecuteCommand(MainFrame(), ID_CHECK_FOLDER);
    CQbChecker* checker = MainFrame()->GetServices()->checker;
    ASSERT_TRUE(checker->IsRunning());
    ASSERT_TRUE(testenv::PumpUntil([&] {
        const auto requests = server.Requests();
        return std::any_of(requests.begin(), requests.end(),
            [](const auto& request) { return request.target == "/old.html"; });
    }));

    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a1, TRUE);
    ExecuteCommand(MainFrame(), ID_PROPERTIES);
    auto* properties = dynamic_cast<CPropertyDlg*>(MainFrame()->GetServices()->propertyEditor);
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(testenv::PumpUntil([&] { return properties->isVisible(); }));
    CTabPage* page = properties->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    auto* address = qobject_cast<QLineEdit*>(page->GetWnd()->GetDlgItem(IDC_PROPERTY_URL));
    ASSERT_NE(address, nullptr);
    const std::string moved = server.Url("/moved.html");
    address->setText(ToQString(moved.c_str()));
    auto* ok = qobject_cast<QAbstractButton*>(properties->GetDlgItem(IDOK));
    ASSERT_NE(ok, nullptr);
    ok->click();
    testui::Settle();
    ASSERT_EQ(a1->GetURL(), moved.c_str());

    answerOldPage = true;
    ASSERT_TRUE(testenv::PumpUntil([&] { return !checker->IsRunning(); }, 30000));
    // The server has no such page.
    EXPECT_EQ(a1->GetURL(), moved.c_str());
    EXPECT_EQ(a1->GetCheckCode(), 404);
    EXPECT_EQ(a1->GetState(), STATE_ERROR);
    const auto requests = server.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
        [](const auto& request) { return request.target == "/moved.html"; }));
    EXPECT_EQ(a2->GetCheckCode(), 200);
    m_document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowTest, SplitViewShowsTheDocumentInASecondWindowSideBySide)
{
    ExecuteCommand(MainFrame(), ID_WINDOW_SPLIT_VIEW);
    testui::Settle();
    std::vector<CMDIChildWnd*> windows = MainFrame()->GetMDIChildren();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]->GetActiveDocument(), m_document);
    EXPECT_FALSE(windows[0]->GetSubWindow()->isMaximized());
    EXPECT_FALSE(windows[1]->GetSubWindow()->isMaximized());
}

TEST_F(DocumentWindowTest, ACopyInASplitWindowStillPastesAfterThatWindowCloses)
{
    FillDocument();
    ExecuteCommand(MainFrame(), ID_WINDOW_SPLIT_VIEW);
    testui::Settle();
    std::vector<CMDIChildWnd*> windows = MainFrame()->GetMDIChildren();
    ASSERT_EQ(windows.size(), 2u);
    auto* split = dynamic_cast<CChildFrame*>(windows[1]);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(MainFrame()->MDIGetActive(), split);
    split->SetActiveView(split->GetTreeView());
    static_cast<CQbEditable*>(split->GetTreeView())->Select(B, TRUE);
    ExecuteCommand(MainFrame(), ID_EDIT_COPY);

    split->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testui::Settle();
    ASSERT_EQ(MainFrame()->GetMDIChildren().size(), 1u);
    ChooseFolder(A);
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    EXPECT_TRUE(Enabled(ID_BUTTON_PASTE));
    ExecuteCommand(MainFrame(), ID_EDIT_PASTE);
    const CQbObjectVector& inA = *A->GetChildren();
    ASSERT_EQ(inA.size(), 4u);
    EXPECT_EQ(std::count_if(inA.begin(), inA.end(),
                  [](const CQbObject* node) { return node->GetTitle() == "B"; }),
        1);
    EXPECT_EQ(B->GetParent(), m_document->GetRoot());
    m_document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowTest, AnEntryFromOutsideGoesFirstIntoTheTreesFolder)
{
    FillDocument();
    ChooseFolder(m_document->GetRoot());
    CMessageBoxScript boxes;
    MainFrame()->AddUrlToCurrentFolder("Outside", "http://outside.example/", 1, CString());
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(m_document->GetRoot()->GetChildren()->size(), 4u);
    EXPECT_EQ(m_document->GetRoot()->GetChildren()->front()->GetTitle(), CString("Outside"));
    // With the list active, still the tree's folder at its top.
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a2, TRUE);
    MainFrame()->AddUrlToCurrentFolder("Second", "http://second.example/", 1, CString());
    ASSERT_EQ(A->GetChildren()->size(), 4u);
    EXPECT_EQ(A->GetChildren()->front()->GetTitle(), CString("Second"));
    m_document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowTest, ASavedFileKeepsTheTreesFolderAndOpensOnIt)
{
    FillDocument();
    ChooseFolder(B);
    const std::string path = testenv::MakeTempFolder("state") + "/state.qbt";
    ASSERT_TRUE(m_document->DoSave(path.c_str()));
    const std::string saved = testenv::ReadFileBytes(path);
    EXPECT_NE(saved.find("SELECTEDFOLDERID:" + std::to_string(B->GetID())), std::string::npos)
        << saved.substr(0, 80);

    ExecuteCommand(MainFrame(), ID_FILE_CLOSE);
    ASSERT_TRUE(m_app->OpenDocumentFile(path.c_str()));
    testui::Settle();
    auto* reopened = dynamic_cast<CChildFrame*>(MainFrame()->MDIGetActive());
    ASSERT_NE(reopened, nullptr);
    CQbObject* focused = reopened->GetTreeView()->GetFocused();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetTitle(), CString("B"));
}

TEST_F(DocumentWindowTest, StatesResetOnTheSelectionOrAsTheDialogSays)
{
    FillDocument();
    for (CQbObject* node : {a1, a2, a3})
        node->SetCheckCode(404);
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a1, TRUE);

    // Resetting touches the selected entry only.
    ExecuteCommand(MainFrame(), ID_RESET_STATE);
    EXPECT_EQ(a1->GetCheckCode(), 0);
    EXPECT_EQ(a2->GetCheckCode(), 404);

    // The dialog's options, on the folder and all it holds; Cancel changes
    // nothing.
    ChooseFolder(A);
    {
        CDialogScript dialogs;
        dialogs.Press(IDCANCEL);
        ExecuteCommand(MainFrame(), ID_CHANGE_STATE);
        EXPECT_EQ(dialogs.Shown(), (std::vector<UINT> {IDD_CHANGE_STATE}));
    }
    EXPECT_EQ(a2->GetCheckCode(), 404);
    {
        CDialogScript dialogs;
        dialogs.Press(IDOK);
        ExecuteCommand(MainFrame(), ID_CHANGE_STATE);
    }
    EXPECT_EQ(a2->GetCheckCode(), 0);
    EXPECT_EQ(a3->GetCheckCode(), 0);
    m_document->SetModifiedFlag(FALSE);
}

TEST_F(DocumentWindowTest, TheColumnDialogChangesTheListsColumns)
{
    FillDocument();
    ChooseFolder(A);
    // Two columns shown; the dialog's default button brings the default ones.
    m_window->GetListView()->OnColumnsChanged({0, 1});
    ASSERT_EQ(m_window->GetListView()->GetCurrentLayout().GetColumnIDs(), (IntVector {0, 1}));
    CDialogScript dialogs;
    dialogs.Answer([](CDialog& dialog) {
        dialog.SendMessage(WM_COMMAND, IDC_COLUMN_DEFAULT, 0);
        return IDOK;
    });
    ExecuteCommand(MainFrame(), ID_VIEW_COLUMNS);
    EXPECT_EQ(dialogs.Shown(), (std::vector<UINT> {IDD_COLUMNS}));
    EXPECT_EQ(m_window->GetListView()->GetCurrentLayout().GetColumnIDs(), GetDefaultColumnIDs());
}

TEST_F(DocumentWindowTest, TheColumnDialogOpensOnTheOrderTheUserDraggedTo)
{
    FillDocument();
    ChooseFolder(A);
    CQbListView* view = m_window->GetListView();
    ASSERT_EQ(view->GetCurrentLayout().GetColumnIDs(), GetDefaultColumnIDs());
    // The URL column dragged to the front, as the header's drag does it.
    QHeaderView* header = List().header();
    const int url = view->GetCurrentLayout().GetSubItemOfID(1);
    header->moveSection(header->visualIndex(url), 0);

    IntVector rows;
    CDialogScript dialogs;
    dialogs.Answer([&](CDialog& dialog) {
        CCheckListBox* list = static_cast<CColumnDlg&>(dialog).GetList();
        for (int row = 0; row < list->GetCount() && list->GetCheck(row) == BST_CHECKED; ++row)
            rows.push_back(static_cast<int>(list->GetItemData(row)));
        return IDOK;
    });
    ExecuteCommand(MainFrame(), ID_VIEW_COLUMNS);
    EXPECT_EQ(rows, (IntVector {1, 9, 0, 2, 5}));
    // OK keeps the drag.
    EXPECT_EQ(view->GetColumnLayout().GetColumnIDs(), (IntVector {1, 9, 0, 2, 5}));
}

TEST_F(DocumentWindowTest, SearchOpensOnTheWindowsFolderAndClosesWithTheWindow)
{
    FillDocument();
    ChooseFolder(A);
    ExecuteCommand(MainFrame(), ID_EDIT_SEARCH);
    CSearchDlg* search = MainFrame()->GetSearchDialog();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->IsVisible());
    EXPECT_EQ(search->GetEditor(), m_window->GetEditor());
    EXPECT_EQ(search->GetSearcher().location, A);
    // The searcher reads the columns as the lists show them.
    search->GetTextBox()->SetWindowText("a2.example");
    qobject_cast<QAbstractButton*>(search->GetDlgItem(IDOK))->click();
    EXPECT_EQ(search->GetList()->GetObjects(), (CQbObjectVector {a2}));

    m_document->SetModifiedFlag(FALSE);
    ExecuteCommand(MainFrame(), ID_FILE_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(search->GetSafeHwnd(), nullptr);
    EXPECT_EQ(search->GetEditor(), nullptr);
}

TEST_F(DocumentWindowTest, SaveWithParametersAsksFirstAndRunsWithTheAnswers)
{
    testnet::HttpTestServer server;
    server.Route("/page.html",
        testnet::HttpResponse::Text(200, "<html><a href=\"next.html\">next</a></html>")
            .With("Content-Type", "text/html"));
    server.Route("/next.html",
        testnet::HttpResponse::Text(200, "<html>next</html>").With("Content-Type", "text/html"));
    CQuibelConfig::Instance().SaveDirPath = testenv::MakeTempFolder("saved").c_str();
    FillDocument();
    a1->SetURL(server.Url("/page.html").c_str());
    ChooseFolder(A);
    m_window->SetActiveView(m_window->GetListView());
    static_cast<CQbEditable*>(m_window->GetListView())->Select(a1, TRUE);
    CDownloader* downloader = MainFrame()->GetServices()->downloader;

    CDialogScript dialogs;
    dialogs.Press(IDCANCEL);
    ExecuteCommand(MainFrame(), ID_SAVE_PAGES_WITH_PARAMETERS);
    EXPECT_EQ(dialogs.Shown(), (std::vector<UINT> {IDD_SAVE_PARAMETERS}));
    EXPECT_FALSE(downloader->IsRunning());

    auto runWithLevel = [&](const char* level) {
        dialogs.Answer([level](CDialog& dialog) {
            qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_SAVE_LEVEL))->setText(level);
            return IDOK;
        });
        ExecuteCommand(MainFrame(), ID_SAVE_PAGES_WITH_PARAMETERS);
        EXPECT_TRUE(downloader->IsRunning());
        EXPECT_TRUE(testenv::PumpUntil([&] { return !downloader->IsRunning(); }));
        const std::vector<testnet::RecordedRequest> requests = server.Requests();
        return std::count_if(requests.begin(), requests.end(),
            [](const testnet::RecordedRequest& request) { return request.target == "/next.html"; });
    };
    // Level 0 saves the page alone; level 1 follows its link.
    EXPECT_EQ(runWithLevel("0"), 0);
    EXPECT_EQ(runWithLevel("1"), 1);
    EXPECT_FALSE(server.Requests().empty());
}

TEST_F(DocumentWindowTest, TheOptionCommandsOpenTheOptionsWhoseOkReachesThePanes)
{
    FillDocument();
    ChooseFolder(A);
    CSplitterWndEx& panes = m_window->GetInnerSplitter();
    ASSERT_GE(panes.GetHiddenRow(), 0);
    // "常に表示" on the view page: after OK the pane shows at once.
    auto alwaysShow = [](CDialog& dialog) {
        auto& options = static_cast<COptionDlg&>(dialog);
        CWnd* view = options.GetPages()[1]->GetWnd();
        options.GetTabCtrl()->GetTabBar()->setCurrentIndex(1);
        qobject_cast<QAbstractButton*>(view->GetDlgItem(IDC_OPTION_HTML_VIEW_ALWAYS))->click();
        return IDCANCEL;
    };
    {
        // From the tray menu, cancelled: nothing changes.
        CDialogScript dialogs;
        dialogs.Answer(alwaysShow);
        ExecuteCommand(MainFrame(), ID_TRAY_OPTION);
        EXPECT_EQ(dialogs.Shown(), (std::vector<UINT> {IDD_OPTION}));
    }
    EXPECT_EQ(CQuibelConfig::Instance().ShowHtmlView, 0);
    EXPECT_GE(panes.GetHiddenRow(), 0);
    {
        CDialogScript dialogs;
        dialogs.Answer([&](CDialog& dialog) {
            alwaysShow(dialog);
            return IDOK;
        });
        ExecuteCommand(MainFrame(), ID_TOOL_OPTION);
        EXPECT_EQ(dialogs.Shown(), (std::vector<UINT> {IDD_OPTION}));
    }
    EXPECT_EQ(CQuibelConfig::Instance().ShowHtmlView, 1);
    EXPECT_LT(panes.GetHiddenRow(), 0);
}

} // namespace
