/*
 * Exercises the window helpers of the foundation layer on the Qt-backed platform: hot-key bit
 * conversion, the command-code test, class names of live and destroyed windows, the screen
 * rectangle, theme calls, centring, finding a shown view frame, accelerator resources, menu
 * positions and moving focus. The tests build real widgets, message windows, menus and documents
 * and free them before they end. The view-frame test uses a local frame class that is both a
 * QWidget and a CFrameWnd. It flushes deferred deletions so the document sees its views go.
 */
#include "foundation/WindowUtils.h"

#include "platform/afx/Document.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/afx/View.h"
#include "platform/ui/WindowClasses.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowUtilsTest, HotKeyBitsExchangeAltAndShift)
{
    // Modifiers: Alt 1, Control 2, Shift 4. Control flags: Shift 1, Control 2, Alt 4.
    const UINT flagsOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Every one of the eight combinations must round-trip both ways. For example, modifiers 3 (Alt
    // and Control) gives flags 4 + 2 = 6, and 6 gives back 3.
    for (UINT modifiers = 0; modifiers < 8; ++modifiers) {
        EXPECT_EQ(HotKeyModifiersToControlFlags(modifiers), flagsOf[modifiers]) << modifiers;
        EXPECT_EQ(HotKeyControlFlagsToModifiers(flagsOf[modifiers]), modifiers) << modifiers;
    }
    // 5 is Alt plus Shift in both layouts, so exchanging the two bits leaves it at 5, while Alt
    // alone (1) moves to 4.
    EXPECT_EQ(HotKeyModifiersToControlFlags(5), 5u);
    EXPECT_EQ(HotKeyModifiersToControlFlags(1), 4u);
    EXPECT_EQ(HotKeyModifiersToControlFlags(8), 0u) << "bits beyond the three are dropped";
}

TEST(WindowUtilsTest, OnlyZeroAndMinusOneAreCommandCodes)
{
    // Only exact 0 and -1 pass. -2 shows a negative value is not enough, and 0x8000 shows a lone
    // high bit is not enough.
    for (int code : {0, -1})
        EXPECT_TRUE(IsZeroOrMinusOne(code)) << code;
    for (int code : {1, -2, 0x8000})
        EXPECT_FALSE(IsZeroOrMinusOne(code)) << code;
}

// A null handle gives the literal "NULL", while a handle whose window is gone gives an empty
// string, so the two cases stay apart.
TEST(WindowUtilsTest, ClassNameOfNoWindowIsNull)
{
    EXPECT_EQ(GetWindowClassName(nullptr), "NULL");
    // stale keeps the handle after the inner scope ends the CWnd's life, so the last check asks
    // about a window that no longer exists.
    HWND stale;
    {
        CWnd window;
        ASSERT_TRUE(CreateMessageWindow(&window));
        EXPECT_EQ(GetWindowClassName(window.m_hWnd), "Afx:MessageWindow");
        stale = window.m_hWnd;
    }
    EXPECT_EQ(GetWindowClassName(stale), "");
}

// The expected rectangle is the primary screen's size anchored at 0,0, not its geometry's origin.
TEST(WindowUtilsTest, ScreenRectIsThePrimaryScreen)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    CRect rect = GetScreenRect();
    EXPECT_EQ(rect, CRect(0, 0, screen.width(), screen.height()));
    EXPECT_FALSE(rect.IsRectEmpty());
}

// Both helpers take a real handle or null without failing, and EnableDialogThemeTexture reports 0
// for each.
TEST(WindowUtilsTest, ThemeHelpersDoNothingWithoutTheming)
{
    CWnd window;
    CreateMessageWindow(&window);
    DisableWindowTheme(window.m_hWnd);
    DisableWindowTheme(nullptr);
    EXPECT_EQ(EnableDialogThemeTexture(window.m_hWnd), 0);
    EXPECT_EQ(EnableDialogThemeTexture(nullptr), 0);
}

// The odd sizes exercise integer halving. With other at 100,100 and 401 by 301, its centre is
// 601/2 = 300 across and 501/2 = 250 down. Taking away half of 200 by 100 puts the window at
// 200,200.
TEST(WindowUtilsTest, CenterWindowOverKeepsTheSize)
{
    QWidget other;
    other.setGeometry(100, 100, 401, 301);
    QWidget window;
    window.setGeometry(0, 0, 200, 100);
    CenterWindowOver(&window, &other);
    QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.size(), QSize(200, 100));
    QRect over = other.frameGeometry();
    // The centres are the integer halves of the rectangles.
    EXPECT_EQ(frame.left(), (over.left() + over.left() + over.width()) / 2 - 100);
    EXPECT_EQ(frame.top(), (over.top() + over.top() + over.height()) / 2 - 50);

    // With no window to centre over, it centres on its own screen. Dividing by 10 lets a few
    // pixels of rounding pass.
    CenterWindowOver(&window, nullptr);
    QRect screen = window.screen()->geometry();
    EXPECT_EQ(window.frameGeometry().center().x() / 10, screen.center().x() / 10);
    CenterWindowOver(nullptr, &other);
}

} // namespace

