/*
 * Tests that CSplitterWndEx hides one row or column of a static splitter and shows it again. While
 * a row or column is hidden, the pane left fills the splitter and takes the first pane identifier.
 * The hidden pane takes the identifier past the last shown row or column, and ShowRow or
 * ShowColumn brings back the order, the identifiers and the sizes that sizes() gave before hiding.
 * The fixture builds a two-row splitter of two views in CSplitFrame and pumps events until the
 * frame is visible, so each test starts from laid-out sizes. Other tests check which view becomes
 * active, which hide and show calls are refused, and held sizes in a window first shown too small.
 */
#include "UiFixture.h"

#include "platform/afx/FrameWnd.h"
#include "platform/afx/View.h"
#include "ui/SplitterWndEx.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A plain frame holding a splitter of two views above each other.
class CSplitFrame : public QWidget, public CFrameWnd
{
public:
    // Makes the frame's own window before any splitter is created on it; 320 pixels of height
    // leave room for the 180 and 120 pixel rows the fixture asks for.
    CSplitFrame()
    {
        CreateWindowHandle("AfxFrameOrView");
        resize(240, 320);
    }
    // Runs DetachViews while the object is still a whole CSplitFrame, before the QWidget and
    // CFrameWnd base destructors run.
    ~CSplitFrame() override { DetachViews(); }
    // The frame is its own widget, so it returns itself; const_cast is needed because the override
    // is const.
    QWidget* GetWindowWidget() const override { return const_cast<CSplitFrame*>(this); }
};

class SplitterWndExTest : public ::testing::Test
{
protected:
    // The order matters: resources first, then the 2 by 1 splitter and its two views, then show
    // and settle, so that sizes() and height() hold laid-out values. A failed ASSERT here stops
    // the test before it runs.
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        // CreateView calls this factory for each pane, so each pane gets a view of its own.
        auto makeView = [] { return new CView; };
        m_splitter = new CSplitterWndEx;
        ASSERT_TRUE(m_splitter->CreateStatic(&m_frame, 2, 1));
        ASSERT_TRUE(m_splitter->CreateView(0, 0, makeView, SIZE {100, 180}, nullptr));
        ASSERT_TRUE(m_splitter->CreateView(1, 0, makeView, SIZE {100, 120}, nullptr));
        m_upper = dynamic_cast<CView*>(m_splitter->GetPane(0, 0));
        m_lower = dynamic_cast<CView*>(m_splitter->GetPane(1, 0));
        m_frame.show();
        testenv::PumpUntil([this] { return m_frame.isVisible(); });
        testui::Settle();
    }

    // The identifier the splitter gives the pane at the row in column 0; while a row is hidden,
    // Id(1) is the one past the single shown row.
    int Id(int row) const { return static_cast<int>(m_splitter->IdFromRowCol(row, 0)); }

    CSplitFrame m_frame;
    CSplitterWndEx* m_splitter = nullptr;
    CView* m_upper = nullptr;
    CView* m_lower = nullptr;
};

