/*
 * The folder tree: it builds items lazily from the document's root, restores the saved expanded
 * folders and selection on the initial update, and then follows the document's notices, updating,
 * deleting or reinserting only the items they concern. A change of the selected item goes through
 * FolderSelected, which pushes a CSelectFolderCommand onto m_history and notifies the listeners;
 * Back and Forward undo and redo those commands with m_navigating set. OnDrop stores the drop
 * point in m_dropPoint while ExecuteDragDrop runs, so GetDropLocation resolves the drop-time
 * position rather than wherever the cursor is by then. Detach, run on WM_DESTROY and in the
 * destructor, unregisters the drop target and the document listener.
 */
#include "ui/QbTreeView.h"

#include "document/DropParsers.h"
#include "document/EditingFunctions.h"
#include "document/ObjectClipboard.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "document/SelectFolderCommand.h"
#include "foundation/AppPaths.h"
#include "foundation/QuibelConfig.h"
#include "platform/afx/App.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/afx/SplitterWnd.h"
#include "platform/dialogs/MessageBox.h"
#include "resources/Resource.h"
#include "ui/ObjectImageList.h"

#include <QCursor>
#include <QScopedValueRollback>

#include <algorithm>
#include <vector>

CQbTreeView::CQbTreeView()
    : CQbTreeHelper(true)
    , m_autoScroller(new CTreeScrollTarget(&CTreeView::GetTreeCtrl()))
    , m_autoExpander(CTreeView::GetTreeCtrl())
{
    // TVS_SHOWSELALWAYS keeps the selected folder highlighted while another window, such as the
    // list, has the focus.
    GetTreeCtrl().ModifyStyle(
        0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
}

CQbTreeView::~CQbTreeView()
{
    // Detach may already have run from WM_DESTROY; because m_listenedDocument is reset to null
    // there, the listener is removed at most once.
    Detach();
    // The buffer keeps its source view to clear the cut look later.
    CObjectClipboard::Instance().ReleaseSource(this);
}

void CQbTreeView::Detach()
{
    m_dropTarget.Revoke();
    if (m_listenedDocument) {
        m_listenedDocument->RemoveDocumentListener(this);
        m_listenedDocument = nullptr;
    }
}

LRESULT CQbTreeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stopping here means no document notice reaches the control after its window is destroyed.
    if (message == WM_DESTROY)
        Detach();
    return CTreeView::WindowProc(message, wParam, lParam);
}

CQuibelDoc* CQbTreeView::GetDocument()
{
    // Null when the view has no document or its document is not a CQuibelDoc.
    return dynamic_cast<CQuibelDoc*>(CView::GetDocument());
}

CQbObject* CQbTreeView::NodeOf(const TVITEM& item)
{
    // The item's lParam is read as the node pointer, the same value the HTREEITEM overload reads
    // as item data.
    return reinterpret_cast<CQbObject*>(item.lParam);
}

CQbObject* CQbTreeView::NodeOf(HTREEITEM item)
{
    // A null item gives a null node, so callers can pass a selection or hit-test result of nothing
    // straight in.
    return item ? reinterpret_cast<CQbObject*>(GetTreeCtrl().GetItemData(item)) : nullptr;
}

void CQbTreeView::ApplyConfig()
{
    // The style is cleared as well as set, so a later config change can also turn in-place editing
    // off.
    if (CQuibelConfig::Instance().EditLabel)
        GetTreeCtrl().ModifyStyle(0, TVS_EDITLABELS);
    else
        GetTreeCtrl().ModifyStyle(TVS_EDITLABELS, 0);
}

void CQbTreeView::OnConfigChanged(const CQuibelConfig&)
{
    ApplyConfig();
}

