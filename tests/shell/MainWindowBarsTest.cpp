// The main window's customisable toolbar with its customise dialog, and the
// strip of tabs over the document windows, on the editor's own main window
// with real document windows.
#include "shell/MainFrame.h"

#include "MainWindowFixture.h"
#include "document/QbCommandManager.h"
#include "foundation/IniFile.h"
#include "foundation/ProcessUtils.h"
#include "foundation/ToolBarCatalogue.h"
#include "platform/afx/Menu.h"
#include "platform/text/QtText.h"
#include "resources/Resource.h"
#include "shell/CustomToolBar.h"
#include "shell/MDITabCtrl.h"
#include "shell/QuibelApp.h"
#include "shell/ToolBarCustomizeDlg.h"
#include "support/Mnemonics.h"
#include "support/ModalWindow.h"
#include "support/ScopedHooks.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testshell::CEditingWindow;

constexpr int kGoUp = 32781;
constexpr int kProperties = 32907;

// Fixture on the shared main-window test base. Each test starts with an opened frame in m_frame,
// and the helpers below drive the toolbar's customise dialog and the document windows.
class MainWindowBarsTest : public testshell::MainWindowTest<>
{
protected:
    // After the base opens the frame, it is given an 800 by 600 size and the event queue is
    // settled, so toolbar and tab geometry is real before a test measures it. If the base made no
    // frame, it returns without touching the null pointer.
    void OpenFrame() override
    {
        MainWindowTest::OpenFrame();
        if (!m_frame)
            return;
        m_frame->resize(800, 600);
        testui::Settle();
    }

    // The layout is put into the settings between closing and reopening, so the new frame's
    // toolbar starts with exactly these entries (-1 for a separator).
    void ReopenWithToolBar(const IntVector& layout)
    {
        CloseFrame();
        CQuibelConfig::Instance().ToolBarIndexes = layout;
        OpenFrame();
    }

    // Runs File New on the frame and settles so the new child becomes active. The result is null
    // when the active child is not a CEditingWindow.
    CEditingWindow* NewWindow()
    {
        ExecuteCommand(m_frame, ID_FILE_NEW);
        testui::Settle();
        return dynamic_cast<CEditingWindow*>(m_frame->MDIGetActive());
    }

    // Runs `open` (which opens the customise dialog); `act` works the dialog,
    // which is then closed with its close button.
    void WithCustomizeDialog(
        const std::function<void()>& open, std::function<void(CToolBarCustomizeDlg&)> act)
    {
        // Lives until this helper returns, so it covers both the modal hook and the call to
        // open().
        CRealDialogs realDialogs;
        // The hook holds its own copy of this pointer, so the flag stays valid however long the
        // hook is kept, and it can be read after open() returns.
        auto seen = std::make_shared<bool>(false);
        // The hook passes over any modal that is not the customise dialog by returning false. For
        // the dialog it runs act, then presses the close button, so open() can return.
        testenv::WhenModalOpens([seen, act](QWidget* modal) {
            auto* dialog = dynamic_cast<CToolBarCustomizeDlg*>(modal);
            if (!dialog)
                return false;
            *seen = true;
            act(*dialog);
            Click(*dialog, IDOK);
            return true;
        });
        // open() must bring up the dialog modally. If it never does, the hook never runs and seen
        // stays false.
        open();
        EXPECT_TRUE(*seen) << "the customise dialog did not open";
    }