TEST_F(SplitterWndExTest, HiddenRowLeavesTheOtherFillingAndComesBackAtItsHeight)
{
    struct Case
    {
        int hide;
        bool upperShown;
    };
    // Case {1, true} hides the lower row and leaves m_upper at (0, 0); Case {0, false} hides the
    // upper row, so m_lower moves up to (0, 0). Each pass ends with ShowRow, so the second pass
    // starts from two rows again.
    for (const Case test : {Case {1, true}, Case {0, false}}) {
        const QList<int> before = m_splitter->sizes();
        ASSERT_TRUE(m_splitter->HideRow(test.hide)) << test.hide;
        testui::Settle();
        CView* shown = test.upperShown ? m_upper : m_lower;
        CView* hidden = test.upperShown ? m_lower : m_upper;
        EXPECT_EQ(m_splitter->GetRowCount(), 1);
        EXPECT_EQ(m_splitter->GetHiddenRow(), test.hide);
        // The remembered height is the hidden row's entry in the sizes taken just before hiding.
        EXPECT_EQ(m_splitter->GetHiddenRowHeight(), before[test.hide]);
        EXPECT_EQ(m_splitter->GetPane(0, 0), shown);
        EXPECT_EQ(m_splitter->GetPane(1, 0), nullptr);
        EXPECT_EQ(shown->GetDlgCtrlID(), Id(0));
        EXPECT_EQ(hidden->GetDlgCtrlID(), Id(1));
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(shown->height(), m_splitter->height());

        ASSERT_TRUE(m_splitter->ShowRow());
        testui::Settle();
        EXPECT_EQ(m_splitter->GetRowCount(), 2);
        EXPECT_EQ(m_splitter->GetHiddenRowHeight(), -1);
        EXPECT_EQ(m_splitter->GetPane(0, 0), m_upper);
        EXPECT_EQ(m_splitter->GetPane(1, 0), m_lower);
        EXPECT_EQ(m_upper->GetDlgCtrlID(), Id(0));
        EXPECT_EQ(m_lower->GetDlgCtrlID(), Id(1));
        EXPECT_TRUE(hidden->isVisible());
        // Sizes after ShowRow must equal those before hiding, so no height is lost on the round
        // trip.
        EXPECT_EQ(m_splitter->sizes(), before);
    }
}

// Uses its own wide frame, 320 by 200, because the fixture's splitter has only one column.
TEST(SplitterWndExColumnTest, HiddenColumnTakesTheIdentifierPastTheLastColumn)
{
    testui::RegisterResourcesOnce();
    CSplitFrame frame;
    frame.resize(320, 200);
    auto* splitter = new CSplitterWndEx;
    auto makeView = [] { return new CView; };
    ASSERT_TRUE(splitter->CreateStatic(&frame, 1, 2));
    ASSERT_TRUE(splitter->CreateView(0, 0, makeView, SIZE {120, 100}, nullptr));
    ASSERT_TRUE(splitter->CreateView(0, 1, makeView, SIZE {180, 100}, nullptr));
    CWnd* panes[] = {splitter->GetPane(0, 0), splitter->GetPane(0, 1)};
    frame.show();
    testenv::PumpUntil([&] { return frame.isVisible(); });
    testui::Settle();
    auto id = [splitter](int col) { return static_cast<int>(splitter->IdFromRowCol(0, col)); };
    // panes[1 - hide] is the column left shown: hiding column 0 leaves panes[1], which must then
    // sit at (0, 0).
    for (int hide : {0, 1}) {
        const QList<int> before = splitter->sizes();
        ASSERT_TRUE(splitter->HideColumn(hide)) << hide;
        testui::Settle();
        CWnd* shown = panes[1 - hide];
        EXPECT_EQ(splitter->GetColumnCount(), 1) << hide;
        EXPECT_EQ(splitter->GetHiddenColumnWidth(), before[hide]) << hide;
        EXPECT_EQ(splitter->GetPane(0, 0), shown) << hide;
        EXPECT_EQ(shown->GetDlgCtrlID(), id(0)) << hide;
        EXPECT_EQ(panes[hide]->GetDlgCtrlID(), id(1)) << hide;
        EXPECT_EQ(shown->GetWindowWidget()->width(), splitter->width()) << hide;

        ASSERT_TRUE(splitter->ShowColumn()) << hide;
        testui::Settle();
        EXPECT_EQ(panes[0]->GetDlgCtrlID(), id(0)) << hide;
        EXPECT_EQ(panes[1]->GetDlgCtrlID(), id(1)) << hide;
        EXPECT_EQ(splitter->sizes(), before) << hide;
    }
}

