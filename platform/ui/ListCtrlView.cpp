// How Qt's view follows the list control's rows: appended rows, rows taken
// anew, the selection and the focused item told to it in one step before
// it next paints or takes input, repaints asked once until the next paint,
// and each row painted from its item's state and the owner's custom
// drawing. The rows and their states are ListCtrl's and
// ListCtrlSelection's; the cells are drawn by the delegate.
#include "platform/ui/ListCtrl.h"

#include "platform/ui/ColumnResizes.h"
#include "platform/ui/ListModel.h"
#include "platform/ui/ListRows.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <vector>

void CListCtrl::Sync() const
{
    if (m_syncing || !m_model)
        return;
    m_syncing = true;
    auto* self = const_cast<CListCtrl*>(this);
    bool editEnded = false;
    // The rows were taken anew or added: their layout may show or hide a
    // scroll bar.
    bool rowsLaidOut = false;
    if (m_rowsChanged && m_viewRows == GetItemCount() && !m_editRow && state() != EditingState) {
        // As many rows as the view has (rows deleted and put back): the view
        // keeps its layout and is told of the rows it shows. Laying the rows
        // out again would lay out the scroll bars too, and that repaints
        // them whole with nothing about them changed. The rows are as high
        // as the first, so a new height is told through it and reaches the
        // scroll bars; the rows out of view are asked again when shown.
        m_hoverRow = -1;
        m_rowsChanged = false;
        self->m_model->ForgetKeptIndexes();
        self->m_model->RowsChanged(0, 0);
        const int top = verticalScrollBar()->value();
        const int height = std::max(self->rowHeight(m_model->index(top, 0)), 1);
        self->m_model->RowsChanged(std::max(top, 1), top + viewport()->height() / height + 1);
        // The view's selection and current row are of the rows that were.
        m_selectionDirty = true;
        m_focusDirty = true;
    } else if (m_rowsChanged) {
        // The view takes the rows anew at the same scroll position: telling
        // it of each inserted or deleted row costs more than its whole
        // layout.
        const int sideways = horizontalScrollBar()->value();
        const int downwards = verticalScrollBar()->value();
        editEnded = m_editRow != nullptr;
        rowsLaidOut = true;
        self->m_model->BeginReset();
        m_hoverRow = -1;
        m_viewRows = GetItemCount();
        m_rowsChanged = false;
        self->m_model->EndReset();
        self->executeDelayedItemsLayout();
        horizontalScrollBar()->setValue(sideways);
        verticalScrollBar()->setValue(downwards);
        m_selectionDirty = m_selectionDirty || m_selectedCount > 0;
        m_focusDirty = m_focusDirty || m_focused;
    } else if (m_viewRows < GetItemCount()) {
        self->m_model->BeginInsertRows(m_viewRows, GetItemCount() - 1);
        m_viewRows = GetItemCount();
        self->m_model->EndInsertRows();
        rowsLaidOut = true;
    }
    if (m_selectionDirty) {
        // Runs of selected rows, each one range of the view's selection.
        QItemSelection selection;
        const int last = GetColumnCount() - 1;
        for (int index = 0; index < GetItemCount() && last >= 0; ++index) {
            if (!(m_rows->At(index)->state & LVIS_SELECTED))
                continue;
            int end = index;
            while (end + 1 < GetItemCount() && (m_rows->At(end + 1)->state & LVIS_SELECTED))
                ++end;
            selection.append(
                QItemSelectionRange(m_model->index(index, 0), m_model->index(end, last)));
            index = end;
        }
        {
            // The rows are repainted whole instead of the view working out
            // the region of thousands of ranges.
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        }
        // A repaint of the whole viewport asked since its last paint covers
        // the rows; asking again from inside a paint of the window (where
        // the control's events sync it) would paint them all once more.
        if (!m_repaintAsked)
            viewport()->update();
        m_selectionDirty = false;
    }
    if (m_focusDirty) {
        const QModelIndex current
            = m_focused ? m_model->index(IndexOf(m_focused), 0) : QModelIndex();
        // A focus the owner sets leaves the scrolling to the owner: the view
        // scrolls to its current row only for the user's own moves.
        const bool scrolls = hasAutoScroll();
        self->setAutoScroll(false);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        self->setAutoScroll(scrolls);
        m_focusDirty = false;
    }
    m_syncing = false;
    if (rowsLaidOut && isVisible())
        self->LayOutRowsNow();
    // The new rows closed the label editor: the edit was cancelled.
    if (editEnded)
        self->CancelLabelEdit();
}

void CListCtrl::LayOutRowsNow()
{
    // Laid out before the next paint, not inside it or after it: a scroll
    // bar the new rows bring narrows the viewport (one that rows deleted
    // take away widens it), and a paint before that paints every row at the
    // old width and then again. Qt shows a scroll bar its new range needs
    // only from a queued call; the scroll area lays its scroll bars out at
    // once on request.
    executeDelayedItemsLayout();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    // What that layout posted for the scroll bars, run now so that it lands
    // in the paint that is due: the shown bar's layout asks the scroll area
    // for another, each changed range queues one more, and the bar and its
    // container post their own repaint. Those layouts change nothing but
    // the stacking of the two bars, which repaints both, so a list shown
    // with its rows painted its scroll bars twice. The list's only queued
    // calls are its own Sync and the scroll area's showing of its bars.
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    RepaintShownScrollBarsNow(*this);
}

