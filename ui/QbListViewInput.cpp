// What the user does in the entry list besides selecting and dragging:
// opening an entry (a double click, or the command), sorting by a header
// click, editing a title in place, the context and header menus, and keys.
// Selection is QbListViewSelection.cpp's, dragging and dropping
// QbListViewDrop.cpp's.
#include "ui/QbListView.h"

#include "document/EditingFunctions.h"
#include "document/QbEditor.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/window/WaitCursor.h"
#include "resources/Resource.h"

void CQbListView::OpenFocusedObject()
{
    CQbObject* node = GetFocused();
    CQbObject* target = node ? node->GetTarget() : nullptr;
    if (!target)
        return;
    if (target->GetChildren()) {
        ShowFolder(target);
        Notify(target, LIST_NOTIFY_OPENED);
        GetListCtrl().SetFocus();
        EnsureSelection();
        return;
    }
    if (CQbEditor* editor = GetViewEditor(this))
        editor->Browse();
}

void CQbListView::OnColumnClick(int subItem)
{
    CWaitCursor wait;
    CQbEditor* editor = GetViewEditor(this);
    if (!editor || !editor->CanSort())
        return;
    if (!SortBySubItem(subItem, m_comparator, m_sortMark))
        return;
    // The sort's notification lists the folder again, keeping the scroll
    // position and the selection.
    editor->Sort();
}

BOOL CQbListView::OnBeginLabelEdit(int)
{
    return FALSE;
}

BOOL CQbListView::OnEndLabelEdit(int item, LPCSTR text)
{
    CQbObject* node = item >= 0 && item < GetListCtrl().GetItemCount() ? NodeAt(item) : nullptr;
    CQuibelDoc* document = GetDocument();
    // A label left as it was is no edit.
    if (!node || !text || !*text || !document || GetListCtrl().GetItemText(item, 0) == text)
        return FALSE;
    CQbObject* modified = node->CloneShallow();
    modified->SetTitle(text);
    // The change's notification shows the new title.
    document->Modify(node, modified);
    return FALSE;
}

void CQbListView::OnNotifyDblClk(int)
{
    OpenFocusedObject();
}

void CQbListView::OnContextMenu(POINT screenPoint)
{
    CListCtrl& list = GetListCtrl();
    const POINT at = GetContextMenuPoint(list, m_lastSelectedIndex, screenPoint);
    CWnd* owner = GetParentFrame();
    if (!owner)
        owner = this;
    if (IsCursorOnHeader(list)) {
        CMenu popup;
        if (!popup.CreatePopupMenu())
            return;
        BuildHeaderColumnMenu(popup);
        popup.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
        return;
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_LIST_POPUP))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
}

BOOL CQbListView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    const int column = static_cast<int>(id) - static_cast<int>(ID_HEADER_COLUMN_FIRST);
    if ((code == CN_COMMAND || code == CN_UPDATE_COMMAND_UI) && IsHeaderMenuColumn(column)) {
        if (handlerInfo) {
            // The title item has no handler, so the class library greys it.
            if (column == 0)
                return FALSE;
            handlerInfo->pTarget = this;
            return TRUE;
        }
        SyncLayoutFromControl();
        const CColumnLayout layout = m_layout;
        return m_headerMenu.OnHeaderCommand(layout, column, id, code,
            code == CN_UPDATE_COMMAND_UI ? static_cast<CCmdUI*>(extra) : nullptr);
    }
    return CListView::OnCmdMsg(id, code, extra, handlerInfo);
}

void CQbListView::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    HandleViewKey(key, GetParentFrame());
    CListView::OnKeyDown(key, repeatCount, flags);
}
