// The main window's tray icon and notice window: the tray menu offers the
// active document's tree under the root's title and opens a chosen favorite
// in the browser, the icon follows the settings, minimising hides the window
// only while an icon really shows in a tray, a click brings it back, and an
// entry added from outside shows a notice that the next one replaces.
#include "shell/TaskTray.h"
#include "MainWindowFixture.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/afx/Menu.h"
#include "platform/ipc/WindowEndpoints.h"
#include "resources/Resource.h"
#include "shell/InfoDlg.h"
#include "support/PopupKeys.h"
#include "support/ScopedHooks.h"
#include "support/ShellOpenRecorder.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>
#include <string>

namespace {

using testshell::CEditingWindow;

// A list whose selection follows what the editor selects in it, so that the
// editor's browse command opens what was shown.
class CSelectingListView : public CFakeListView
{
public:
    using CFakeListView::CFakeListView;
    using CFakeListView::Select;
    void Select(const CQbObjectVector& nodes, BOOL focus) override
    {
        CFakeListView::Select(nodes, focus);
        selection = nodes;
    }
};

class CBrowsingWindow : public CEditingWindow
{
public:
    BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context) override
    {
        if (!CEditingWindow::OnCreateClient(createStruct, context))
            return FALSE;
        editor.reset();
        list = std::make_unique<CSelectingListView>(tree->document);
        editor = std::make_unique<CQbEditor>(tree.get(), list.get(), &selector);
        if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            editor->SetServices(main->GetServices());
        return TRUE;
    }
};

// One item of a popup as the tray shows it.
struct ShownItem
{
    CString text;
    UINT id;
    bool popup;
    bool grayed;
};

std::vector<ShownItem> ItemsOf(CMenu& menu)
{
    std::vector<ShownItem> items;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        ShownItem item;
        menu.GetMenuString(static_cast<UINT>(i), item.text, MF_BYPOSITION);
        item.popup = menu.GetSubMenu(i) != nullptr;
        item.id = item.popup ? 0 : menu.GetMenuItemID(i);
        item.grayed = (menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0;
        items.push_back(item);
    }
    return items;
}

class TaskTrayTest : public testshell::EditorStartTest
{
protected:
    void TearDown() override
    {
        CQbTaskTray::SetTrayAvailableForTesting(std::nullopt);
        EditorStartTest::TearDown();
    }

    BOOL Start() { return StartEditor(RUNTIME_CLASS(CBrowsingWindow)); }

    CEditingWindow* ActiveWindow() const
    {
        return dynamic_cast<CEditingWindow*>(MainFrame()->MDIGetActive());
    }
    CQuibelDoc* ActiveDocument() const
    {
        CEditingWindow* window = ActiveWindow();
        return window ? dynamic_cast<CQuibelDoc*>(window->GetActiveDocument()) : nullptr;
    }

    // Opens the tray menu as a right click on the icon does; `choose` sees
    // the popup and returns the command chosen (0 for none).
    void RightClickIcon(const std::function<UINT(CMenu&)>& choose)
    {
        {
            CPopupAnswers popups([&choose](CMenu& popup, POINT) { return choose(popup); });
            MainFrame()->SendMessage(WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
        }
        ASSERT_TRUE(testenv::PumpPosted());
    }

    LRESULT AddFromOutside(const std::string& text)
    {
        std::string data = text;
        COPYDATASTRUCT block {COPYDATA_ADDOBJECT, static_cast<DWORD>(data.size() + 1), data.data()};
        return MainFrame()->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    }
};

TEST_F(TaskTrayTest, TheMenuOffersTheTreeUnderTheRootsTitleAndOpensAFavorite)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(MainFrame()->GetTaskTray(), nullptr);
    CQuibelDoc* document = ActiveDocument();
    ASSERT_NE(document, nullptr);
    auto* folder = new CQbFolder("Sub & Co");
    CQbObjectVector top {folder, new CQbURL("Top", "http://top.example/")};
    document->Insert(top, CObjectSelection(document->GetRoot(), nullptr), FALSE);
    CQbObjectVector inner {new CQbURL("Inner", "http://inner.example/")};
    document->Insert(inner, CObjectSelection(folder, nullptr), FALSE);