void CListCtrl::ScheduleSync() const
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QMetaObject::invokeMethod(
        const_cast<CListCtrl*>(this),
        [this] {
            m_syncScheduled = false;
            Sync();
        },
        Qt::QueuedConnection);
}

void CListCtrl::LayOutNow() const
{
    Sync();
    const_cast<CListCtrl*>(this)->executeDelayedItemsLayout();
}

void CListCtrl::RepaintRow(int index) const
{
    // One request until the next paint: thousands of changed rows ask once.
    if (index < m_viewRows && !m_rowsChanged && !m_repaintAsked && isVisible()) {
        m_repaintAsked = true;
        viewport()->update();
    }
}

void CListCtrl::GetCellColors(int index, int subItem, COLORREF& text, COLORREF& back)
{
    text = CLR_DEFAULT;
    back = CLR_DEFAULT;
    NMLVCUSTOMDRAW draw;
    draw.dwDrawStage = CDDS_PREPAINT;
    if (!(OnCustomDraw(draw) & CDRF_NOTIFYITEMDRAW))
        return;
    draw.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.dwItemSpec = static_cast<DWORD_PTR>(index);
    draw.lItemlParam = static_cast<LPARAM>(GetItemData(index));
    const LRESULT answer = OnCustomDraw(draw);
    if (answer & CDRF_NOTIFYSUBITEMDRAW) {
        draw.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.iSubItem = subItem;
        OnCustomDraw(draw);
    }
    text = draw.clrText;
    back = draw.clrTextBk;
}

void CListCtrl::drawRow(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view's own painting of a row, each cell's selection taken from
    // the row's state (the same as the view's once it has synced).
    const Row* row = RowAt(index.row());
    const bool selected = row && (row->state & LVIS_SELECTED);
    const QHeaderView* columns = header();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    const bool isCurrentRow = current.isValid() && current.row() == index.row();
    // An editor with the focus keeps its row painted active.
    bool editorHasFocus = false;
    if (isCurrentRow && state() == QAbstractItemView::EditingState) {
        const QWidget* focus = QApplication::focusWidget();
        for (int column = 0; column < columns->count() && !editorHasFocus; ++column) {
            const QWidget* editor = indexWidget(m_model->index(index.row(), column));
            editorHasFocus = editor && focus && (editor == focus || editor->isAncestorOf(focus));
        }
    }
    // Whole rows show the focus with one frame around the row.
    const bool rowHasFocus = allColumnsShowFocus() && focused && isCurrentRow;

    QStyleOptionViewItem cell = option;
    cell.showDecorationSelected
        = (selectionBehavior() & QAbstractItemView::SelectRows) || option.showDecorationSelected;
    const int y = option.rect.y();
    const int height = option.rect.height();
    const QRect shown = viewport()->rect();

    // The shown columns in display order, for each cell's place in the row.
    std::vector<int> order;
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int column = columns->logicalIndex(visual);
        if (!columns->isSectionHidden(column))
            order.push_back(column);
    }
    for (std::size_t place = 0; place < order.size(); ++place) {
        const int column = order[place];
        const int x = columnViewportPosition(column);
        const int width = columns->sectionSize(column);
        if (x + width <= shown.left() || x > shown.right())
            continue;
        const int previous = place > 0 ? order[place - 1] : -1;
        const int next = place + 1 < order.size() ? order[place + 1] : -1;
        if (columns->count() == 1 || (next == 0 && previous == -1) || (column == 0 && next == -1))
            cell.viewItemPosition = QStyleOptionViewItem::OnlyOne;
        else if (column == 0 || previous == -1)
            cell.viewItemPosition = QStyleOptionViewItem::Beginning;
        else if (next == 0 || next == -1)
            cell.viewItemPosition = QStyleOptionViewItem::End;
        else
            cell.viewItemPosition = QStyleOptionViewItem::Middle;

        const QModelIndex at = m_model->index(index.row(), column);
        cell.state = option.state;
        if (editorHasFocus)
            cell.state |= QStyle::State_Active;
        if (selected)
            cell.state |= QStyle::State_Selected;
        if (focused && at == current && !allColumnsShowFocus())
            cell.state |= QStyle::State_HasFocus;
        // The control selects whole rows: the whole row under the mouse.
        cell.state.setFlag(QStyle::State_MouseOver, index.row() == m_hoverRow);
        if (option.state & QStyle::State_Enabled) {
            QPalette::ColorGroup group = QPalette::Inactive;
            if (!(m_model->flags(at) & Qt::ItemIsEnabled)) {
                cell.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            } else if (cell.state & QStyle::State_Active) {
                group = QPalette::Active;
            }
            cell.palette.setCurrentColorGroup(group);
        }
        if (alternatingRowColors())
            cell.features.setFlag(QStyleOptionViewItem::Alternate, index.row() & 1);
        // The row's own background (the alternate colour) under the cell;
        // the delegate paints the selection.
        cell.rect = QRect(x, y, width, height);
        const QStyle::State cellState = cell.state;
        cell.state &= ~QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, painter, this);
        cell.state = cellState;
        itemDelegateForIndex(at)->paint(painter, cell, at);
    }

    if (rowHasFocus) {
        QStyleOptionFocusRect frame;
        frame.QStyleOption::operator=(option);
        frame.state |= QStyle::State_KeyboardFocusChange;
        const QPalette::ColorGroup group
            = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        frame.backgroundColor
            = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        const int x = option.showDecorationSelected ? 0 : columns->sectionPosition(0);
        const QRect area(x - columns->offset(), y, columns->length() - x, height);
        frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(), area);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter);
    }
}