void CQbTreeView::OnInitialUpdate()
{
    CTreeView::OnInitialUpdate();
    ApplyConfig();
    CQuibelDoc* document = GetDocument();
    CQbObject* root = document ? document->GetRoot() : nullptr;
    if (!root)
        return;
    // A second initial update starts afresh.
    Detach();
    // Detaching first means a second initial update does not add the listener or register the drop
    // target a second time at the end.
    ClearItems();
    CTreeCtrl& tree = GetTreeCtrl();
    InsertFolderItem(nullptr, TVI_LAST, root);
    // The image list is built once and kept across later initial updates.
    if (!m_images.IsCreated())
        CreateObjectImageList(m_images, GetObjectBitmapIDs(), GetOverlayBitmapIDs());
    tree.SetImageList(&m_images, TVSIL_NORMAL);

    const CTreeState state = document->GetTreeState();
    // With state saving off, or nothing saved, only the root is expanded.
    if (!CQuibelConfig::Instance().SaveTreeState || state.IsEmpty()) {
        tree.Expand(FindItem(root), TVE_EXPAND);
    } else {
        const CTreeCtrl::CExpansionBatch batch(tree);
        const CQbObjectVector& expanded = state.expandedFolders;
        for (auto folder = expanded.rbegin(); folder != expanded.rend(); ++folder) {
            // EnsureFolderItem creates the folder's item together with any missing parent items,
            // so a saved folder whose parents have no items yet is still reached.
            if (HTREEITEM item = EnsureFolderItem(*folder))
                tree.Expand(item, TVE_EXPAND);
        }
        if (state.selectedFolder)
            SelectFolder(state.selectedFolder);
    }
    // The listener is added only once the items exist, so no notice meets a half-built tree.
    document->AddDocumentListener(this);
    m_listenedDocument = document;
    m_dropTarget.Register(this);
}

BOOL CQbTreeView::OnItemExpanding(const NMTREEVIEW& change)
{
    // A folder's sub-folder items come when it first opens.
    if (change.action == TVE_EXPAND)
        FillFolderChildren(NodeOf(change.itemNew));
    // FALSE lets the expansion go ahead; collapsing never removes the sub-folder items already
    // made.
    return FALSE;
}

void CQbTreeView::SelectFolder(CQbObject* folder)
{
    if (HTREEITEM item = EnsureFolderItem(folder))
        GetTreeCtrl().SelectItem(item);
}

void CQbTreeView::OnSelChanged(const NMTREEVIEW& change)
{
    // While moved folders are reinserted, the passing selection changes are dropped;
    // OnObjectsMoved reports the final one itself.
    if (!m_keepingFocus)
        FolderSelected(GetFocused(), NodeOf(change.itemOld));
}

void CQbTreeView::FolderSelected(CQbObject* folder, CQbObject* previous)
{
    CQuibelDoc* document = GetDocument();
    // A first selection (no previous folder) records nothing, and a selection made by the
    // history's own undo or redo is not recorded again.
    if (previous && folder && document && !m_navigating)
        m_history.Add(new CSelectFolderCommand(document, folder, previous, this));
    Notify(folder);
}

void CQbTreeView::Navigate(bool back)
{
    if (back ? !CanGoBack() : !CanGoForward())
        return;
    // The rollback restores m_navigating even when Undo or Redo throws.
    QScopedValueRollback<bool> navigating(m_navigating, true);
    try {
        if (back)
            m_history.Undo();
        else
            m_history.Redo();
    } catch (const CCommandError&) {
        // A step whose folder is gone raises CCommandError, which ends as a message box instead of
        // leaving this method.
        AfxMessageBox("指定されたフォルダが存在しません", MB_OK);
    }
}

void CQbTreeView::GoBack()
{
    Navigate(true);
}

void CQbTreeView::GoForward()
{
    Navigate(false);
}

BOOL CQbTreeView::CanGoBack()
{
    return m_history.CanUndo();
}

BOOL CQbTreeView::CanGoForward()
{
    return m_history.CanRedo();
}