    testenv::CShellOpenRecorder opened;
    std::vector<ShownItem> shown;
    std::vector<ShownItem> favorites;
    std::vector<ShownItem> folderItems;
    RightClickIcon([&](CMenu& popup) -> UINT {
        shown = ItemsOf(popup);
        CMenu* tree = popup.GetSubMenu(0);
        if (!tree)
            return 0;
        favorites = ItemsOf(*tree);
        CMenu* sub = tree->GetSubMenu(0);
        if (!sub)
            return 0;
        folderItems = ItemsOf(*sub);
        return folderItems.empty() ? 0 : folderItems[0].id;
    });

    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].text, CString("ブックマーク"));
    EXPECT_TRUE(shown[0].popup);
    EXPECT_EQ(shown[1].id, 0u); // separator
    EXPECT_EQ(shown[2].text, CString("最前面に表示(&M)"));
    EXPECT_EQ(shown[3].text, CString("オプション(&O)"));
    EXPECT_EQ(shown[5].text, CString("終了(&X)"));
    // A folder is a submenu; a "&" in a title is shown, not a mnemonic.
    ASSERT_EQ(favorites.size(), 2u);
    EXPECT_EQ(favorites[0].text, CString("Sub && Co"));
    EXPECT_TRUE(favorites[0].popup);
    EXPECT_EQ(favorites[1].text, CString("Top"));
    EXPECT_FALSE(favorites[1].grayed);
    ASSERT_EQ(folderItems.size(), 1u);
    EXPECT_EQ(folderItems[0].text, CString("Inner"));

    // The chosen favorite is shown in the list and opened in the browser.
    ASSERT_EQ(opened.requests.size(), 1u);
    EXPECT_EQ(opened.requests[0].target, CString("http://inner.example/"));
    EXPECT_EQ(ActiveWindow()->selector.active, ActiveWindow()->list.get());
    EXPECT_EQ(ActiveWindow()->list->selection, inner);
    document->SetModifiedFlag(FALSE);
}

TEST_F(TaskTrayTest, AFavoriteChosenInTheRealMenuOpensOnce)
{
    ASSERT_TRUE(Start());
    CQuibelDoc* document = ActiveDocument();
    ASSERT_NE(document, nullptr);
    auto* folder = new CQbFolder("Sub");
    CQbObjectVector top {folder};
    document->Insert(top, CObjectSelection(document->GetRoot(), nullptr), FALSE);
    CQbObjectVector inner {new CQbURL("Inner", "http://inner.example/")};
    document->Insert(inner, CObjectSelection(folder, nullptr), FALSE);

    testenv::CShellOpenRecorder opened;
    {
        // Qt's own menu, its favorite chosen with the keys through two
        // sub-menus; a window that became active later would close it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainFrame()));
        CPopupAnswers realMenus({});
        CPopupKeys keys([](const QAction* action) { return action->text() == "Inner"; });
        MainFrame()->SendMessage(WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
        EXPECT_TRUE(keys.Done());
    }
    ASSERT_TRUE(testenv::PumpPosted());
    ASSERT_EQ(opened.requests.size(), 1u);
    EXPECT_EQ(opened.requests[0].target, CString("http://inner.example/"));
    document->SetModifiedFlag(FALSE);
}

TEST_F(TaskTrayTest, WithoutADocumentTheMenuHasOnlyItsFixedItems)
{
    ASSERT_TRUE(Start());
    m_app->CloseAllDocuments(TRUE);
    std::vector<ShownItem> shown;
    RightClickIcon([&](CMenu& popup) -> UINT {
        shown = ItemsOf(popup);
        return 0;
    });
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].id, ID_VIEW_TOPMOST);
    // The document window's commands have no one to answer them.
    EXPECT_TRUE(shown[0].grayed);
    EXPECT_TRUE(shown[1].grayed);
    EXPECT_EQ(shown[3].id, static_cast<UINT>(ID_APP_EXIT));
    EXPECT_FALSE(shown[3].grayed);
}

TEST_F(TaskTrayTest, TheIconFollowsTheSettings)
{
    StoreSettings([](CQuibelConfig& config) { config.ShowTaskTray = 0; });
    ASSERT_TRUE(Start());
    EXPECT_EQ(MainFrame()->GetTaskTray(), nullptr);

    GetConfigSubject().m_snapshot = CQuibelConfig::Instance();
    CQuibelConfig::Instance().ShowTaskTray = 2 | 4;
    GetConfigSubject().NotifyListeners();
    CQbTaskTray* tray = MainFrame()->GetTaskTray();
    ASSERT_NE(tray, nullptr);
    // Changing another flag keeps the icon that is there.
    GetConfigSubject().m_snapshot = CQuibelConfig::Instance();
    CQuibelConfig::Instance().ShowTaskTray = 2;
    GetConfigSubject().NotifyListeners();
    EXPECT_EQ(MainFrame()->GetTaskTray(), tray);

    GetConfigSubject().m_snapshot = CQuibelConfig::Instance();
    CQuibelConfig::Instance().ShowTaskTray = 4;
    GetConfigSubject().NotifyListeners();
    EXPECT_EQ(MainFrame()->GetTaskTray(), nullptr);
}

struct MinimiseCase
{
    int flags;
    bool trayAvailable;
    bool hidden;
};