    // A failed ASSERT here returns only from this helper, and the caller goes on. A missing or
    // disabled button is reported with its id instead of the click silently doing nothing.
    static void Click(CToolBarCustomizeDlg& dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Dereferences the item without a check, so id must be a control the dialog has.
    static bool Enabled(CToolBarCustomizeDlg& dialog, int id)
    {
        return dialog.GetDlgItem(id)->isEnabled();
    }

    // The command of each row (-1 a separator, 0 the end row).
    static IntVector Commands(const QListWidget* list)
    {
        // Reads each row's Qt::UserRole value. For a current list showing {ID_FILE_NEW, -1,
        // kProperties} this gives {ID_FILE_NEW, -1, kProperties, 0}.
        IntVector commands;
        for (int row = 0; row < list->count(); ++row)
            commands.push_back(list->item(row)->data(Qt::UserRole).toInt());
        return commands;
    }

    // Returns the first matching row, or -1. In a current list with two separators, a lookup of -1
    // finds the upper one.
    static int RowOf(const QListWidget* list, int command)
    {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(Qt::UserRole).toInt() == command)
                return row;
        }
        return -1;
    }

    // Clicks the centre of the row's visual rectangle, so selection goes through the same mouse
    // path a user takes. The last check confirms the click landed on that row.
    static void Select(QListWidget* list, int command)
    {
        const int row = RowOf(list, command);
        ASSERT_GE(row, 0) << command;
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        ASSERT_EQ(list->currentRow(), row);
    }

    // What the available list offers beside the shown buttons: a
    // separator, then the catalogue's other buttons in catalogue order.
    static IntVector Offered(const IntVector& shown)
    {
        // The separator is always offered first, and more than once. For example, shown
        // {ID_FILE_NEW, kProperties} gives -1 followed by every other catalogue command in
        // catalogue order.
        IntVector offered {-1};
        for (int command : GetToolBarCommandList()) {
            if (std::find(shown.begin(), shown.end(), command) == shown.end())
                offered.push_back(command);
        }
        return offered;
    }

};

