// Where the list control's rows lie: hit tests, the rectangles and
// positions of items, scrolling by pixels sideways and by rows downwards,
// the client area and its coordinates, and the drawing the owner lays over
// the items in client coordinates. The view is brought up to the rows
// (ListCtrlView's Sync) before any place is read.
#include "platform/ui/ListCtrl.h"

#include "platform/ui/ListModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// -1, 0 or 1; used to step scrolls and shorten lines by one pixel towards their start.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// Empty for a missing row, a list without columns or a row the view has not laid out. Otherwise
// the row spans the whole header from the left edge of the scrolled content: with a horizontal
// offset of 30 and a header 300 long, it runs from x = -30 to 270 in viewport coordinates.
QRect CListCtrl::RowRect(int index) const
{
    if (!RowAt(index) || GetColumnCount() == 0)
        return QRect();
    LayOutNow();
    QRect row = visualRect(m_model->index(index, 0));
    if (row.isEmpty())
        return QRect();
    row.setLeft(-horizontalOffset());
    row.setWidth(header()->length());
    return row;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOK)
{
    if (!RowAt(index))
        return FALSE;
    const QRect row = RowRect(index);
    const QRect area = viewport()->rect();
    // Scrolls only when the row is not already shown enough; any existing row answers TRUE.
    const bool visible = partialOK ? area.intersects(row) : area.contains(row);
    if (!visible)
        scrollTo(m_model->index(index, 0), QAbstractItemView::EnsureVisible);
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    LayOutNow();
    // The item at the viewport's top left corner; an empty list finds none and answers 0.
    const QModelIndex top = indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

int CListCtrl::HitTest(POINT point, UINT* flags) const
{
    LayOutNow();
    const QPoint at = ClientToViewport(point);
    // A point outside the viewport, such as on the header, hits nothing even where indexAt would
    // find a row.
    const QModelIndex index = viewport()->rect().contains(at) ? indexAt(at) : QModelIndex();
    if (flags) {
        *flags = LVHT_NOWHERE;
        if (index.isValid()) {
            const QRect cell = visualRect(index.sibling(index.row(), 0));
            // The icon counts only in column 0, within the icon's width plus 4 pixels of the
            // cell's left edge, and only for a row with an image: with a 16-pixel icon and the
            // cell at x = 0, x < 20 is on the icon.
            const bool onIcon = header()->logicalIndexAt(at.x()) == 0
                && at.x() < cell.left() + iconSize().width() + 4 && RowAt(index.row())->image >= 0;
            *flags = onIcon ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
        }
    }
    return index.isValid() ? index.row() : -1;
}

BOOL CListCtrl::GetItemPosition(int index, POINT* point) const
{
    const QRect row = RowRect(index);
    if (row.isEmpty() || !point)
        return FALSE;
    *point = ViewportToClient(row.topLeft());
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect) const
{
    const QRect row = RowRect(index);
    if (row.isEmpty() || !rect)
        return FALSE;
    const POINT topLeft = ViewportToClient(row.topLeft());
    *rect = RECT {topLeft.x, topLeft.y, topLeft.x + row.width(), topLeft.y + row.height()};
    return TRUE;
}

int CListCtrl::GetScrollPos(int bar) const
{
    LayOutNow();
    // SB_HORZ 0, SB_VERT 1; the vertical bar counts whole items.
    return bar == 0 ? horizontalScrollBar()->value() : verticalScrollBar()->value();
}

BOOL CListCtrl::Scroll(SIZE size)
{
    LayOutNow();
    if (size.cx)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + size.cx);
    if (size.cy) {
        const int height = std::max(sizeHintForRow(0), 1);
        // Rounds to the nearest number of rows of the first row's height, and moves at least one
        // row. With rows 18 pixels high, cy = 25 gives (25 + 9) / 18 = 1 row, cy = 28 gives 2, and
        // cy = 5 still gives 1.
        const int rows = std::max((std::abs(size.cy) + height / 2) / height, 1);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + Sign(size.cy) * rows);
    }
    return TRUE;
}

void CListCtrl::GetClientRect(LPRECT rect) const
{
    if (!rect)
        return;
    // A list resized while hidden lays out its viewport only when it is
    // shown: until then the area follows from the list's own size.
    const QSize area
        = testAttribute(Qt::WA_PendingResizeEvent) ? maximumViewportSize() : viewport()->size();
    *rect = RECT {0, 0, std::max(area.width(), 0), std::max(area.height(), 0)};
}

int CListCtrl::HeaderHitTest(POINT point) const
{
    const QPoint inHeader = header()->mapFrom(this, QPoint(point.x, point.y));
    if (!header()->rect().contains(inHeader))
        return -1;
    // Past the last section logicalIndexAt gives -1 as well.
    return header()->logicalIndexAt(inHeader.x());
}

void CListCtrl::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    const QPoint global = mapToGlobal(QPoint(point->x, point->y));
    *point = POINT {global.x(), global.y()};
}

void CListCtrl::ScreenToClient(POINT* point) const
{
    if (!point)
        return;
    const QPoint local = mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT {local.x(), local.y()};
}

QPoint CListCtrl::ClientToViewport(POINT point) const
{
    // The viewport lies below the header and inside the frame, so the same point has different
    // coordinates there.
    return viewport()->mapFrom(this, QPoint(point.x, point.y));
}

POINT CListCtrl::ViewportToClient(const QPoint& point) const
{
    const QPoint client = viewport()->mapTo(this, point);
    return POINT {client.x(), client.y()};
}

void CListCtrl::SetOverlay(COverlay overlay)
{
    // The whole overlay is replaced, and the viewport repaints it on its next paint.
    m_overlay = std::move(overlay);
    viewport()->update();
}

// The erase flag is not used; the client rectangle is moved into viewport coordinates and
// repainted on the next paint.
void CListCtrl::InvalidateRect(const RECT* rect, BOOL)
{
    if (!rect) {
        viewport()->update();
        return;
    }
    const QPoint topLeft = ClientToViewport(POINT {rect->left, rect->top});
    viewport()->update(QRect(topLeft, QSize(rect->right - rect->left, rect->bottom - rect->top)));
}

void CListCtrl::UpdateWindow()
{
    // A hidden list paints nothing, so the repaint happens only while it is shown.
    if (isVisible())
        viewport()->repaint();
}

void CListCtrl::paintEvent(QPaintEvent* event)
{
    m_repaintAsked = false;
    // The overlay is painted after the rows so that it lies over them.
    QTreeView::paintEvent(event);
    if (m_overlay.polygons.empty() && m_overlay.lines.empty())
        return;
    QPainter painter(viewport());
    // A pen of width 0 is a cosmetic pen: one pixel wide at any scale.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    // The viewport position of the client origin: with a header 24 pixels high and no frame this
    // is (0, -24), which moves each client point into the viewport.
    const QPoint offset = ClientToViewport(POINT {0, 0});
    for (const auto& polygon : m_overlay.polygons) {
        QPolygon points;
        for (const POINT& point : polygon)
            points << QPoint(point.x, point.y) + offset;
        painter.drawPolygon(points);
    }
    for (const auto& [from, to] : m_overlay.lines) {
        // The system's lines leave out their end point.
        const QPoint start = QPoint(from.x, from.y) + offset;
        const QPoint end = QPoint(to.x, to.y) + offset;
        // Drawing to one pixel short of the end point: a line from (0, 0) to (5, 0) covers x = 0
        // to 4, and a line whose ends are equal draws nothing.
        const QPoint step(Sign(end.x() - start.x()), Sign(end.y() - start.y()));
        if (start != end)
            painter.drawLine(start, end - step);
    }
}
