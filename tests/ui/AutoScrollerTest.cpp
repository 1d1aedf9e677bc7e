/*
 * Tests CAutoScroller against a fake 200 x 100 target that records each scroll as a pair. The tick
 * count is pinned by SetTickCountForTesting and advanced by hand, so the zone delay can be traced
 * in milliseconds. The later tests drive the real tree and list scroll targets on shown widgets.
 * They check that a pixel step becomes whole lines or rows, and that a target whose view is gone
 * does nothing.
 */
#include "ui/AutoScroller.h"
#include "platform/time/WinTime.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"

#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A view of 200 x 100 pixels that records its scrolls.
class CFakeTarget : public CScrollTarget
{
public:
    explicit CFakeTarget(std::vector<std::pair<int, int>>* scrolls)
        : m_scrolls(scrolls)
    {
    }
    void Scroll(int dx, int dy) override { m_scrolls->emplace_back(dx, dy); }
    void GetClientRect(LPRECT rect) override { *rect = RECT {0, 0, 200, 100}; }

private:
    std::vector<std::pair<int, int>>* m_scrolls;
};

class AutoScrollerTest : public ::testing::Test
{
protected:
    // Pinning the clock makes each Step see only the advances the test makes; TearDown's nullopt
    // gives the real clock back to later tests.
    void SetUp() override { SetTickCountForTesting(10000); }
    void TearDown() override { SetTickCountForTesting(std::nullopt); }

    // Declared before m_scroller so the vector exists when the fake target is built and outlives
    // the scroller.
    std::vector<std::pair<int, int>> m_scrolls;
    CAutoScroller m_scroller {new CFakeTarget(&m_scrolls)};
};

TEST_F(AutoScrollerTest, EdgeZonesAreSixPixelsDeep)
{
    struct Case
    {
        POINT point;
        int dx;
        int dy;
    };
    // A point is in a zone when it lies less than 6 pixels from an edge. y=95 is 5 from the bottom
    // and scrolls 9, while y=94 is 6 away and does not; corners scroll on both axes.
    const Case cases[] = {
        {{100, 50}, 0, 0},
        {{100, 95}, 0, 9}, // 5 pixels above the bottom edge
        {{100, 94}, 0, 0}, // 6 pixels above it
        {{100, 5}, 0, -9},
        {{100, 6}, 0, 0},
        {{195, 50}, 9, 0},
        {{194, 50}, 0, 0},
        {{5, 50}, -9, 0},
        {{6, 50}, 0, 0},
        {{197, 98}, 9, 9},
        {{2, 2}, -9, -9},
        {{2, 98}, -9, 9},
        // Outside the view counts as inside the nearest zone.
        {{100, 150}, 0, 9},
        {{-20, 50}, -9, 0},
    };
    for (const Case& test : cases) {
        // Starting at -1 proves that ComputeScroll writes 0 to both values even when it does not
        // scroll.
        int dx = -1;
        int dy = -1;
        EXPECT_EQ(m_scroller.ComputeScroll(test.point, dx, dy), test.dx != 0 || test.dy != 0)
            << test.point.x << "," << test.point.y;
        EXPECT_EQ(dx, test.dx) << test.point.x << "," << test.point.y;
        EXPECT_EQ(dy, test.dy) << test.point.x << "," << test.point.y;
    }
}

TEST_F(AutoScrollerTest, ScrollingWaitsForTheDelayAndRepeatsAfterEachDelay)
{
    const POINT inZone {100, 95};
    const POINT outside {100, 50};
    struct Step
    {
        ULONGLONG advance;
        POINT point;
        bool scrolls;
    };
    // Entering at +100, the scroller waits until more than 180 ms have passed: 100+80 does not
    // scroll, one more millisecond does. Each repeat needs another 181. Leaving the zone and
    // coming back restarts the wait (10+170 no, +1 yes).
    const Step steps[] = {
        {0, outside, false},
        {100, inZone, false}, // entered 100 ms after the last point outside
        {80, inZone, false}, // 180 ms: not more than the delay yet
        {1, inZone, true}, // 181 ms
        {180, inZone, false},
        {1, inZone, true},
        {50, outside, false},
        {10, inZone, false}, // back in: the delay starts again
        {170, inZone, false},
        {1, inZone, true},
    };
    int scrolled = 0;
    for (const Step& step : steps) {
        AdvanceTickCountForTesting(step.advance);
        EXPECT_EQ(m_scroller.Step(step.point) != FALSE, step.scrolls) << "step " << scrolled;
        // The bool adds 0 or 1, so `scrolled` counts the scrolls expected so far and must match
        // the recorded count.
        scrolled += step.scrolls;
        EXPECT_EQ(static_cast<int>(m_scrolls.size()), scrolled);
    }
    for (const auto& scroll : m_scrolls)
        EXPECT_EQ(scroll, std::make_pair(0, 9));
}