// Starts from {ID_FILE_NEW, -1, kProperties}. Every dialog action is checked against the live
// toolbar layout, not against the dialog alone.
TEST_F(MainWindowBarsTest, CustomisingChangesTheToolBarAtOnceAndIsSavedAsPositions)
{
    ReopenWithToolBar({ID_FILE_NEW, -1, kProperties});
    CCustomToolBar& bar = m_frame->GetToolBar();
    WithCustomizeDialog([&bar] { bar.Customize(); },
        [&bar](CToolBarCustomizeDlg& dialog) {
            QListWidget* available = dialog.GetAvailableList();
            QListWidget* current = dialog.GetCurrentList();
            // The lists' labels stand for them.
            EXPECT_EQ(testui::LabelsWithoutTheirControl(dialog).join('|').toStdString(), "");
            // The available list offers the separator and the catalogue minus the two shown
            // buttons. The current list ends with the end row, 0.
            EXPECT_EQ(Commands(available), Offered({ID_FILE_NEW, kProperties}));
            EXPECT_EQ(Commands(current), (IntVector {ID_FILE_NEW, -1, kProperties, 0}));

            // A button goes in before the selected one and leaves the offer.
            Select(current, kProperties);
            Select(available, kGoUp);
            // kProperties was selected, so kGoUp goes in just before it and the selection stays on
            // kProperties.
            Click(dialog, IDC_CUSTOMIZE_ADD);
            EXPECT_EQ(bar.GetLayout(), (IntVector {ID_FILE_NEW, -1, kGoUp, kProperties}));
            EXPECT_EQ(RowOf(available, kGoUp), -1);
            EXPECT_EQ(current->currentRow(), RowOf(current, kProperties));

            // Taken off, it is offered again in catalogue order.
            Click(dialog, IDC_CUSTOMIZE_REMOVE);
            // The remove click acted on kProperties, still selected after the add, so kProperties
            // is taken off and goes back into the offer.
            EXPECT_EQ(bar.GetLayout(), (IntVector {ID_FILE_NEW, -1, kGoUp}));
            EXPECT_EQ(Commands(available), Offered({ID_FILE_NEW, kGoUp}));

            // The end row takes a button last; the separator stays offered.
            Select(current, 0);
            // With the end row selected, nothing can be removed or moved up.
            EXPECT_FALSE(Enabled(dialog, IDC_CUSTOMIZE_REMOVE));
            EXPECT_FALSE(Enabled(dialog, IDC_CUSTOMIZE_UP));
            Select(available, -1);
            // Each add at the end row appends, and the end row stays selected. The separator goes
            // in first, then kProperties after it.
            Click(dialog, IDC_CUSTOMIZE_ADD);
            Select(available, kProperties);
            Click(dialog, IDC_CUSTOMIZE_ADD);
            EXPECT_EQ(bar.GetLayout(), (IntVector {ID_FILE_NEW, -1, kGoUp, -1, kProperties}));
            // Adding a separator does not take it from the offer, unlike a button.
            EXPECT_EQ(RowOf(available, -1), 0);

            // Moving: the first row has no way up, the last none down.
            Select(current, ID_FILE_NEW);
            EXPECT_FALSE(Enabled(dialog, IDC_CUSTOMIZE_UP));
            // Each down click swaps the selected row with the next, and the selection follows it.
            // {NEW, -1, GoUp, -1, PROP} becomes {-1, NEW, GoUp, -1, PROP}, then {-1, GoUp, NEW,
            // -1, PROP}.
            Click(dialog, IDC_CUSTOMIZE_DOWN);
            Click(dialog, IDC_CUSTOMIZE_DOWN);
            EXPECT_EQ(bar.GetLayout(), (IntVector {-1, kGoUp, ID_FILE_NEW, -1, kProperties}));
            Select(current, kProperties);
            // kProperties is the last real row (only the end row follows), so down is disabled. Up
            // swaps it with the separator above.
            EXPECT_FALSE(Enabled(dialog, IDC_CUSTOMIZE_DOWN));
            Click(dialog, IDC_CUSTOMIZE_UP);
            EXPECT_EQ(bar.GetLayout(), (IntVector {-1, kGoUp, ID_FILE_NEW, kProperties, -1}));

            // A double click on a shown button takes it off.
            Select(current, kGoUp);
            const int row = RowOf(current, kGoUp);
            // The double click lands on the kGoUp row, selected just before.
            QTest::mouseDClick(current->viewport(), Qt::LeftButton, {},
                current->visualItemRect(current->item(row)).center());
            EXPECT_EQ(bar.GetLayout(), (IntVector {-1, ID_FILE_NEW, kProperties, -1}));
        });
    // Closing the dialog keeps what it changed; nothing is rolled back.
    EXPECT_EQ(bar.GetLayout(), (IntVector {-1, ID_FILE_NEW, kProperties, -1}));

    // The layout goes to the settings on close and is stored as positions in
    // the catalogue: the properties button is the twelfth.
    m_app->m_pMainWnd = nullptr;
    // Closing the frame writes its toolbar layout into the settings object read on the next line.
    m_frame->SendMessage(WM_CLOSE);
    CQuibelConfig& config = CQuibelConfig::Instance();
    const IntVector closedWith = config.ToolBarIndexes;
    EXPECT_EQ(closedWith, (IntVector {-1, ID_FILE_NEW, kProperties, -1}));
    // The stored file holds catalogue positions, not command ids: ID_FILE_NEW is position 0 and
    // kProperties 11, while separators stay -1.
    StoreSettings([&closedWith](CQuibelConfig& stored) { stored.ToolBarIndexes = closedWith; });
    EXPECT_EQ(
        CIniFile(SettingsFileName).GetIntList("ToolBarIndexes", {}), (IntVector {-1, 0, 11, -1}));
    // The settings are emptied and loaded back from the file, so the reopened frame sees only what
    // went through the position conversion.
    config = CQuibelConfig();
    config.Load();
    // Deletes of the closed frame are flushed before another frame opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenFrame();
    EXPECT_EQ(m_frame->GetToolBar().GetLayout(), (IntVector {-1, ID_FILE_NEW, kProperties, -1}));
}

TEST_F(MainWindowBarsTest, ResetRestoresTheDefaultLayout)
{
    // Starts from a non-default layout, so the reset has something to change.
    ReopenWithToolBar({kProperties, -1});
    CCustomToolBar& bar = m_frame->GetToolBar();
    WithCustomizeDialog([&bar] { bar.Customize(); },
        [&bar](CToolBarCustomizeDlg& dialog) {
            Click(dialog, IDC_CUSTOMIZE_RESET);
            // Reset applies to the toolbar at once, while the dialog is still open.
            EXPECT_EQ(bar.GetLayout(), GetDefaultToolBarIndexes());
            // Every button is shown: only the separator is left to offer.
            EXPECT_EQ(Commands(dialog.GetAvailableList()), IntVector {-1});
            IntVector shown = GetDefaultToolBarIndexes();
            shown.push_back(0);
            EXPECT_EQ(Commands(dialog.GetCurrentList()), shown);
        });
    const IntVector layout = bar.GetLayout();
    // The default layout has 23 entries, three of them separators, so it shows twenty buttons.
    // That is as many as the catalogue indexes GetButtonInfo accepts in the next test.
    ASSERT_EQ(layout.size(), 23u);
    EXPECT_EQ(std::count(layout.begin(), layout.end(), -1), 3);
}