void CQbTreeView::ExpandOrCollapseAll(UINT code)
{
    CQbObject* focused = GetFocused();
    if (!focused)
        return;
    CTreeCtrl& tree = GetTreeCtrl();
    // Collapsing needs no item that is not there yet.
    const HTREEITEM top = code == TVE_EXPAND ? EnsureFolderItem(focused) : FindItem(focused);
    // Parents first, as the document orders them. The child items of an
    // expanded item are its folder's sub-folders: walking the items, not
    // every node below, keeps a large tree's favorites out of it.
    std::vector<HTREEITEM> pending;
    if (top)
        pending.push_back(top);
    {
        const CTreeCtrl::CExpansionBatch batch(tree);
        while (!pending.empty()) {
            const HTREEITEM item = pending.back();
            pending.pop_back();
            // Expanding an item fills its sub-folder items through OnItemExpanding, so the loop
            // below finds them.
            tree.Expand(item, code);
            const std::size_t children = pending.size();
            for (HTREEITEM child = tree.GetChildItem(item); child;
                 child = tree.GetNextSiblingItem(child))
                pending.push_back(child);
            // The children just pushed are reversed so that they pop in sibling order: children B,
            // C, D are stacked as D, C, B, and B is handled first, depth first.
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(children), pending.end());
        }
    }
    // The item is looked up again after the batch, because expanding may have created it.
    if (HTREEITEM item = FindItem(focused))
        tree.EnsureVisible(item);
}

void CQbTreeView::ExpandAll()
{
    ExpandOrCollapseAll(TVE_EXPAND);
}

void CQbTreeView::CollapseAll()
{
    ExpandOrCollapseAll(TVE_COLLAPSE);
}

CQbObjectVector CQbTreeView::GetExpandedFolders()
{
    CQbObjectVector folders;
    CTreeCtrl& tree = GetTreeCtrl();
    for (const auto& [node, entry] : m_items) {
        // Only folders that already have items are considered; the map's order decides the
        // result's order.
        if (tree.GetItemState(entry.item, TVIS_EXPANDED) & TVIS_EXPANDED)
            folders.push_back(const_cast<CQbObject*>(node));
    }
    return folders;
}

void CQbTreeView::SaveWidthToConfig()
{
    // In a window smaller than the one the user set the width in, the tree
    // shows a share of it; the width the user left is the one kept.
    const auto* splitter = dynamic_cast<const CSplitterWnd*>(parentWidget());
    // A negative held size means the splitter keeps none, and the current width is used instead.
    const int held = splitter ? splitter->GetHeldSize(this) : -1;
    CQuibelConfig::Instance().TreeViewWidth = held >= 0 ? held : width();
}

void CQbTreeView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    // The list shows this tree's folder again when the tree comes back.
    if (activate && activateView == this) {
        if (CQbObject* focused = GetFocused())
            Notify(focused);
    }
    CTreeView::OnActivateView(activate, activateView, deactiveView);
}

DropPosition CQbTreeView::HitTestDrop(POINT point, HTREEITEM* hit)
{
    CTreeCtrl& tree = GetTreeCtrl();
    UINT flags = 0;
    HTREEITEM item = tree.HitTest(point, &flags);
    *hit = nullptr;
    if (item) {
        *hit = item;
        RECT row {};
        tree.GetItemRect(item, &row, FALSE);
        // Within 4 pixels of a row's edge the drop goes before or after it: for a row from 100 to
        // 120, y 102 is before, 118 after and 110 onto. The root cannot have siblings, so its top
        // edge counts as onto.
        if (point.y < row.top + 4) {
            CQuibelDoc* document = GetDocument();
            const bool isRoot = document && NodeOf(item) == document->GetRoot();
            return isRoot ? DROP_ONTO : DROP_BEFORE;
        }
        return point.y > row.bottom - 4 ? DROP_AFTER : DROP_ONTO;
    }
    // Any hit other than empty client space, such as a point outside the client area, takes no
    // drop.
    if (!(flags & TVHT_NOWHERE))
        return DROP_NONE;
    // Below the items: after the last one that shows.
    const HTREEITEM last = tree.GetNextItem(nullptr, TVGN_LASTVISIBLE);
    RECT row {};
    // *hit names the last visible item only when the point lies below its row; otherwise it stays
    // null.
    if (last && tree.GetItemRect(last, &row, FALSE) && point.y > row.bottom) {
        *hit = last;
        return DROP_AFTER;
    }
    return DROP_AFTER;
}

