/*
 * Shows a flat vector of nodes in a single-selection list control and keeps it in step with the
 * editor's active document. SetObjects replaces the vector, and Refresh rebuilds one item per
 * entry, so item i shows m_rows[i] until a sort or a removal changes both together. The list
 * registers as a document listener when an editor is set and unregisters in Detach. Removals drop
 * the rows of the removed nodes and of their descendants; changes and moves only rewrite row
 * texts. Selecting a row shows its node in the editor, and the four list commands take their
 * enabled state and their action from the editor.
 */
#include "ui/QbFlatList.h"

#include "document/QbEditorFace.h"
#include "document/QuibelDocCore.h"
#include "foundation/AppPaths.h"
#include "model/NodeLists.h"
#include "platform/afx/Menu.h"
#include "platform/window/WaitCursor.h"
#include "resources/Resource.h"
#include "ui/ObjectImageList.h"

#include <algorithm>

CQbFlatList::CQbFlatList()
{
    // Each command gets both a handler and an update handler, so toolbar or menu state follows the
    // editor's Can calls.
    for (UINT command : {ID_FLAT_COPY, ID_FLAT_DELETE, ID_FLAT_PROPERTIES, ID_FLAT_BROWSE}) {
        AddCommand(command, [this, command] { RunCommand(command); });
        AddUpdateCommandUI(
            command, [this, command](CCmdUI* ui) { ui->Enable(CanRunCommand(command)); });
    }
}

CQbFlatList::~CQbFlatList()
{
    // Unregisters from the document so it keeps no listener pointer to this list.
    Detach();
}

void CQbFlatList::Init(const CColumnLayout& layout)
{
    // Clears the rows and items, so Init also empties a list that was already filled.
    m_rows.clear();
    DeleteAllItems();
    ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The control lets go of the old image list before that list is deleted and rebuilt.
    SetImageList(nullptr, LVSIL_SMALL);
    m_images.DeleteImageList();
    CreateObjectImageList(m_images, GetObjectBitmapIDs(), GetOverlayBitmapIDs());
    SetImageList(&m_images, LVSIL_SMALL);
    m_sortMark.Attach(*this);
    ClearLayout();
    ApplyLayout(layout);
}

void CQbFlatList::SetEditor(CQbEditorFace* editor)
{
    // Switching to another editor empties the list while its window exists, so no row shows
    // another document's node.
    if (editor != m_editor && GetSafeHwnd())
        SetObjects(CQbObjectVector());
    // Unregisters from the old document first, so the list is never registered twice.
    Detach();
    m_editor = editor;
    if (!m_editor)
        return;
    // A document that is not a CQuibelDocCore is not listened to, and its changes do not reach the
    // list.
    m_document = dynamic_cast<CQuibelDocCore*>(m_editor->GetActiveDocument());
    if (m_document)
        m_document->AddDocumentListener(this);
}

void CQbFlatList::Detach()
{
    if (m_document)
        m_document->RemoveDocumentListener(this);
    m_document = nullptr;
    m_editor = nullptr;
}

void CQbFlatList::SetObjects(const CQbObjectVector& nodes)
{
    m_rows = nodes;
    // New rows come unsorted, so any column's sort mark is cleared.
    m_sortMark.ClearSortMark();
    Refresh();
}

void CQbFlatList::Refresh()
{
    DeleteAllItems();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const int index = InsertItemAt(*this, static_cast<int>(row));
        UpdateRow(m_rows[row], index);
    }
}

void CQbFlatList::UpdateRow(CQbObject* node, int row)
{
    // Item i shows m_rows[i]; the control finds a node's item by its data.
    if (row < 0)
        row = FindNodeItem(*this, node);
    if (row >= 0)
        SetItemTexts(m_layout, node, row);
}

void CQbFlatList::RemoveRows(const CQbObjectVector& nodes)
{
    // Found first and removed from the last: the other numbers stay right.
    const IntVector items = FindNodeItems(*this, nodes);
    // Items and rows are removed together from the back. If the items are 1 and 3 in that order,
    // item 3 goes first, so item 1 is still numbered 1 when its turn comes.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        DeleteItem(*item);
        m_rows.erase(m_rows.begin() + *item);
    }
}

BOOL CQbFlatList::ShowSelectedObject()
{
    CQbObject* node = GetFirstSelectedObject();
    if (!node || !m_editor)
        return FALSE;
    // The node is shown in the editor's list view, and the focus then returns to this list.
    m_editor->ActivateListView();
    m_editor->ShowObject(node);
    setFocus();
    return TRUE;
}