TEST_F(MainWindowBarsTest, TheDialogOffersEveryCatalogueButtonWithItsTooltip)
{
    ReopenWithToolBar({});
    CCustomToolBar& bar = m_frame->GetToolBar();
    // The layout is empty, so no buttons are shown.
    ASSERT_EQ(bar.GetCount(), 0);
    TBBUTTON button {};
    CString text;
    // GetButtonInfo indexes the catalogue, not the shown buttons, so index 19 answers on an empty
    // bar and 20 is past the end.
    EXPECT_TRUE(bar.GetButtonInfo(19, button, text));
    EXPECT_EQ(button.idCommand, 32898);
    EXPECT_FALSE(bar.GetButtonInfo(20, button, text));

    // Opened from the document window's command.
    ASSERT_NE(NewWindow(), nullptr);
    // The customise command is sent to the frame while a document window is open.
    WithCustomizeDialog([this] { ExecuteCommand(m_frame, ID_VIEW_CUSTOMIZE_TOOLBAR); },
        [](CToolBarCustomizeDlg& dialog) {
            QListWidget* available = dialog.GetAvailableList();
            // With nothing shown, the offer is the separator plus the whole catalogue.
            EXPECT_EQ(Commands(available), Offered({}));
            // Each offered row shows the command's tooltip as its text and carries an icon.
            EXPECT_EQ(available->item(RowOf(available, kProperties))->text(),
                ToQString(LoadCommandTooltip(kProperties)));
            EXPECT_FALSE(available->item(RowOf(available, kProperties))->icon().isNull());
            EXPECT_EQ(Commands(dialog.GetCurrentList()), IntVector {0});
        });
}

TEST_F(MainWindowBarsTest, TheContextMenuOffersCustomisingOnlyWhileThereAreButtons)
{
    CCustomToolBar& bar = m_frame->GetToolBar();
    // What reaches the main window is the default handling.
    struct CDefaultHandling : QObject
    {
        // Counts context-menu events that reach the frame and swallows them, so no other handling
        // runs in the test.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::ContextMenu)
                return false;
            ++reached;
            return true;
        }
        int reached = 0;
    } fallback;
    m_frame->installEventFilter(&fallback);
    std::vector<std::string> items;
    UINT answer = 0;
    // The callback stands in for showing the popup. It records each item as "id text" and returns
    // answer as the chosen command; 0 chooses nothing.
    CPopupAnswers popups([&](CMenu& popup, POINT) {
        items.clear();
        for (int i = 0; i < popup.GetMenuItemCount(); ++i) {
            CString text;
            popup.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
            items.push_back(std::to_string(popup.GetMenuItemID(i)) + " " + text.GetString());
        }
        return answer;
    });
    // Sends a synthetic mouse context event 4 pixels in from the bar's left edge at half its
    // height.
    auto rightClick = [&bar] {
        const QPoint at(4, bar.height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar.mapToGlobal(at));
        QCoreApplication::sendEvent(&bar, &event);
    };

    // Nothing chosen: the default handling follows.
    rightClick();
    // The bar's menu holds a single item. With nothing chosen, the event also reaches the frame
    // once.
    EXPECT_EQ(items, std::vector<std::string> {"30100 カスタマイズ"});
    EXPECT_EQ(fallback.reached, 1);

    // Choosing the customise command opens the dialog, and the event is consumed: the frame's
    // count stays at 1.
    answer = ID_TOOLBAR_CUSTOMIZE;
    WithCustomizeDialog(rightClick, [](CToolBarCustomizeDlg&) {});
    EXPECT_EQ(fallback.reached, 1);

    // A toolbar without buttons has no menu of its own.
    ReopenWithToolBar({});
    // Reopening made a new frame, so the filter must be installed on it again.
    m_frame->installEventFilter(&fallback);
    items.clear();
    CCustomToolBar& empty = m_frame->GetToolBar();
    const QPoint at(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, empty.mapToGlobal(at));
    QCoreApplication::sendEvent(&empty, &event);
    // No popup was shown, so items stays empty, and the event goes straight to the frame.
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(fallback.reached, 2);
}