CObjectSelection CQbTreeView::GetDropLocation()
{
    POINT point {0, 0};
    if (m_dropPoint) {
        point = *m_dropPoint;
    } else {
        const QPoint cursor = QCursor::pos();
        point = POINT {cursor.x(), cursor.y()};
        GetTreeCtrl().ScreenToClient(&point);
    }
    HTREEITEM item = nullptr;
    const DropPosition kind = HitTestDrop(point, &item);
    CQbObject* node = NodeOf(item);
    CQuibelDoc* document = GetDocument();
    CQbObject* root = document ? document->GetRoot() : nullptr;
    if (!node || !root)
        return CObjectSelection();
    auto firstChild = [](CQbObject* folder) -> CQbObject* {
        // Null for a folder with no children or no child list.
        const CQbObjectVector* children = folder->GetChildren();
        return children && !children->empty() ? children->front() : nullptr;
    };
    switch (kind) {
    case DROP_BEFORE:
        // Before or after the root both mean the first place inside it.
        if (node == root)
            return CObjectSelection(root, firstChild(root));
        return CObjectSelection(node->GetParent(), node);
    case DROP_ONTO:
        return CObjectSelection(node, firstChild(node));
    case DROP_AFTER:
        if (node == root)
            return CObjectSelection(root, firstChild(root));
        // After a node is before the node of its next sibling item, or null after the last item;
        // the items are folders only.
        return CObjectSelection(node->GetParent(), NodeOf(GetTreeCtrl().GetNextSiblingItem(item)));
    default:
        return CObjectSelection();
    }
}

CQbObjectVector CQbTreeView::GetSelection()
{
    CQbObject* focused = GetFocused();
    return focused ? CQbObjectVector {focused} : CQbObjectVector();
}

CQbObject* CQbTreeView::GetFocused()
{
    return NodeOf(GetTreeCtrl().GetSelectedItem());
}

void CQbTreeView::Select(const CQbObjectVector& nodes, BOOL scroll)
{
    // The tree has one selection, so only the first node counts.
    if (!nodes.empty())
        Select(nodes.front(), scroll);
}

void CQbTreeView::Select(CQbObject* node, BOOL)
{
    // Nodes that IsTreeNode rejects are ignored.
    if (IsTreeNode(node))
        SelectFolder(node);
}

CQbObjectVector CQbTreeView::GetDragObjects()
{
    return m_dragList;
}

void CQbTreeView::ClearCutMark(const CQbObjectVector& nodes)
{
    CTreeCtrl& tree = GetTreeCtrl();
    for (const CQbObject* node : nodes) {
        if (HTREEITEM item = FindItem(node))
            tree.SetItemState(item, 0, TVIS_CUT | TVIS_DROPHILITED);
    }
}

void CQbTreeView::SetCutMark(const CQbObjectVector& nodes)
{
    if (!GetDocument())
        return;
    CTreeCtrl& tree = GetTreeCtrl();
    for (const CQbObject* node : nodes) {
        if (HTREEITEM item = FindItem(node))
            tree.SetItemState(item, TVIS_CUT, TVIS_CUT | TVIS_DROPHILITED);
    }
}

void CQbTreeView::OnListNotify(CQbObject* node, int flag)
{
    // Any nonzero flag selects the node here; a zero flag is ignored.
    if (flag)
        Select(node, TRUE);
}

void CQbTreeView::UpdateFolderItem(CQbObject* node)
{
    const HTREEITEM item = FindItem(node);
    // A folder whose item was never made needs no update.
    if (!item)
        return;
    TVITEM info = FillFolderItem(node);
    info.hItem = item;
    GetTreeCtrl().SetItem(info);
}