// Hiding the active view's row hands activation to the other view, whichever row it is in.
TEST_F(SplitterWndExTest, HidingTheActivePaneActivatesTheNextOne)
{
    m_frame.SetActiveView(m_lower);
    ASSERT_TRUE(m_splitter->HideRow(1));
    EXPECT_EQ(m_frame.GetActiveView(), m_upper);
    ASSERT_TRUE(m_splitter->ShowRow());
    m_frame.SetActiveView(m_upper);
    ASSERT_TRUE(m_splitter->HideRow(0));
    EXPECT_EQ(m_frame.GetActiveView(), m_lower);
    ASSERT_TRUE(m_splitter->ShowRow());
    // A pane that is not active stays as it is.
    m_frame.SetActiveView(m_upper);
    ASSERT_TRUE(m_splitter->HideRow(1));
    EXPECT_EQ(m_frame.GetActiveView(), m_upper);
}

TEST_F(SplitterWndExTest, OneHiddenRowAtATimeAndOnlyAShownOne)
{
    // Refused with nothing hidden, for rows 2 and -1 outside the two rows, and for the only
    // column.
    EXPECT_FALSE(m_splitter->ShowRow());
    EXPECT_FALSE(m_splitter->HideRow(2));
    EXPECT_FALSE(m_splitter->HideRow(-1));
    // The splitter has one column only.
    EXPECT_FALSE(m_splitter->HideColumn(0));
    EXPECT_FALSE(m_splitter->ShowColumn());
    EXPECT_EQ(m_splitter->GetHiddenColumnWidth(), -1);
    ASSERT_TRUE(m_splitter->HideRow(0));
    // A second hide while a row is already hidden is refused, so at most one row is hidden at a
    // time.
    EXPECT_FALSE(m_splitter->HideRow(0));
    EXPECT_EQ(m_splitter->GetRowCount(), 1);
    EXPECT_TRUE(m_splitter->ShowRow());
    EXPECT_FALSE(m_splitter->ShowRow());
}

// Sizes the user left in a large window (325 and 358 pixels), in a window
// first shown smaller than they need, as a maximised window is before the
// window manager has made it so: they show in proportion and come back
// when it grows, also after the lower row was hidden while it was small.
TEST(SplitterWndHeldSizeTest, AWindowFirstShownSmallGivesTheSizesBackWhenItGrows)
{
    testui::RegisterResourcesOnce();
    // Runs once keeping both rows shown and once hiding the lower row while the window is small,
    // each with a new frame and splitter.
    for (const bool hideWhileSmall : {false, true}) {
        SCOPED_TRACE(hideWhileSmall ? "hidden while small" : "shown throughout");
        CSplitFrame frame;
        frame.resize(240, 200);
        auto* splitter = new CSplitterWndEx;
        auto makeView = [] { return new CView; };
        ASSERT_TRUE(splitter->CreateStatic(&frame, 2, 1));
        ASSERT_TRUE(splitter->CreateView(0, 0, makeView, SIZE {0, 325}, nullptr));
        ASSERT_TRUE(splitter->CreateView(1, 0, makeView, SIZE {0, 358}, nullptr));
        const QWidget* lower = dynamic_cast<CView*>(splitter->GetPane(1, 0));
        frame.show();
        testenv::PumpUntil([&] { return frame.isVisible(); });
        testui::Settle();
        const QList<int> small = splitter->sizes();
        // Checks that the rows keep the 325 to 358 ratio: small[0] scaled by 358 / small[1] must
        // come within 8 pixels of 325.
        EXPECT_NEAR(small[0] * 358.0 / small[1], 325, 8) << small[0] << ", " << small[1];
        // The held size stays the 358 asked for, not the smaller height shown.
        EXPECT_EQ(splitter->GetHeldSize(lower), 358);
        if (hideWhileSmall) {
            ASSERT_TRUE(splitter->HideRow(1));
            EXPECT_EQ(splitter->GetHiddenRowHeight(), 358);
        }

        // Exactly the two asked heights plus one handle, so both sizes fit with nothing left to
        // share out.
        frame.resize(240, 325 + 358 + splitter->handleWidth());
        testui::Settle();
        if (hideWhileSmall) {
            ASSERT_TRUE(splitter->ShowRow());
            testui::Settle();
        }
        EXPECT_EQ(splitter->sizes(), (QList<int> {325, 358}));
        EXPECT_EQ(splitter->GetHeldSize(lower), 358);
    }
}

} // namespace