TEST_F(MainWindowBarsTest, TheGoUpButtonDoesNotStayPressed)
{
    ASSERT_NE(NewWindow(), nullptr);
    CCustomToolBar& bar = m_frame->GetToolBar();
    // Needs a document window open, and the action is found through the command's index on the
    // bar.
    QAction* goUp = bar.GetButtonAction(bar.CommandToIndex(kGoUp));
    ASSERT_NE(goUp, nullptr);
    // Enabled by hand so that each trigger takes effect. A checkable action would flip on each
    // trigger; three triggers would leave it checked.
    goUp->setEnabled(true);
    goUp->trigger();
    goUp->trigger();
    goUp->trigger();
    EXPECT_FALSE(goUp->isChecked());
    EXPECT_FALSE(goUp->isCheckable());
}

TEST_F(MainWindowBarsTest, AHiddenButtonCannotBeTakenOff)
{
    ReopenWithToolBar({ID_FILE_NEW, -1, kProperties});
    CCustomToolBar& bar = m_frame->GetToolBar();
    bar.GetButtonAction(2)->setVisible(false);
    // QueryDelete answers by index on the bar. Index 2 is kProperties, now hidden, and only it
    // refuses; the separator at index 1 can go.
    EXPECT_TRUE(bar.QueryDelete(0));
    EXPECT_TRUE(bar.QueryDelete(1));
    EXPECT_FALSE(bar.QueryDelete(2));
    WithCustomizeDialog([&bar] { bar.Customize(); },
        [](CToolBarCustomizeDlg& dialog) {
            Select(dialog.GetCurrentList(), kProperties);
            // The dialog follows QueryDelete: remove is disabled for the hidden button and enabled
            // for the separator.
            EXPECT_FALSE(Enabled(dialog, IDC_CUSTOMIZE_REMOVE));
            Select(dialog.GetCurrentList(), -1);
            EXPECT_TRUE(Enabled(dialog, IDC_CUSTOMIZE_REMOVE));
        });
}

TEST_F(MainWindowBarsTest, TheToolBarsPlaceAndVisibilityAreRestoredFromTheBarState)
{
    // The bar is moved to the left side before closing, so the reopened frame shows whether its
    // place was kept.
    m_frame->addToolBar(Qt::LeftToolBarArea, &m_frame->GetToolBar());
    CloseFrame();
    OpenFrame();
    EXPECT_EQ(m_frame->toolBarArea(&m_frame->GetToolBar()), Qt::LeftToolBarArea);

    // The toolbar command toggles visibility. The hidden state survives a reopen, and a second
    // toggle shows the bar again.
    ExecuteCommand(m_frame, ID_VIEW_TOOLBAR);
    EXPECT_FALSE(m_frame->GetToolBar().isVisible());
    CloseFrame();
    OpenFrame();
    EXPECT_FALSE(m_frame->GetToolBar().isVisible());
    ExecuteCommand(m_frame, ID_VIEW_TOOLBAR);
    EXPECT_TRUE(m_frame->GetToolBar().isVisible());
}

// ----- the tab strip