void CQbTreeView::DeleteFolderItem(CQbObject* node)
{
    // One deletion takes the item's children with it; their entries go too.
    if (IsTreeNode(node))
        DeleteItemOf(node);
}

void CQbTreeView::DeleteFolderItems(const CQbObjectVector& nodes)
{
    for (CQbObject* node : nodes)
        DeleteFolderItem(node);
}

void CQbTreeView::OnObjectsRemoved(const CQbObjectVector& parents, const CQbObjectVector& nodes)
{
    for (CQbObject* parent : parents)
        UpdateFolderItem(parent);
    DeleteFolderItems(nodes);
}

void CQbTreeView::OnObjectsInserted(const CQbObjectVector& nodes)
{
    if (nodes.empty())
        return;
    // Only the first node's parent is updated, so the nodes of one notice are taken to share a
    // parent; its item may gain children before the new items go in.
    UpdateFolderItem(nodes.front()->GetParent());
    InsertFolderItems(nodes);
}

void CQbTreeView::OnObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes)
{
    if (nodes.empty())
        return;
    // The focused folder is taken before its item may be deleted, so it can be found and selected
    // again afterwards.
    CQbObject* focused = GetFocused();
    {
        // A focused folder among the moved ones loses its item for a moment
        // and the selection passes over its neighbours on the way; that is
        // no choice of the user's, for the history or the list.
        QScopedValueRollback<bool> keeping(m_keepingFocus, true);
        DeleteFolderItems(nodes);
        UpdateFolderItem(folder);
        UpdateFolderItem(nodes.front()->GetParent());
        InsertFolderItems(nodes);
        if (focused) {
            if (HTREEITEM item = EnsureFolderItem(focused))
                GetTreeCtrl().EnsureVisible(item);
            Select(focused, TRUE);
        }
    }
    CQbObject* now = GetFocused();
    // Only a selection that ended somewhere other than where it started, and not on nothing,
    // becomes a history step and a notice.
    if (now != focused && now)
        FolderSelected(now, focused);
}

void CQbTreeView::OnObjectChanged(CQbObject* node)
{
    UpdateFolderItem(node);
}

void CQbTreeView::OnFolderSorted(CQbObject* folder)
{
    const CQbObjectVector* children = folder ? folder->GetChildren() : nullptr;
    // A sort is handled as a move of all the children: their items are deleted and reinserted in
    // the new order.
    if (children)
        OnObjectsMoved(folder, CQbObjectVector(*children));
}

void CQbTreeView::OnFolderUpdated(CQbObject*) { }

void CQbTreeView::ClearDropFeedback()
{
    CTreeCtrl& tree = GetTreeCtrl();
    tree.SetInsertMark(nullptr);
    tree.SelectDropTarget(nullptr);
}

DROPEFFECT CQbTreeView::OnDragEnter(COleDataObject*, DWORD, POINT)
{
    // Each drag starts with fresh auto-scroll and auto-expand state; the effect is decided on the
    // first drag-over.
    m_autoScroller.Reset();
    m_autoExpander.Reset();
    return DROPEFFECT_NONE;
}