void CQbFlatList::OnObjectsRemoved(const CQbObjectVector&, const CQbObjectVector& nodes)
{
    if (GetSafeHwnd())
        RemoveRows(AppendWithDescendants(nodes));
}

// Inserted nodes are not added; the list shows only what SetObjects gave it.
void CQbFlatList::OnObjectsInserted(const CQbObjectVector&) { }

void CQbFlatList::OnObjectsMoved(CQbObject*, const CQbObjectVector& nodes)
{
    // A move changes where the node and its descendants are, so their rows are updated as for a
    // change.
    for (CQbObject* node : nodes)
        OnObjectChanged(node);
}

void CQbFlatList::OnObjectChanged(CQbObject* node)
{
    // An empty list skips walking the descendants.
    if (!GetSafeHwnd() || m_rows.empty())
        return;
    // Every node below it may show another location now.
    for (CQbObject* changed : GetObjectAndDescendants(node))
        UpdateRow(changed, -1);
}

void CQbFlatList::OnFolderSorted(CQbObject*) { }

void CQbFlatList::OnFolderUpdated(CQbObject*) { }

void CQbFlatList::OnItemChanged(const NMLISTVIEW& change)
{
    if (IsNewlySelected(*this, change))
        ShowSelectedObject();
}

void CQbFlatList::OnColumnClick(int subItem)
{
    CWaitCursor wait;
    // A column the comparator cannot sort by leaves the rows and their order unchanged.
    if (!SortBySubItem(subItem, m_comparator, m_sortMark))
        return;
    m_rows = m_comparator.Sort(m_rows);
    // The selection is still read from the old items, because Refresh comes after this line. Each
    // selected node is then found at its new index; one moved from item 0 to item 4 is selected
    // again as item 4.
    const CQbObjectVector selected = GetSelectedObjects();
    Refresh();
    IntVector indices;
    for (CQbObject* node : selected) {
        const auto found = std::find(m_rows.begin(), m_rows.end(), node);
        if (found != m_rows.end())
            indices.push_back(static_cast<int>(found - m_rows.begin()));
    }
    CListHelper<CQbObject>::SelectItems(indices, true);
}

void CQbFlatList::OnBeginDrag(int)
{
    if (m_editor && m_editor->CanDrag())
        m_editor->Drag();
}

void CQbFlatList::OnLButtonDblClk(POINT)
{
    if (m_editor && m_editor->CanBrowse())
        m_editor->Browse();
}

void CQbFlatList::OnContextMenu(POINT screenPoint)
{
    // With no selected node there is no menu.
    if (!ShowSelectedObject())
        return;
    POINT at = screenPoint;
    // A point with a negative coordinate, as a menu opened from the keyboard gives, is replaced by
    // the client point 5, 5.
    if (at.x < 0 || at.y < 0) {
        at = POINT {5, 5};
        ClientToScreen(&at);
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_FLATLIST_POPUP))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, this);
}

LRESULT CQbFlatList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every popup this list receives has the four commands set from CanRunCommand, and the message
    // is not passed on.
    if (message == WM_INITMENUPOPUP) {
        CMenu* popup = CMenu::FromHandle(reinterpret_cast<HMENU>(wParam));
        if (popup) {
            for (UINT command : {ID_FLAT_COPY, ID_FLAT_DELETE, ID_FLAT_PROPERTIES, ID_FLAT_BROWSE})
                popup->EnableMenuItem(
                    command, MF_BYCOMMAND | (CanRunCommand(command) ? MF_ENABLED : MF_GRAYED));
        }
        return 0;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

BOOL CQbFlatList::CanRunCommand(UINT command)
{
    if (!m_editor)
        return FALSE;
    switch (command) {
    case ID_FLAT_COPY:
        return m_editor->CanCopy();
    case ID_FLAT_DELETE:
        return m_editor->CanDelete();
    case ID_FLAT_PROPERTIES:
        return m_editor->CanShowProperties();
    case ID_FLAT_BROWSE:
        return m_editor->CanBrowse();
    default:
        return FALSE;
    }
}

void CQbFlatList::RunCommand(UINT command)
{
    if (!m_editor)
        return;
    switch (command) {
    case ID_FLAT_COPY:
        m_editor->Copy();
        break;
    case ID_FLAT_DELETE:
        m_editor->Delete();
        break;
    case ID_FLAT_PROPERTIES:
        m_editor->ShowProperties();
        break;
    case ID_FLAT_BROWSE:
        m_editor->Browse();
        break;
    default:
        break;
    }
}
