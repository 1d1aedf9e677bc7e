// What the user does to the list control: keys, the mouse, the context
// menu, tips, dragging an item and editing its label, each handed first to
// the control's handlers as the system's list notifies its owner (the
// handlers here do nothing). The selection the user changes is
// ListCtrlSelection's; the label's editor hands its text back through the
// delegate.
#include "platform/ui/ListCtrl.h"

#include "platform/ui/ListModel.h"
#include "platform/ui/VirtualKeys.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

BOOL CListCtrl::EditLabel(int index)
{
    if (!RowAt(index) || !(m_style & LVS_EDITLABELS))
        return FALSE;
    Sync();
    setFocus(Qt::OtherFocusReason);
    return edit(m_model->index(index, 0), QAbstractItemView::AllEditTriggers, nullptr) ? TRUE
                                                                                       : FALSE;
}

bool CListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!(m_style & LVS_EDITLABELS) || !index.isValid() || m_editRow)
        return false;
    // Only the label is edited. A click on the selected item's label starts
    // the edit a moment later (when no double click follows), through the
    // view's own edit of its current item.
    if (trigger == QAbstractItemView::SelectedClicked)
        return index.column() == 0 && QTreeView::edit(index, trigger, event);
    const QModelIndex label = index.sibling(index.row(), 0);
    Row* row = RowAt(label.row());
    if (!row || state() == QAbstractItemView::EditingState)
        return false;
    // The handler is asked only for an edit the view would start.
    if (trigger != QAbstractItemView::AllEditTriggers && !(editTriggers() & trigger))
        return false;
    if (OnBeginLabelEdit(label.row()))
        return false;
    m_editRow = row;
    m_editEnded = false;
    if (!QTreeView::edit(label, trigger, event)) {
        m_editRow = nullptr;
        return false;
    }
    return true;
}

void CListCtrl::EndLabelEdit(LPCSTR text)
{
    Row* row = m_editRow;
    if (!row)
        return;
    m_editEnded = true;
    const int index = IndexOf(row);
    if (OnEndLabelEdit(index, text) && RowAt(index) == row)
        SetItemText(index, 0, text);
}

void CListCtrl::CancelLabelEdit()
{
    Row* row = m_editRow;
    m_editRow = nullptr;
    if (row && !m_editEnded) {
        m_editEnded = true;
        OnEndLabelEdit(IndexOf(row), nullptr);
    }
}

void CListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    CancelLabelEdit();
    QTreeView::closeEditor(editor, hint);
}

void CListCtrl::OnItemChanged(const NMLISTVIEW&) { }
void CListCtrl::OnColumnClick(int) { }
void CListCtrl::OnBeginDrag(int) { }
BOOL CListCtrl::OnBeginLabelEdit(int)
{
    return FALSE;
}
BOOL CListCtrl::OnEndLabelEdit(int, LPCSTR)
{
    return FALSE;
}
LRESULT CListCtrl::OnCustomDraw(NMLVCUSTOMDRAW&)
{
    return CDRF_DODEFAULT;
}
void CListCtrl::OnGetDispInfo(NMLVDISPINFO&) { }
void CListCtrl::OnNotifyDblClk(int) { }
void CListCtrl::OnLButtonDblClk(POINT) { }
void CListCtrl::OnContextMenu(POINT) { }

void CListCtrl::OnKeyDown(UINT key, UINT, UINT)
{
    // The control has no use for Tab (in a dialog it moves the focus).
    if (!m_keyEvent || key == VK_TAB)
        return;
    QTreeView::keyPressEvent(m_keyEvent);
}

bool CListCtrl::event(QEvent* event)
{
    Sync();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsContextMenuKey(*key)) {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
            contextMenuEvent(&menu);
            return true;
        }
        // Tab reaches the control as a key, as on Windows, not as a move of
        // the focus.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

bool CListCtrl::viewportEvent(QEvent* event)
{
    Sync();
    switch (event->type()) {
    case QEvent::ToolTip:
        ShowTip(static_cast<QHelpEvent*>(event));
        return true;
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const QModelIndex under = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        m_hoverRow = under.isValid() ? under.row() : -1;
        break;
    }
    case QEvent::HoverLeave:
        m_hoverRow = -1;
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void CListCtrl::ShowTip(QHelpEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!(m_extendedStyle & LVS_EX_INFOTIP) || !index.isValid()) {
        QToolTip::hideText();
        return;
    }
    // The whole text of a cell its column cuts short.
    const QRect cell = visualRect(index);
    const QString text = index.data(Qt::DisplayRole).toString();
    int room
        = cell.width() - 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) - 2;
    if (index.column() == 0 && !index.data(Qt::DecorationRole).value<QIcon>().isNull())
        room -= iconSize().width() + 4;
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= room) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPos(), text, viewport(), cell);
}

void CListCtrl::keyPressEvent(QKeyEvent* event)
{
    QKeyEvent* outer = m_keyEvent;
    m_keyEvent = event;
    const int key = event->key() == Qt::Key_Backtab ? Qt::Key_Tab : event->key();
    OnKeyDown(QtKeyToVirtualKey(key), static_cast<UINT>(event->count()),
        event->isAutoRepeat() ? 0x4000 : 0);
    m_keyEvent = outer;
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    OnLButtonDblClk(ViewportToClient(at));
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(at);
        OnNotifyDblClk(index.isValid() ? index.row() : -1);
    }
}

void CListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        OnContextMenu(POINT {-1, -1});
        return;
    }
    OnContextMenu(POINT {event->globalPos().x(), event->globalPos().y()});
}

void CListCtrl::startDrag(Qt::DropActions)
{
    // The nodes are dragged by the list's owner, not as Qt items.
    OnBeginDrag(currentIndex().isValid() ? currentIndex().row() : -1);
}