TEST_F(TaskTrayTest, MinimisingHidesTheWindowOnlyWhileAnIconShowsAndAClickBringsItBack)
{
    const MinimiseCase cases[] = {
        {2 | 4, true, true},
        // Not asked to hide.
        {2, true, false},
        // No icon to come back from.
        {4, true, false},
        // A desktop without a tray: the window is never lost.
        {2 | 4, false, false},
    };
    for (const MinimiseCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.trayAvailable ? " tray" : " no tray"));
        CQbTaskTray::SetTrayAvailableForTesting(c.trayAvailable);
        StoreSettings([&c](CQuibelConfig& config) { config.ShowTaskTray = c.flags; });
        ASSERT_TRUE(Start());
        CMainFrame* frame = MainFrame();
        ASSERT_TRUE(testenv::PumpUntil([&] { return frame->isVisible(); }));
        EXPECT_EQ(frame->GetTaskTray() && frame->GetTaskTray()->IsShown(),
            (c.flags & 2) && c.trayAvailable);

        frame->showMinimized();
        ASSERT_TRUE(testenv::PumpPosted());
        EXPECT_TRUE(frame->isMinimized());
        EXPECT_EQ(!frame->isVisible(), c.hidden);

        if (frame->GetTaskTray()) {
            // One click on the icon: shown, restored and in front.
            frame->SendMessage(WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN);
            EXPECT_TRUE(
                testenv::PumpUntil([&] { return frame->isVisible() && !frame->isMinimized(); }));
        }
        EndEditor();
    }
}

// The options reached from the tray menu can take the tray away while the
// window hides in it: the window comes back minimised, never lost.
TEST_F(TaskTrayTest, AWindowHiddenInTheTrayComesBackWhenTheIconGoes)
{
    CQbTaskTray::SetTrayAvailableForTesting(true);
    StoreSettings([](CQuibelConfig& config) { config.ShowTaskTray = 2 | 4; });
    ASSERT_TRUE(Start());
    CMainFrame* frame = MainFrame();
    ASSERT_TRUE(testenv::PumpUntil([&] { return frame->isVisible(); }));
    frame->showMinimized();
    ASSERT_TRUE(testenv::PumpUntil([&] { return !frame->isVisible(); }));

    GetConfigSubject().m_snapshot = CQuibelConfig::Instance();
    CQuibelConfig::Instance().ShowTaskTray = 0;
    GetConfigSubject().NotifyListeners();
    EXPECT_EQ(frame->GetTaskTray(), nullptr);
    EXPECT_TRUE(testenv::PumpUntil([&] { return frame->isVisible(); }));
    EXPECT_TRUE(frame->isMinimized());
}

TEST_F(TaskTrayTest, AnEntryFromOutsideShowsANoticeThatTheNextReplaces)
{
    ASSERT_TRUE(Start());
    CInfoDlg* notice = MainFrame()->GetInfoDlg();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->IsVisible());
    ActiveWindow()->FocusTree(ActiveDocument()->GetRoot());

    AddFromOutside("TITLE|First,URL|http://first.example/");
    ASSERT_TRUE(notice->IsVisible());
    EXPECT_EQ(notice->GetLineText(IDC_INFO_FIRST_LINE), CString("First"));
    EXPECT_EQ(notice->GetLineText(IDC_INFO_SECOND_LINE), CString("http://first.example/"));
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);

    AddFromOutside("TITLE|Second,URL|http://second.example/");
    ASSERT_TRUE(notice->IsVisible());
    EXPECT_EQ(notice->GetLineText(IDC_INFO_FIRST_LINE), CString("Second"));
    EXPECT_EQ(notice->GetLineText(IDC_INFO_SECOND_LINE), CString("http://second.example/"));

    // Gone by itself, and made anew by the next entry.
    ASSERT_TRUE(testenv::PumpUntil([&] { return !notice->IsVisible(); }, 30000));
    EXPECT_EQ(notice->GetSafeHwnd(), nullptr);
    AddFromOutside("TITLE|Third,URL|http://third.example/");
    EXPECT_TRUE(notice->IsVisible());
    EXPECT_EQ(notice->GetLineText(IDC_INFO_FIRST_LINE), CString("Third"));
    // Escape closes it at once.
    notice->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(notice->IsVisible());
    ActiveDocument()->SetModifiedFlag(FALSE);
}

TEST_F(TaskTrayTest, ANoticeShownWhileOneShowsRestartsItsTime)
{
    ASSERT_TRUE(Start());
    CInfoDlg* notice = MainFrame()->GetInfoDlg();
    // Not shown: nothing to put the lines in.
    notice->ShowNotice("Hidden", "h", 10);
    EXPECT_FALSE(notice->IsVisible());

    ASSERT_TRUE(notice->Show());
    notice->ShowNotice("Short", "s", 20);
    notice->ShowNotice("Long", "l", 400);
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(testenv::PumpUntil([&] { return !notice->IsVisible(); }, 30000));
    // The first time would have ended it after 20 ms; a loaded machine only
    // makes it later.
    EXPECT_GE(elapsed.elapsed(), 300);
}

TEST_F(TaskTrayTest, AnEntryTheFolderRefusesShowsNoNotice)
{
    ASSERT_TRUE(Start());
    CQuibelDoc* document = ActiveDocument();
    auto* virtualFolder = new CQbVirtualFolder("V");
    CQbObjectVector inserted {virtualFolder};
    document->Insert(inserted, CObjectSelection(document->GetRoot(), nullptr), FALSE);
    ActiveWindow()->FocusTree(virtualFolder);
    CMessageBoxScript boxes;
    AddFromOutside("TITLE|Page,URL|http://a.example/");
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(MainFrame()->GetInfoDlg()->IsVisible());
    document->SetModifiedFlag(FALSE);
}

} // namespace