TEST_F(MainWindowBarsTest, TabsShowFromTwoDocumentWindowsWithTheActiveOneSelected)
{
    // The strip exists from the start but stays hidden while fewer than two document windows are
    // open.
    CMDITabCtrl& tabs = m_frame->GetTabs();
    ASSERT_TRUE(tabs.GetSafeHwnd());
    EXPECT_FALSE(tabs.isVisible());
    CEditingWindow* first = NewWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tabs.GetItemCount(), 1);
    EXPECT_FALSE(tabs.isVisible());

    CEditingWindow* second = NewWindow();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(tabs.GetItemCount(), 2);
    EXPECT_TRUE(tabs.isVisible());
    EXPECT_EQ(tabs.GetTabWindow(0), first);
    EXPECT_EQ(tabs.GetTabWindow(1), second);
    // The newest window is active, and its tab, the last one, is selected.
    EXPECT_EQ(tabs.GetCurSel(), 1);
    CString title;
    first->GetWindowText(title);
    // Tab text is the window's title.
    EXPECT_EQ(tabs.GetItemText(0), title);
    // A band of its own above the documents, of the design's 20 pixels at
    // the least, holding each tab and its label whole.
    testui::Settle();
    // Settled first, so the geometry below is the laid-out one.
    const QWidget* area = m_frame->GetMDIClient();
    EXPECT_GE(tabs.height(), 20);
    const QTabBar* bar = tabs.GetTabBar();
    for (int tab = 0; tab < bar->count(); ++tab) {
        const QRect place = bar->tabRect(tab);
        // The bottom-right corner of each tab, mapped into the strip, must lie inside it.
        EXPECT_TRUE(tabs.rect().contains(bar->mapTo(&tabs, place.bottomRight())))
            << tab << ": " << place.height() << " pixels in a band of " << tabs.height();
        EXPECT_GE(place.height(), bar->fontMetrics().height()) << tab;
    }
    // The strip's bottom edge is at or above the top of the document area, so they do not overlap.
    EXPECT_LE(
        tabs.mapTo(m_frame, QPoint(0, tabs.height())).y(), area->mapTo(m_frame, QPoint()).y());
}

TEST_F(MainWindowBarsTest, TabsFollowClosingAndRenaming)
{
    CEditingWindow* first = NewWindow();
    CEditingWindow* second = NewWindow();
    CEditingWindow* third = NewWindow();
    ASSERT_TRUE(first && second && third);
    CMDITabCtrl& tabs = m_frame->GetTabs();
    ASSERT_EQ(tabs.GetItemCount(), 3);

    // Renaming the document changes its window's tab text.
    second->GetActiveDocument()->SetTitle("改名した文書");
    EXPECT_EQ(tabs.GetItemText(1), CString("改名した文書"));

    // The closed window is deleted only when deferred deletes run, and that is when its tab goes.
    // The tabs left keep their order.
    second->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.GetTabWindow(0), first);
    EXPECT_EQ(tabs.GetTabWindow(1), third);

    third->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs.GetItemCount(), 1);
    // Back to one tab, the strip hides again.
    EXPECT_FALSE(tabs.isVisible());
}

TEST_F(MainWindowBarsTest, ATabClickActivatesItsWindowAndADoubleClickMaximisesIt)
{
    CEditingWindow* first = NewWindow();
    CEditingWindow* second = NewWindow();
    ASSERT_TRUE(first && second);
    QTabBar* bar = m_frame->GetTabs().GetTabBar();
    // Taken once. Maximising moves no tab, so this point still hits the first tab for the double
    // click.
    const QPoint firstTab = bar->tabRect(0).center();

    QTest::mouseClick(bar, Qt::LeftButton, {}, firstTab);
    // A single click activates the window but does not maximise it.
    EXPECT_EQ(m_frame->MDIGetActive(), first);
    EXPECT_EQ(m_frame->GetTabs().GetCurSel(), 0);
    EXPECT_FALSE(first->GetSubWindow()->isMaximized());

    QTest::mouseDClick(bar, Qt::LeftButton, {}, firstTab);
    EXPECT_TRUE(first->GetSubWindow()->isMaximized());
    EXPECT_EQ(m_frame->MDIGetActive(), first);
    // Maximising moves no tab.
    EXPECT_EQ(m_frame->GetTabs().GetTabWindow(0), first);
    EXPECT_EQ(m_frame->GetTabs().GetTabWindow(1), second);
}

