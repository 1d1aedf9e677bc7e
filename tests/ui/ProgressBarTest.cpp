/*
 * Tests the status-bar progress bar inside the main-window fixture. It checks where the bar's
 * control sits within a pane, that the control follows the pane when the window is resized, and
 * that pane text comes back when the bar is destroyed. It also checks how the position, step,
 * range and colour calls reach the QProgressBar, and that every call is harmless when there is no
 * status bar. Each test builds a CProgressBar, lets events settle with testui::Settle, then reads
 * geometry or text back from the status bar.
 */
#include "UiFixture.h"

#include "platform/text/QtText.h"
#include "ui/ProgressBar.h"

#include <QFontMetrics>
#include <QProgressBar>

namespace {

using ProgressBarTest = testui::MainWindowTest;

// The pane's rectangle in the status bar's coordinates.
QRect PaneRect(CStatusBar& statusBar, int pane)
{
    QWidget* widget = statusBar.GetPaneWidget(pane);
    // The control's geometry is compared with this rectangle directly, so the pane widget's origin
    // is mapped into the status bar's coordinates rather than taken relative to its own parent.
    return QRect(widget->mapTo(&statusBar, QPoint(0, 0)), widget->size());
}

TEST_F(ProgressBarTest, BarTakesItsShareOfThePaneAfterTheLabel)
{
    struct Case
    {
        const char* label;
        int size;
    };
    // Each case pairs a pane label with the bar's size as a percentage of the room left after that
    // label; size 0 leaves a zero-width bar.
    const Case cases[]
        = {{"", 100}, {"", 50}, {"チェック中", 100}, {"チェック中", 50}, {"保存", 0}};
    for (const Case& test : cases) {
        CProgressBar bar(test.label, test.size, 10, FALSE, 1);
        ASSERT_NE(bar.GetControl(), nullptr) << test.label;
        testui::Settle();
        const QRect pane = PaneRect(StatusBar(), 1);
        const QFontMetrics metrics(StatusBar().font());
        int left = pane.left();
        // An empty label takes no room; otherwise the bar starts after the label's advance plus
        // four space widths.
        if (*test.label)
            left += metrics.horizontalAdvance(ToQString(test.label))
                + 4 * metrics.horizontalAdvance(QLatin1Char(' '));
        const int right = pane.left() + pane.width();
        // The truncated share falls on the removed part: with 199 pixels of room at size 50, width
        // is 199 - 99 = 100; at size 100 the bar takes all 199.
        const int width = (right - left) - (right - left) * (100 - test.size) / 100;
        // A tenth of the pane height is left above and below, e.g. a 20-pixel pane gives a 2-pixel
        // margin and a 16-pixel bar.
        const int margin = pane.height() / 10;
        EXPECT_EQ(bar.GetControl()->geometry(),
            QRect(left, pane.top() + margin, width, pane.height() - 2 * margin))
            << test.label << " " << test.size;
        EXPECT_EQ(StatusBar().GetPaneText(1), test.label);
    }
}

TEST_F(ProgressBarTest, BarFollowsItsPaneWhenTheWindowChangesSize)
{
    CProgressBar bar("", 100, 10, FALSE, 1);
    Frame()->resize(500, 400);
    // The resize reaches the status bar asynchronously, so events are pumped until it has shrunk
    // before the pane is measured.
    testenv::PumpUntil([&] { return StatusBar().width() <= 500; });
    testui::Settle();
    const QRect pane = PaneRect(StatusBar(), 1);
    EXPECT_EQ(bar.GetControl()->geometry().left(), pane.left());
    EXPECT_EQ(bar.GetControl()->geometry().width(), pane.width());
}

TEST_F(ProgressBarTest, DestroyedBarGivesThePaneItsTextBack)
{
    StatusBar().SetPaneText(0, "選択中");
    StatusBar().SetPaneText(1, "前の表示");
    {
        CProgressBar inMessagePane("読み込み", 100, 10, FALSE, 0);
        CProgressBar inIndicator("保存", 100, 10, FALSE, 1);
        EXPECT_EQ(StatusBar().GetPaneText(0), "読み込み");
        EXPECT_EQ(StatusBar().GetPaneText(1), "保存");
    }
    // Pane 0 falls back to the fixed "レディ" text rather than its earlier "選択中", while pane 1 gets
    // back exactly what it showed before.
    EXPECT_EQ(StatusBar().GetPaneText(0), "レディ");
    EXPECT_EQ(StatusBar().GetPaneText(1), "前の表示");
    EXPECT_TRUE(StatusBar().findChildren<QProgressBar*>().isEmpty());
}

TEST_F(ProgressBarTest, PositionsMoveTheControl)
{
    CProgressBar bar("", 100, 10, FALSE, 1);
    QProgressBar* control = bar.GetControl();
    // SetPos, OffsetPos, SetStep and StepIt each return the previous value: 0, then 4 (moving to
    // 7), then step 1, then 7 (moving to 9).
    EXPECT_EQ(bar.SetPos(4), 0);
    EXPECT_EQ(control->value(), 4);
    EXPECT_EQ(bar.OffsetPos(3), 4);
    EXPECT_EQ(bar.SetStep(2), 1);
    EXPECT_EQ(bar.StepIt(), 7);
    EXPECT_EQ(control->value(), 9);
    // The third argument of SetRange becomes the step, so the next StepIt moves 9 to 14.
    EXPECT_TRUE(bar.SetRange(0, 200, 5));
    EXPECT_EQ(control->maximum(), 200);
    bar.StepIt();
    EXPECT_EQ(control->value(), 14);
    control->hide();
    // Setting a position shows a control that was hidden.
    bar.SetPos(20);
    EXPECT_TRUE(control->isVisible());
    // SetBarColour returns the previous colour, CLR_DEFAULT before any was set, and applies the
    // new one as the palette's Highlight.
    EXPECT_EQ(bar.SetBarColour(RGB(255, 0, 0)), CLR_DEFAULT);
    EXPECT_EQ(bar.SetBarColour(RGB(0, 0, 255)), RGB(255, 0, 0));
    EXPECT_EQ(control->palette().color(QPalette::Highlight), QColor(0, 0, 255));
}

TEST_F(ProgressBarTest, WithoutStatusBarNothingIsCreatedAndEveryCallIsHarmless)
{
    // With no main window the bar finds no status bar: Create fails, getters and setters return 0,
    // FALSE or CLR_DEFAULT, and SetSize and SetText do nothing.
    m_app->m_pMainWnd = nullptr;
    CProgressBar bar;
    EXPECT_FALSE(bar.Create("x", 100, 10, FALSE, 1));
    EXPECT_EQ(bar.GetControl(), nullptr);
    EXPECT_EQ(bar.SetPos(3), 0);
    EXPECT_FALSE(bar.SetRange(0, 5, 1));
    EXPECT_EQ(bar.SetBarColour(RGB(1, 2, 3)), CLR_DEFAULT);
    EXPECT_EQ(bar.SetBkColour(RGB(1, 2, 3)), CLR_DEFAULT);
    bar.SetSize(50);
    bar.SetText("y");
    // Even with the frame back, a pane index past the status bar's panes makes Create fail.
    m_app->m_pMainWnd = Frame();
    // A pane the status bar does not have.
    EXPECT_FALSE(bar.Create("x", 100, 10, FALSE, 5));
}

} // namespace
