// Where the tree control's items lie: hit tests that tell the button, icon
// and label apart, the rectangles of an item and its parts, the column's
// width kept to the widest shown item without shaping every label, and the
// insert mark between items. The items' records are TreeCtrl's; the
// delegate draws each row at the places given here.
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/TextAdvances.h"
#include "platform/ui/TreeItemDelegate.h"
#include "platform/ui/TreeModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <utility>
#include <vector>

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    UINT where = 0;
    const QRect client = viewport()->rect();
    if (point.x < client.left())
        where |= TVHT_TOLEFT;
    else if (point.x > client.right())
        where |= TVHT_TORIGHT;
    if (point.y < client.top())
        where |= TVHT_ABOVE;
    else if (point.y > client.bottom())
        where |= TVHT_BELOW;
    CTreeItemData* item = nullptr;
    if (!where) {
        // The row at the point, whatever the point's place across it.
        const QModelIndex index = indexAt(QPoint(0, point.y));
        item = index.isValid() ? CTreeModel::ItemOf(index) : nullptr;
        if (!item) {
            where = TVHT_NOWHERE;
        } else {
            const ItemParts parts = PartsOf(index);
            if (point.x < parts.cell.left()) {
                const bool onButton = point.x >= parts.cell.left() - indentation()
                    && (m_style & TVS_HASBUTTONS) && HasChildren(item)
                    && (item->parent != &m_model->Root() || rootIsDecorated());
                where = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
            } else if (point.x < parts.label.left()) {
                where = TVHT_ONITEMICON;
            } else if (point.x <= parts.label.right()) {
                where = TVHT_ONITEMLABEL;
            } else {
                where = TVHT_ONITEMRIGHT;
            }
        }
    }
    if (flags)
        *flags = where;
    return HandleOf(item);
}

int CTreeCtrl::TextWidthOf(const CTreeItemData* item) const
{
    if (item->textWidth < 0)
        item->textWidth = fontMetrics().horizontalAdvance(item->text);
    return item->textWidth;
}

void CTreeCtrl::ScheduleWidth()
{
    if (m_widthPending)
        return;
    m_widthPending = true;
    // Posted, not timed: timers run after the paint already due, which
    // would paint the labels once at the old width and then again.
    QMetaObject::invokeMethod(
        this, [this] { UpdateWidth(); }, Qt::QueuedConnection);
}

int CTreeCtrl::ColumnWidthOf(const CTreeItemData* item)
{
    if (item->textWidth >= 0)
        return item->textWidth;
    if (item->columnWidth < 0) {
        if (!m_advances && !m_estimatesFail)
            m_advances = CTextAdvances::Of(*this);
        item->columnWidth = m_advances ? m_advances->Estimate(item->text) : -1;
        if (item->columnWidth < 0)
            item->columnWidth = TextWidthOf(item);
    }
    return item->columnWidth;
}

CTreeCtrl::Widest CTreeCtrl::WidestShown()
{
    const int image = m_images ? kImageSize + kImageGap : 0;
    Widest widest;
    std::vector<std::pair<const CTreeItemData*, int>> pending;
    for (const auto& child : m_model->Root().children)
        pending.emplace_back(child.get(), rootIsDecorated() ? indentation() : 0);
    while (!pending.empty()) {
        const auto [item, indent] = pending.back();
        pending.pop_back();
        const int text = ColumnWidthOf(item);
        const int width = indent + image + text + 2 * kLabelPadding;
        if (width > widest.width)
            widest = Widest {width, item, text};
        if (item->state & TVIS_EXPANDED) {
            for (const auto& child : item->children)
                pending.emplace_back(child.get(), indent + indentation());
        }
    }
    return widest;
}

void CTreeCtrl::UpdateWidth()
{
    m_widthPending = false;
    // Shaping a thousand folder names is what showing a large tree would
    // cost: the widths come from the characters' advances, and the widest
    // item's text is measured to confirm them for this font.
    Widest widest = WidestShown();
    if (widest.item && TextWidthOf(widest.item) != widest.text) {
        // Measured whole from now on.
        m_estimatesFail = true;
        m_advances.reset();
        ForgetColumnWidths(false);
        widest = WidestShown();
    }
    const int width = std::max(widest.width, viewport()->width());
    if (header()->sectionSize(0) != width)
        header()->resizeSection(0, width);
}

void CTreeCtrl::ForgetColumnWidths(bool measured)
{
    std::vector<CTreeItemData*> pending {&m_model->Root()};
    while (!pending.empty()) {
        CTreeItemData* item = pending.back();
        pending.pop_back();
        item->columnWidth = -1;
        if (measured)
            item->textWidth = -1;
        for (const auto& child : item->children)
            pending.push_back(child.get());
    }
}

void CTreeCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        ForgetColumnWidths(true);
        m_advances.reset();
        m_estimatesFail = false;
        ScheduleWidth();
    }
    QTreeView::changeEvent(event);
}

bool CTreeCtrl::viewportEvent(QEvent* event)
{
    // At once: a scroll bar shown or hidden resizes the viewport inside the
    // pass of the event loop that paints it, and a column fitted only after
    // that paint would paint the labels again and flip the other scroll bar.
    if (event->type() == QEvent::Resize)
        UpdateWidth();
    return QTreeView::viewportEvent(event);
}

CTreeCtrl::ItemParts CTreeCtrl::PartsOf(const QModelIndex& index) const
{
    return PartsOf(index, visualRect(index));
}

CTreeCtrl::ItemParts CTreeCtrl::PartsOf(const QModelIndex& index, const QRect& cell) const
{
    const CTreeItemData* item = CTreeModel::ItemOf(index);
    ItemParts parts;
    parts.cell = cell;
    parts.row = QRect(0, cell.top(), viewport()->width(), cell.height());
    int labelLeft = cell.left();
    if (m_images) {
        parts.icon = QRect(
            cell.left(), cell.top() + (cell.height() - kImageSize) / 2, kImageSize, kImageSize);
        labelLeft = parts.icon.right() + 1 + kImageGap;
    }
    parts.label
        = QRect(labelLeft, cell.top(), TextWidthOf(item) + 2 * kLabelPadding, cell.height());
    return parts;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM handle, LPRECT rect, BOOL textOnly) const
{
    const CTreeItemData* item = Find(handle);
    if (!item || !rect || !IsShown(item))
        return FALSE;
    const QModelIndex index = IndexOf(item);
    const ItemParts parts = PartsOf(index);
    if (parts.cell.height() <= 0)
        return FALSE;
    const QRect area = textOnly ? parts.label : parts.row;
    *rect = RECT {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    return TRUE;
}

int CTreeCtrl::GetItemHeight() const
{
    const int image = m_images ? kImageSize : 0;
    return std::max(image, fontMetrics().height()) + 2;
}

void CTreeCtrl::GetClientRect(LPRECT rect) const
{
    if (rect)
        *rect = RECT {0, 0, viewport()->width(), viewport()->height()};
}

void CTreeCtrl::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    const QPoint global = viewport()->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT {global.x(), global.y()};
}

void CTreeCtrl::ScreenToClient(POINT* point) const
{
    if (!point)
        return;
    const QPoint local = viewport()->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT {local.x(), local.y()};
}

BOOL CTreeCtrl::SetInsertMark(HTREEITEM handle, BOOL after)
{
    CTreeItemData* item = Find(handle);
    if (handle && !item)
        return FALSE;
    if (item == m_insertMark && (!item || m_insertMarkAfter == (after != FALSE)))
        return TRUE;
    RepaintInsertMark();
    m_insertMark = item;
    m_insertMarkAfter = after != FALSE;
    RepaintInsertMark();
    return TRUE;
}

BOOL CTreeCtrl::GetInsertMarkRect(LPRECT rect) const
{
    if (!m_insertMark || !rect || !IsShown(m_insertMark))
        return FALSE;
    const ItemParts parts = PartsOf(IndexOf(m_insertMark));
    if (parts.cell.height() <= 0)
        return FALSE;
    // A line across the row from where the item's image begins, with a
    // small bar at each end, as the list's insert mark looks.
    const int x = parts.cell.left();
    const int width = viewport()->width() - x;
    const int y = (m_insertMarkAfter ? parts.row.bottom() + 1 : parts.row.top()) - 1;
    *rect = RECT {x, y - 3, x + width, y + 4};
    return TRUE;
}

void CTreeCtrl::RepaintInsertMark()
{
    RECT area;
    if (GetInsertMarkRect(&area))
        viewport()->update(
            QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

void CTreeCtrl::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    RECT area;
    if (!GetInsertMarkRect(&area))
        return;
    const int x = area.left;
    const int y = area.top + 3;
    const int xr = area.right - 2;
    QPainter painter(viewport());
    const QColor colour = palette().color(QPalette::WindowText);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(
        QPolygon({QPoint(x, y - 2), QPoint(x, y + 3), QPoint(x + 2, y + 1), QPoint(x + 2, y)}));
    painter.drawPolygon(
        QPolygon({QPoint(xr, y - 2), QPoint(xr, y + 3), QPoint(xr - 2, y + 1), QPoint(xr - 2, y)}));
    painter.drawLine(x, y, xr, y);
    painter.drawLine(x, y + 1, xr, y + 1);
}