namespace {

// A frame with one view of a document; shown or not.
class CViewFrame : public QWidget, public CFrameWnd
{
public:
    // Fills a create context with the document and a factory for a plain CView, lets CreateView
    // make the view, then sets the visibility that FindVisibleViewFrame looks at.
    CViewFrame(CDocument* document, bool shown)
    {
        CCreateContext context;
        context.m_pCurrentDoc = document;
        context.m_pNewViewClass = [] { return new CView; };
        m_view = CreateView(&context);
        setVisible(shown);
    }
    // The frame is its own widget, so it returns itself; the const_cast is needed only because the
    // override is const.
    QWidget* GetWindowWidget() const override { return const_cast<CViewFrame*>(this); }

    CView* m_view;
};

} // namespace

TEST(WindowUtilsTest, FindVisibleViewFrameTakesTheFirstShownView)
{
    CDocument document;
    // Without this, losing the last view at the end could make the document try to delete itself,
    // though it lives on the stack.
    document.m_bAutoDelete = FALSE;
    EXPECT_EQ(FindVisibleViewFrame(&document), nullptr);
    auto* hidden = new CViewFrame(&document, false);
    EXPECT_EQ(FindVisibleViewFrame(&document), nullptr);
    auto* shown = new CViewFrame(&document, true);
    auto* later = new CViewFrame(&document, true);
    ASSERT_EQ(document.GetViews().size(), 3u);
    // Of the two shown frames, the one whose view was attached first is returned; the hidden one
    // is passed over.
    EXPECT_EQ(FindVisibleViewFrame(&document), shown);
    EXPECT_EQ(FindVisibleViewFrame(nullptr), nullptr);
    for (CViewFrame* frame : {hidden, shown, later})
        frame->DestroyFrame();
    // DestroyFrame leaves the deletion to Qt's deferred-delete events. Running them here detaches
    // the views before the emptiness check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(document.GetViews().empty());
}

// A table registered under 901 for a null module loads back in order. Id 902 was never registered
// and gives an empty list.
TEST(WindowUtilsTest, AcceleratorListsComeFromTheResourceAndMakeTables)
{
    const std::vector<ACCEL> table {{FVIRTKEY | FCONTROL, 'C', 57634}, {FVIRTKEY, 0x74, 32803}};
    RegisterAcceleratorResource(nullptr, 901, table);
    std::vector<ACCEL> list = LoadAcceleratorList(nullptr, 901);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].cmd, 32803);
    EXPECT_EQ(list[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_TRUE(LoadAcceleratorList(nullptr, 902).empty());
    HACCEL made = CreateAcceleratorTableFromList(list);
    ASSERT_NE(made, nullptr);
    // With a null buffer, the copy call reports only the number of entries, 2.
    EXPECT_EQ(CopyAcceleratorTableA(made, nullptr, 0), 2);
    DestroyAcceleratorTable(made);
    // An empty list makes no table and yields null.
    EXPECT_EQ(CreateAcceleratorTableFromList({}), nullptr);
}

// The separator at position 1 counts as id 0. Position 2 is past the end, and -1, like a null
// menu, is rejected.
TEST(WindowUtilsTest, IsMenuItemAtChecksThePositionAndTheId)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 32824, "チェック開始(&C)");
    menu.AppendMenu(MF_SEPARATOR);
    EXPECT_TRUE(IsMenuItemAt(&menu, 0, 32824));
    EXPECT_FALSE(IsMenuItemAt(&menu, 0, 32825));
    EXPECT_TRUE(IsMenuItemAt(&menu, 1, 0));
    EXPECT_FALSE(IsMenuItemAt(&menu, 2, 0));
    EXPECT_FALSE(IsMenuItemAt(&menu, -1, 32824));
    EXPECT_FALSE(IsMenuItemAt(nullptr, 0, 32824));
}

// The window is shown and made active so that setFocus takes effect before the call.
TEST(WindowUtilsTest, SetFocusAcrossThreadsGivesBackThePreviousFocus)
{
    QWidget window;
    auto* first = new QWidget(&window);
    auto* second = new QWidget(&window);
    for (QWidget* widget : {first, second})
        widget->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);
    // The call is given the top window and the target, and must hand back the handle of the widget
    // that held focus before it.
    HWND previous = SetFocusAcrossThreads(GetWidgetHandle(&window), GetWidgetHandle(second));
    EXPECT_EQ(previous, GetWidgetHandle(first));
    EXPECT_EQ(QApplication::focusWidget(), second);
}
