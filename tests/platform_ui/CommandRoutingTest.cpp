// Commands: the route from the main window through the active document
// window, its view and the document to the application; states asked
// through CCmdUI for menus (before they open) and toolbars (in one idle
// pass); accelerators; dialogs, which route to themselves first.
#include "FrameworkFixture.h"

#include "platform/afx/Dialog.h"
#include "platform/afx/Menu.h"
#include "platform/text/QtText.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "support/DialogScript.h"
#include "support/EventPump.h"
#include "support/PaintRecorder.h"
#include "support/PopupKeys.h"
#include "support/ScopedHooks.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace testapp;

namespace {

std::vector<std::string> TakeLog()
{
    std::vector<std::string> log = Log();
    Log().clear();
    return log;
}

QAction* ToolBarAction(CToolBar& bar, UINT id)
{
    return bar.GetButtonAction(bar.CommandToIndex(id));
}

} // namespace

TEST_F(FrameworkTest, CommandsTakeTheRouteOfTheClassLibrary)
{
    // Without a document window only the frame and the application answer.
    EXPECT_FALSE(IsEnabled(ID_TEST_VIEW_AND_DOCUMENT));
    Command(ID_TEST_FRAMES);
    Command(ID_TEST_APPLICATION);
    EXPECT_EQ(TakeLog(), (std::vector<std::string> {"main window", "application"}));

    ASSERT_NE(NewDocument(), nullptr);
    struct Case
    {
        UINT id;
        const char* handler;
    } cases[] = {
        {ID_TEST_VIEW_AND_DOCUMENT, "view"},
        {ID_TEST_DOCUMENT_ONLY, "document only"},
        {ID_TEST_FRAMES, "document window"},
        {ID_TEST_APPLICATION, "application"},
    };
    for (const Case& test : cases) {
        EXPECT_TRUE(IsEnabled(test.id)) << test.id;
        Command(test.id);
        EXPECT_EQ(TakeLog(), std::vector<std::string> {test.handler}) << test.id;
    }
    // Nobody handles it: disabled, and running it does nothing.
    EXPECT_FALSE(IsEnabled(ID_TEST_NOBODY));
    EXPECT_FALSE(Command(ID_TEST_NOBODY));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(FrameworkTest, MenusAreUpdatedBeforeTheyOpenAndChoicesReachTheOwner)
{
    ASSERT_NE(NewDocument(), nullptr);
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_TEST_CONTINUE, "continue");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, ID_TEST_NOBODY, "nobody");
    popup.AppendMenu(MF_STRING, ID_TEST_DOCUMENT_ONLY, "document");
    CDialogScript script;
    script.Choose(ID_TEST_NOBODY);
    script.Choose(ID_TEST_DOCUMENT_ONLY);
    EXPECT_FALSE(popup.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, Frame()));
    // The view passed the request on: the document's answer checks it.
    EXPECT_EQ(popup.GetMenuState(ID_TEST_CONTINUE, MF_BYCOMMAND), UINT(MF_CHECKED));
    EXPECT_EQ(popup.GetMenuState(ID_TEST_NOBODY, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, Frame()), BOOL(ID_TEST_DOCUMENT_ONLY));
    ASSERT_EQ(script.Popups().size(), 2u);
    EXPECT_EQ(script.Popups()[0],
        (std::vector<UINT> {ID_TEST_CONTINUE, 0, ID_TEST_NOBODY, ID_TEST_DOCUMENT_ONLY}));
    // TPM_RETURNCMD sends nothing.
    Settle();
    EXPECT_TRUE(TakeLog().empty());

    // A choice from the menu bar reaches the owner as WM_COMMAND.
    CMenu* bar = CMenu::FromHandle(Frame()->GetMenu());
    QAction* item = bar->FindItem(ID_FILE_NEW, MF_BYCOMMAND);
    ASSERT_NE(item, nullptr);
    std::size_t before = Documents().size();
    item->trigger();
    EXPECT_TRUE(testenv::PumpUntil([&] { return Documents().size() == before + 1; }));
}