TEST_F(MainWindowBarsTest, TabsKeepTheirPlacesAndFollowTheActiveWindow)
{
    CEditingWindow* first = NewWindow();
    CEditingWindow* second = NewWindow();
    CEditingWindow* third = NewWindow();
    ASSERT_TRUE(first && second && third);
    CMDITabCtrl& tabs = m_frame->GetTabs();
    // However the active window changes, the tabs stay in the order their
    // windows came and the active window's tab is the selected one.
    const std::vector<std::pair<const char*, std::function<void()>>> steps {
        {"activated", [first] { first->MDIActivate(); }},
        {"next window", [this] { m_frame->MDINext(); }},
        {"maximised", [second] { second->MDIMaximize(); }},
        {"next while maximised", [this] { m_frame->MDINext(); }},
        {"activated while maximised", [first] { first->MDIActivate(); }},
        {"restored", [first] { first->MDIRestore(); }},
    };
    // Settled after each step so the activation changes are processed. Every step then needs the
    // same order, and the selected tab's window must be the active one.
    for (const auto& [what, step] : steps) {
        step();
        testui::Settle();
        ASSERT_EQ(tabs.GetItemCount(), 3) << what;
        EXPECT_EQ(tabs.GetTabWindow(0), first) << what;
        EXPECT_EQ(tabs.GetTabWindow(1), second) << what;
        EXPECT_EQ(tabs.GetTabWindow(2), third) << what;
        EXPECT_EQ(tabs.GetTabWindow(tabs.GetCurSel()), m_frame->MDIGetActive()) << what;
    }
}

TEST_F(MainWindowBarsTest, TheTabMenuIsItsWindowsSystemMenu)
{
    CEditingWindow* first = NewWindow();
    // Becomes null once the window is deleted, which the last check relies on.
    QPointer<CEditingWindow> second = NewWindow();
    ASSERT_TRUE(first && second);
    CMDITabCtrl& tabs = m_frame->GetTabs();
    QTabBar* bar = tabs.GetTabBar();
    // The commands and whether each is enabled, separators left out.
    std::vector<std::pair<UINT, bool>> items;
    // Separators have id 0 and are skipped. The first right-click chooses maximise.
    UINT answer = SC_MAXIMIZE;
    CPopupAnswers popups([&](CMenu& popup, POINT) {
        items.clear();
        for (int i = 0; i < popup.GetMenuItemCount(); ++i) {
            const UINT id = popup.GetMenuItemID(i);
            if (id != 0)
                items.emplace_back(id, (popup.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0);
        }
        return answer;
    });
    auto rightClick = [bar](int tab) {
        const QPoint at = bar->tabRect(tab).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QCoreApplication::sendEvent(bar, &event);
    };

    // The first tab's window comes up and takes the chosen command.
    rightClick(0);
    // The right-click first activates the tab's window, then applies the chosen command to it.
    EXPECT_EQ(m_frame->MDIGetActive(), first);
    EXPECT_TRUE(first->GetSubWindow()->isMaximized());
    // For a normal window, restore is greyed and the other commands are enabled.
    const std::vector<std::pair<UINT, bool>> normal {{SC_RESTORE, false}, {SC_MINIMIZE, true},
        {SC_MAXIMIZE, true}, {SC_CLOSE, true}, {SC_NEXTWINDOW, true}};
    EXPECT_EQ(items, normal);

    // Maximised, it can be restored but not maximised again.
    answer = SC_RESTORE;
    // For a maximised window, restore is enabled and maximise (items[2]) is greyed. Choosing
    // restore returns it to normal.
    rightClick(0);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[0].second);
    EXPECT_FALSE(items[2].second);
    EXPECT_FALSE(first->GetSubWindow()->isMaximized());

    answer = SC_CLOSE;
    // Closing through the second tab's menu, then flushing deferred deletes, removes that window
    // and its tab.
    rightClick(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs.GetItemCount(), 1);
    EXPECT_EQ(tabs.GetTabWindow(0), first);
    EXPECT_FALSE(second);
}

TEST_F(MainWindowBarsTest, WithoutAnMdiAreaThereIsNoTabStrip)
{
    CMDIFrameWnd plain;
    CMDITabCtrl tabs;
    // A plain frame has no MDI area, so Create fails and leaves no window.
    EXPECT_FALSE(tabs.Create(&plain, MT_TOP | MT_HIDEWLT2VIEWS));
    EXPECT_FALSE(tabs.GetSafeHwnd());
}

} // namespace