DROPEFFECT CQbTreeView::OnDragOver(COleDataObject* data, DWORD keyState, POINT point)
{
    CWnd* mainWindow = AfxGetMainWnd();
    CQbDDParser parser(
        CreateDropParsers(mainWindow ? mainWindow->GetSafeHwnd() : nullptr, GetDocument()));
    // Data that no parser accepts gets no feedback and no effect.
    if (!parser.CanParse(data)) {
        ClearDropFeedback();
        return DROPEFFECT_NONE;
    }
    HTREEITEM item = nullptr;
    const DropPosition kind = HitTestDrop(point, &item);
    m_autoScroller.Step(point);
    // Only hovering onto an item feeds the auto-expander, so passing over a row's edges does not
    // open folders.
    if (kind == DROP_ONTO)
        m_autoExpander.Hover(item);
    if (kind == DROP_NONE) {
        ClearDropFeedback();
        return DROPEFFECT_NONE;
    }
    CTreeCtrl& tree = GetTreeCtrl();
    if (kind == DROP_ONTO) {
        tree.SetInsertMark(nullptr);
        tree.SelectDropTarget(item);
    } else {
        // The insert mark goes after the item for DROP_AFTER and before it for DROP_BEFORE.
        tree.SetInsertMark(item, kind == DROP_AFTER);
        tree.SelectDropTarget(nullptr);
    }
    // Ctrl copies; otherwise the drop moves.
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CQbTreeView::OnDragLeave()
{
    ClearDropFeedback();
}

BOOL CQbTreeView::OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point)
{
    ClearDropFeedback();
    // The drop's point is where the cursor was when it was dropped.
    m_dropPoint = point;
    const BOOL dropped = ExecuteDragDrop(GetViewEditor(this), this, data, effect);
    m_dropPoint.reset();
    return dropped;
}

void CQbTreeView::OnBeginDrag(const NMTREEVIEW& change)
{
    CQbObject* node = NodeOf(change.itemNew);
    // Only the node under the drag start is dragged; the editor may still decline to start the
    // drag.
    m_dragList = node ? CQbObjectVector {node} : CQbObjectVector();
    CQbEditor* editor = GetViewEditor(this);
    if (editor && editor->CanDrag())
        editor->Drag();
}

BOOL CQbTreeView::OnEndLabelEdit(const NMTVDISPINFO& info)
{
    // A cancelled edit brings no text and ends here.
    if (!(info.item.mask & TVIF_TEXT) || info.item.text.IsEmpty())
        return FALSE;
    // A name left as it was is no edit.
    if (info.item.text == GetTreeCtrl().GetItemText(info.item.hItem))
        return FALSE;
    CQbObject* node = NodeOf(info.item);
    CQuibelDoc* document = GetDocument();
    if (!node || !document)
        return FALSE;
    CQbObject* modified = node->CloneShallow();
    modified->SetTitle(info.item.text);
    // The document takes the copy; its change notice renames the item.
    document->Modify(node, modified);
    // FALSE keeps the typed label off the item; the document's change notice reaches
    // OnObjectChanged, which retitles the item from the node.
    return FALSE;
}

BOOL CQbTreeView::OnKeyDown(UINT key)
{
    return HandleViewKey(key, GetParentFrame());
}

BOOL CQbTreeView::OnChar(UINT character)
{
    // Enter and Tab did their work as keys.
    return character == '\r' || character == '\t';
}

void CQbTreeView::OnRButtonDown(POINT point)
{
    CTreeCtrl& tree = GetTreeCtrl();
    UINT flags = 0;
    const HTREEITEM item = tree.HitTest(point, &flags);
    // A right click on an item selects it first, so the menu acts on that folder.
    if (item && (flags & TVHT_ONITEM))
        tree.SelectItem(item);
}

BOOL CQbTreeView::OnRClick()
{
    const QPoint cursor = QCursor::pos();
    ShowContextMenu(POINT {cursor.x(), cursor.y()});
    return FALSE;
}

void CQbTreeView::OnContextMenu(POINT screenPoint)
{
    // Only the keyboard's: the mouse's menu opened on the right click.
    if (screenPoint.x != -1 || screenPoint.y != -1)
        return;
    // The keyboard's menu opens 5 pixels in from the tree's top-left corner.
    POINT point {5, 5};
    GetTreeCtrl().ClientToScreen(&point);
    ShowContextMenu(point);
}

void CQbTreeView::ShowContextMenu(POINT screenPoint)
{
    // No menu is shown while no folder is selected.
    if (!GetFocused())
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_TREE_POPUP))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, GetParentFrame());
}