TEST_F(FrameworkTest, AChoiceFromATrackedSubMenuRunsItsCommandOnce)
{
    ASSERT_NE(NewDocument(), nullptr);
    // As the context menus are made: a loaded menu whose first popup is
    // tracked, with a sub-menu of its own.
    CMenu inner;
    ASSERT_TRUE(inner.CreatePopupMenu());
    inner.AppendMenu(MF_STRING, ID_TEST_FRAMES, "frames");
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_TEST_DOCUMENT_ONLY, "document");
    popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(inner.Detach()), "inner");
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "popup");
    // A window that becomes active later would close the open popup.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    CPopupAnswers realMenus({});
    const struct
    {
        UINT id;
        const char* handler;
    } cases[] = {{ID_TEST_DOCUMENT_ONLY, "document only"}, {ID_TEST_FRAMES, "document window"}};
    for (const auto& test : cases) {
        CPopupKeys keys(test.id);
        EXPECT_TRUE(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, Frame()));
        EXPECT_TRUE(keys.Done());
        Settle();
        EXPECT_EQ(TakeLog(), std::vector<std::string> {test.handler}) << test.id;
    }
    // With TPM_RETURNCMD the caller runs the choice: nothing is posted.
    CPopupKeys keys(ID_TEST_DOCUMENT_ONLY);
    EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 10, 10, Frame()),
        BOOL(ID_TEST_DOCUMENT_ONLY));
    Settle();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(FrameworkTest, MenuPromptsShowInTheStatusBarAndTheIdleTextReturns)
{
    // A new main window shows the idle text before any menu opened.
    EXPECT_TRUE(testenv::PumpUntil(
        [&] { return Frame()->m_statusBar.GetPaneText(0) == CString("レディ"); }));
    CMenu* file = CMenu::FromHandle(Frame()->GetMenu())->GetSubMenu(0);
    QMenu* menu = file->GetQMenu();
    Q_EMIT menu->hovered(file->FindItem(ID_FILE_NEW, MF_BYCOMMAND));
    EXPECT_EQ(Frame()->m_statusBar.GetPaneText(0), CString("新しいファイルを作成します"));
    Q_EMIT menu->aboutToHide();
    EXPECT_EQ(Frame()->m_statusBar.GetPaneText(0), CString("レディ"));
    // The indicator pane is as wide as its string of blanks.
    QWidget* indicator = Frame()->m_statusBar.GetPaneWidget(1);
    ASSERT_NE(indicator, nullptr);
    EXPECT_GE(indicator->minimumWidth(),
        indicator->fontMetrics().horizontalAdvance(QString(34, QLatin1Char(' '))));
}

TEST_F(FrameworkTest, StatusTextsArePaintedWithTheWindowAndShowTheirTagsAsText)
{
    ASSERT_TRUE(testenv::PumpUntilIdle());
    QWidget* pane = Frame()->m_statusBar.GetPaneWidget(0);
    ASSERT_NE(pane, nullptr);
    testenv::CPaintRecorder<CString> paints(
        pane, [&] { return Frame()->m_statusBar.GetPaneText(0); });
    // A run of selections sets a text for each entry: painting at each
    // would paint the whole window, every view waiting for a paint with it.
    for (int i = 0; i < 50; ++i) {
        CString text;
        text.Format("「エントリ %d」 http://example.com/%d", i, i);
        Frame()->m_statusBar.SetPaneText(0, text, TRUE);
    }
    EXPECT_TRUE(paints.paints.empty());
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_FALSE(paints.paints.empty());
    EXPECT_EQ(paints.paints.back(), CString("「エントリ 49」 http://example.com/49"));

    // A title that looks like markup is a text like any other.
    auto* label = qobject_cast<QLabel*>(pane);
    ASSERT_NE(label, nullptr);
    Frame()->m_statusBar.SetPaneText(0, "<b>太字</b>", TRUE);
    EXPECT_GE(label->sizeHint().width(),
        label->fontMetrics().horizontalAdvance(QString::fromUtf8(u8"<b>太字</b>")));
}

TEST_F(FrameworkTest, ToolbarStatesFollowTheRouteInOneCoalescedPass)
{
    ASSERT_NE(NewDocument(), nullptr);
    auto* view = static_cast<CTestView*>(ActiveChild()->GetActiveView());
    ASSERT_NE(view, nullptr);
    CToolBar& bar = Frame()->m_toolBar;
    EXPECT_EQ(bar.GetCount(), 20);
    QAction* copy = ToolBarAction(bar, ID_BUTTON_COPY);
    QAction* reset = ToolBarAction(bar, ID_BUTTON_RESET_STATE);
    QAction* newFile = ToolBarAction(bar, ID_FILE_NEW);
    ASSERT_TRUE(copy && reset && newFile);
    EXPECT_EQ(copy->toolTip(), QString::fromUtf8(u8"コピー"));
    // The button without a prompt has no tooltip.
    EXPECT_TRUE(reset->toolTip().isEmpty());

    AfxRequestIdleUpdate();
    ASSERT_TRUE(testenv::PumpUntil([&] { return view->m_copyButtonUpdates > 0; }));
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_TRUE(newFile->isEnabled());

    int updates = view->m_copyButtonUpdates;
    view->m_copyEnabled = true;
    for (int i = 0; i < 5; ++i)
        AfxRequestIdleUpdate();
    ASSERT_TRUE(testenv::PumpUntil([&] { return copy->isEnabled(); }));
    EXPECT_EQ(view->m_copyButtonUpdates, updates + 1);

    copy->trigger();
    EXPECT_EQ(TakeLog(), std::vector<std::string> {"copy button"});
}

TEST_F(FrameworkTest, AcceleratorsGiveEveryCommandItsKeys)
{
    std::vector<QList<QKeySequence>> keys;
    for (QAction* action : Frame()->findChildren<QAction*>()) {
        if (action->parent()->objectName() == QLatin1String("quibel-accelerators"))
            keys.push_back(action->shortcuts());
    }
    auto has = [&](const QList<QKeySequence>& sequences) {
        return std::find(keys.begin(), keys.end(), sequences) != keys.end();
    };
    EXPECT_TRUE(has({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}));
    EXPECT_TRUE(
        has({QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_X)}));
    EXPECT_TRUE(has({QKeySequence(Qt::ALT | Qt::Key_Return)}));
    EXPECT_TRUE(
        has({QKeySequence(Qt::ALT | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_Z)}));
    EXPECT_EQ(keys.size(), 16u);

    // A key pressed in the window runs its command through the route.
    std::size_t before = Documents().size();
    for (QAction* action : Frame()->findChildren<QAction*>()) {
        if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_N)))
            action->trigger();
    }
    EXPECT_EQ(Documents().size(), before + 1);
}

