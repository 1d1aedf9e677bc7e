/*
 * Decides from the cursor's distance to the target's client edges whether to scroll, and paces
 * scrolls by the tick count: Step asks ComputeScroll for a direction and scrolls only when more
 * than kDelay has passed since the last scroll or the last point outside the zones. List targets
 * pass the pixel step to the list control; tree targets turn it into whole rows added to the
 * scroll bar.
 */
#include "ui/AutoScroller.h"

#include "platform/time/WinTime.h"
#include "platform/ui/ListCtrl.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTreeView>

namespace {

int Sign(int value)
{
    // -1, 0 or 1.
    return (value > 0) - (value < 0);
}

// The height of the view's rows; the font's when it has none yet.
int RowHeight(const QAbstractItemView& view)
{
    const int height = view.sizeHintForRow(0);
    return height > 0 ? height : view.fontMetrics().height();
}

void AddToScrollBar(QScrollBar* bar, int amount)
{
    if (bar && amount)
        bar->setValue(bar->value() + amount);
}

} // namespace

int TreeScrollLines(int dy, int itemHeight)
{
    if (itemHeight <= 0)
        return Sign(dy);
    // With rows 20 high, dy 9 gives 9 / 20 = 0 plus 1, one line; dy -9 gives -1.
    return dy / itemHeight + Sign(dy);
}

CItemViewScrollTarget::CItemViewScrollTarget(QAbstractItemView* view)
    : m_view(view)
{
}

void CItemViewScrollTarget::GetClientRect(LPRECT rect)
{
    *rect = RECT {0, 0, 0, 0};
    if (m_view) {
        const QRect area = m_view->viewport()->rect();
        *rect = RECT {
            area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    }
}

void CItemViewScrollTarget::ScrollSideways(int dx)
{
    // By pixels, or by one column where the view scrolls by columns.
    const bool perPixel = m_view->horizontalScrollMode() == QAbstractItemView::ScrollPerPixel;
    AddToScrollBar(m_view->horizontalScrollBar(), perPixel ? dx : Sign(dx));
}

CListScrollTarget::CListScrollTarget(CListCtrl* list)
    : CItemViewScrollTarget(list)
{
}

void CListScrollTarget::Scroll(int dx, int dy)
{
    // The view is the list the target was made with.
    if (m_view)
        static_cast<CListCtrl*>(m_view.data())->Scroll(SIZE {dx, dy});
}

CTreeScrollTarget::CTreeScrollTarget(QTreeView* view)
    : CItemViewScrollTarget(view)
{
}

void CTreeScrollTarget::Scroll(int dx, int dy)
{
    if (!m_view)
        return;
    const int height = RowHeight(*m_view);
    const int lines = TreeScrollLines(dy, height);
    ScrollSideways(dx);
    const bool perPixel = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
    // Per-pixel views move by lines × row height, for example 1 × 20 = 20 pixels; otherwise the
    // bar counts rows.
    AddToScrollBar(m_view->verticalScrollBar(), perPixel ? lines * height : lines);
}

CAutoScroller::CAutoScroller(CScrollTarget* target)
    : m_target(target)
{
}

BOOL CAutoScroller::ComputeScroll(POINT point, int& dx, int& dy)
{
    RECT client {};
    m_target->GetClientRect(&client);
    // The bottom and right edges are checked first; with client bottom 100, y 96 leaves 4 < 6, so
    // dy is 9.
    dy = client.bottom - point.y < kZone ? kStep : (point.y - client.top < kZone ? -kStep : 0);
    dx = client.right - point.x < kZone ? kStep : (point.x - client.left < kZone ? -kStep : 0);
    return dx != 0 || dy != 0;
}

BOOL CAutoScroller::Step(POINT point)
{
    int dx = 0;
    int dy = 0;
    const BOOL due = ComputeScroll(point, dx, dy);
    const std::uint64_t now = GetTickCount64();
    if (!due) {
        m_lastStep = now;
        return FALSE;
    }
    if (now - m_lastStep > kDelay) {
        m_target->Scroll(dx, dy);
        m_lastStep = now;
        return TRUE;
    }
    return FALSE;
}
