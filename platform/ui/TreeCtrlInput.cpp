// What the user does to the tree control: keys, the mouse, the context
// menu, dragging an item and editing its label, each handed first to the
// control's handlers as the system's tree notifies its owner (the handlers
// here do nothing). Moving the selection and expanding are
// TreeCtrlNavigation's; the label's editor is the delegate's.
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/VirtualKeys.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

BOOL CTreeCtrl::EditLabel(HTREEITEM handle)
{
    if (!(m_style & TVS_EDITLABELS) || !Find(handle) || !EnsureVisible(handle))
        return FALSE;
    const QModelIndex index = IndexFromItem(handle);
    if (!index.isValid())
        return FALSE;
    QTreeView::edit(index);
    return m_editItem && HandleOf(m_editItem) == handle;
}

HTREEITEM CTreeCtrl::GetEditItem() const
{
    return HandleOf(m_editItem);
}

void CTreeCtrl::EndLabelEdit(CTreeItemData* item, const CString* text)
{
    if (item != m_editItem || !item)
        return;
    m_editCommitted = true;
    const HTREEITEM handle = HandleOf(item);
    NMTVDISPINFO info;
    info.item = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    if (text) {
        info.item.mask |= TVIF_TEXT;
        info.item.text = *text;
    }
    const BOOL take = OnEndLabelEdit(info);
    if (take && text && Find(handle))
        SetItemText(handle, *text);
}

void CTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // An edit that ends without its text (Escape) is a cancelled one.
    if (m_editItem && !m_editCommitted)
        EndLabelEdit(m_editItem, nullptr);
    m_editItem = nullptr;
    QTreeView::closeEditor(editor, hint);
}

void CTreeCtrl::OnSelChanged(const NMTREEVIEW&) { }
BOOL CTreeCtrl::OnItemExpanding(const NMTREEVIEW&)
{
    return FALSE;
}
void CTreeCtrl::OnItemExpanded(const NMTREEVIEW&) { }
void CTreeCtrl::OnBeginDrag(const NMTREEVIEW&) { }
BOOL CTreeCtrl::OnBeginLabelEdit(const NMTVDISPINFO&)
{
    return FALSE;
}
BOOL CTreeCtrl::OnEndLabelEdit(const NMTVDISPINFO&)
{
    return FALSE;
}
BOOL CTreeCtrl::OnRClick()
{
    return FALSE;
}
BOOL CTreeCtrl::OnKeyDown(UINT)
{
    return FALSE;
}
BOOL CTreeCtrl::OnChar(UINT)
{
    return FALSE;
}
void CTreeCtrl::OnRButtonDown(POINT) { }
void CTreeCtrl::OnContextMenu(POINT) { }

bool CTreeCtrl::event(QEvent* event)
{
    // Tab belongs to the control's key handler, as the system's tree
    // receives it, not to Qt's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
        if (IsContextMenuKey(*key)) {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
            contextMenuEvent(&menu);
            return true;
        }
    }
    return QTreeView::event(event);
}

void CTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYKEYBOARD);
    const UINT key = event->key() == Qt::Key_Backtab ? VK_TAB : QtKeyToVirtualKey(event->key());
    if (key && OnKeyDown(key)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && OnChar(text.at(0).unicode())) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CTreeCtrl::focusInEvent(QFocusEvent* event)
{
    // The system's tree never holds the focus without a selection: it
    // selects its first visible item, and the owner hears of it as of any
    // other selection. Qt's own pick of a current row would go untold.
    if (!m_caret) {
        if (CTreeItemData* first = Find(GetFirstVisibleItem()))
            ChangeSelection(first, TVC_UNKNOWN);
    }
    QTreeView::focusInEvent(event);
}

void CTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    m_pressPoint = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // The system's tree selects nothing by itself on the right button.
        OnRButtonDown(POINT {m_pressPoint.x(), m_pressPoint.y()});
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    if (event->button() == Qt::RightButton) {
        OnRClick();
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void CTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu is NM_RCLICK's; only the keyboard's comes here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        OnContextMenu(POINT {-1, -1});
    event->accept();
}

void CTreeCtrl::startDrag(Qt::DropActions)
{
    // The item is dragged by the control's owner, not as Qt's item data.
    CTreeItemData* item = Find(ItemFromIndex(indexAt(QPoint(0, m_pressPoint.y()))));
    if (!item)
        return;
    NMTREEVIEW change;
    change.action = TVC_BYMOUSE;
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    change.ptDrag = POINT {m_pressPoint.x(), m_pressPoint.y()};
    OnBeginDrag(change);
}

void CTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    QTreeView::mouseMoveEvent(event);
}

void CTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    QTreeView::mouseDoubleClickEvent(event);
}