TEST_F(AutoScrollerTest, AfterResetACursorEnteringInAZoneScrollsAtOnce)
{
    m_scroller.Step({100, 50});
    AdvanceTickCountForTesting(10);
    EXPECT_FALSE(m_scroller.Step({100, 95}));
    // After Reset, the first in-zone step scrolls with no wait, and the next step at the same tick
    // waits again.
    m_scroller.Reset();
    EXPECT_TRUE(m_scroller.Step({100, 95}));
    EXPECT_FALSE(m_scroller.Step({100, 95}));
}

TEST(TreeScrollLinesTest, AnyStepMovesAtLeastOneLine)
{
    struct Case
    {
        int dy;
        int height;
        int lines;
    };
    // The cases show that any nonzero step moves at least one line, and that a zero height still
    // gives one. An exact multiple also gains a line: 16 over 16 gives 2, and -32 over 16 gives
    // -3.
    const Case cases[]
        = {{9, 16, 1}, {-9, 16, -1}, {0, 16, 0}, {16, 16, 2}, {-32, 16, -3}, {9, 4, 3}, {9, 0, 1}};
    for (const Case& test : cases)
        EXPECT_EQ(TreeScrollLines(test.dy, test.height), test.lines)
            << test.dy << "/" << test.height;
}

// Rows are 16 pixels high in a 100 pixel tall view, so 100 rows give the bar a range to scroll.
void Fill(QTreeWidget& view, int rows)
{
    for (int i = 0; i < rows; ++i) {
        auto* item = new QTreeWidgetItem(&view, QStringList {QString::number(i)});
        item->setSizeHint(0, QSize(40, 16));
    }
    view.resize(120, 100);
    view.show();
}

TEST(ScrollTargetTest, TreeMovesByLinesOfItsItems)
{
    QTreeWidget tree;
    tree.setUniformRowHeights(true);
    Fill(tree, 100);
    QScrollBar* bar = tree.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 5);
    CTreeScrollTarget target(&tree);
    // In the default per-item mode the bar counts items, so a 9 pixel step moves one item.
    target.Scroll(0, 9);
    EXPECT_EQ(bar->value(), 1);
    target.Scroll(0, 9);
    target.Scroll(0, 9);
    EXPECT_EQ(bar->value(), 3);
    target.Scroll(0, -9);
    EXPECT_EQ(bar->value(), 2);
    // In per-pixel mode the same step moves one whole 16 pixel row, so the bar reads 16.
    tree.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    bar->setValue(0);
    target.Scroll(0, 9);
    EXPECT_EQ(bar->value(), 16);
    RECT client {};
    target.GetClientRect(&client);
    EXPECT_EQ(client.right - client.left, tree.viewport()->width());
    EXPECT_EQ(client.bottom - client.top, tree.viewport()->height());
}

// The tree lays its rows out after a run of expansions; a scroll right
// after one (a drag's auto-expansion) must reach the rows it showed.
TEST(ScrollTargetTest, TreeScrollsIntoRowsThatAnExpansionJustShowed)
{
    CTreeCtrl tree;
    const HTREEITEM folder = tree.InsertItem("folder");
    for (int i = 0; i < 100; ++i)
        tree.InsertItem("item", folder);
    tree.resize(120, 100);
    tree.show();
    RECT row;
    ASSERT_TRUE(tree.GetItemRect(folder, &row, FALSE));
    // Before expansion the bar has no range, so the scroll below only works if the target sees the
    // layout the expansion brought.
    ASSERT_EQ(tree.verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(tree.Expand(folder, TVE_EXPAND));
    CTreeScrollTarget target(&tree);
    target.Scroll(0, 9);
    EXPECT_EQ(tree.verticalScrollBar()->value(), 1);
    EXPECT_EQ(tree.GetFirstVisibleItem(), tree.GetChildItem(folder));
}

TEST(ScrollTargetTest, ListMovesByWholeRows)
{
    CListCtrl list;
    LVCOLUMN column;
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    list.InsertColumn(0, column);
    for (int i = 0; i < 100; ++i)
        list.InsertItem(i, "row");
    list.resize(120, 100);
    list.show();
    RECT row;
    ASSERT_TRUE(list.GetItemRect(0, &row));
    const int height = row.bottom - row.top;
    ASSERT_GT(height, 9);
    CListScrollTarget target(&list);
    // A step shorter than a row still moves one; longer ones the nearest
    // number of rows.
    target.Scroll(0, 9);
    EXPECT_EQ(list.GetScrollPos(1), 1);
    // From row 1, a step of three rows plus 2 pixels rounds to three rows and reaches 4; the -9
    // step then moves back one row.
    target.Scroll(0, 3 * height + 2);
    EXPECT_EQ(list.GetScrollPos(1), 4);
    target.Scroll(0, -9);
    EXPECT_EQ(list.GetScrollPos(1), 3);
}

TEST(ScrollTargetTest, TargetOfAGoneViewDoesNothing)
{
    auto tree = std::make_unique<QTreeWidget>();
    CTreeScrollTarget target(tree.get());
    // The view is destroyed while the target still refers to it. After that, Scroll must not touch
    // it and GetClientRect gives an empty rectangle.
    tree.reset();
    target.Scroll(0, 9);
    RECT client {1, 1, 1, 1};
    target.GetClientRect(&client);
    EXPECT_EQ(client.right, 0);
}

} // namespace