TEST(AcceleratorTest, OneKeyIsNeverGivenTwiceInAWindow)
{
    QWidget window;
    auto* existing = new QAction(&window);
    existing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    window.addAction(existing);
    std::vector<UINT> run;
    InstallAccelerators(&window,
        {{FVIRTKEY | FCONTROL, 'A', 1}, {FVIRTKEY | FCONTROL, 'A', 2},
            {FVIRTKEY | FCONTROL, 'B', 2}, {FVIRTKEY | FCONTROL, 'C', 2}},
        [&](UINT id) { run.push_back(id); });
    std::vector<QList<QKeySequence>> given;
    for (QAction* action : window.actions()) {
        if (action != existing)
            given.push_back(action->shortcuts());
    }
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0], QList<QKeySequence> {QKeySequence(Qt::CTRL | Qt::Key_A)});
    EXPECT_EQ(given[1], QList<QKeySequence> {QKeySequence(Qt::CTRL | Qt::Key_C)});
}

TEST(AcceleratorTest, TablesKeepTheirEntriesAndKeysConvert)
{
    ACCEL table[] = {{FVIRTKEY | FALT, VK_BACK, 57643}, {FVIRTKEY | FSHIFT, VK_F6, 57681},
        {FVIRTKEY, VK_DELETE, 32786}, {0, 'a', 1}, {FVIRTKEY, 0xFF, 2}};
    HACCEL handle = CreateAcceleratorTableA(table, 5);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(handle, nullptr, 0), 5);
    ACCEL copy[3] = {};
    EXPECT_EQ(CopyAcceleratorTableA(handle, copy, 3), 3);
    EXPECT_EQ(copy[1].cmd, 57681);
    EXPECT_TRUE(DestroyAcceleratorTable(handle));
    EXPECT_EQ(CopyAcceleratorTableA(handle, nullptr, 0), 0);

    EXPECT_EQ(AcceleratorKeySequence(table[0]), QKeySequence(Qt::ALT | Qt::Key_Backspace));
    EXPECT_EQ(AcceleratorKeySequence(table[1]), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    EXPECT_EQ(AcceleratorKeySequence(table[2]), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(AcceleratorKeySequence(table[3]), QKeySequence(Qt::Key_A));
    EXPECT_TRUE(AcceleratorKeySequence(table[4]).isEmpty());
}

namespace {

// A dialog with one edit (1000) that OK refuses while it is empty, and a
// handler for a command the application handles too.
class CNameDialog : public CDialog
{
public:
    CNameDialog()
        : CDialog(IDD_SEARCH)
    {
        AddCommand(ID_TEST_APPLICATION, [] { Log().push_back("dialog"); });
    }
    BOOL OnInitDialog() override
    {
        auto* layout = new QVBoxLayout(this);
        auto* edit = new QLineEdit;
        ::SetDlgCtrlID(edit, 1000);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ConnectCommandButton(ok, IDOK);
        layout->addWidget(edit);
        layout->addWidget(ok);
        return TRUE;
    }
    void OnOK() override
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(1000));
        if (edit->text().isEmpty())
            return;
        m_name = FromQString(edit->text());
        CDialog::OnOK();
    }

    CString m_name;
};

} // namespace

TEST_F(FrameworkTest, DialogsRouteToThemselvesFirstAndRunThroughTheHook)
{
    CNameDialog dialog;
    CDialogScript script;
    int asked = 0;
    script.Answer([&](CDialog& shown) {
        ++asked;
        EXPECT_NE(shown.GetDlgItem(1000), nullptr);
        // Routed to the dialog before the application.
        ExecuteCommand(&shown, ID_TEST_APPLICATION);
        return IDOK;
    });
    script.Answer([&](CDialog& shown) {
        ++asked;
        qobject_cast<QLineEdit*>(shown.GetDlgItem(1000))->setText(QString::fromUtf8(u8"名前"));
        // The OK button sends its command to the dialog.
        qobject_cast<QPushButton*>(shown.findChild<QPushButton*>())->click();
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dialog.m_name, CString("名前"));
    EXPECT_EQ(script.Shown(), (std::vector<UINT> {IDD_SEARCH, IDD_SEARCH}));
    EXPECT_EQ(TakeLog(), std::vector<std::string> {"dialog"});
    // The window and its controls went with the dialog.
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(1000), nullptr);

    // A command the dialog does not know goes on to the application.
    CDialog plain;
    EXPECT_TRUE(plain.OnCmdMsg(ID_TEST_APPLICATION, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(TakeLog(), std::vector<std::string> {"application"});
    // An unanswered dialog is cancelled.
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
}
