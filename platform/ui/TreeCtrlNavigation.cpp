// How the tree control's items lead to one another (GetNextItem), which
// are expanded, and which one holds the caret or the drop highlight, each
// change told to the control's handlers; Qt's view follows and is followed.
// The items' records are TreeCtrl's, their places on the screen
// TreeCtrlGeometry's.
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/TreeModel.h"

#include <QScopedValueRollback>

#include <vector>

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM handle, UINT code) const
{
    const CTreeItemData& root = m_model->Root();
    switch (code) {
    case TVGN_ROOT:
        return root.children.empty() ? nullptr : HandleOf(root.children.front().get());
    case TVGN_CARET:
        return HandleOf(m_caret);
    case TVGN_DROPHILITE:
        return HandleOf(m_dropTarget);
    case TVGN_FIRSTVISIBLE:
        return ItemFromIndex(indexAt(QPoint(0, 0)));
    case TVGN_LASTVISIBLE: {
        const CTreeItemData* last = nullptr;
        for (const CTreeItemData* level = &root; !level->children.empty();) {
            last = level->children.back().get();
            if (!(last->state & TVIS_EXPANDED))
                break;
            level = last;
        }
        return HandleOf(last);
    }
    default:
        break;
    }
    const CTreeItemData* item = Find(handle);
    if (!item)
        return nullptr;
    const CTreeItemData* parent = item->parent;
    const auto row = static_cast<std::size_t>(item->row);
    switch (code) {
    case TVGN_NEXT:
        return row + 1 < parent->children.size() ? HandleOf(parent->children[row + 1].get())
                                                 : nullptr;
    case TVGN_PREVIOUS:
        return row > 0 ? HandleOf(parent->children[row - 1].get()) : nullptr;
    case TVGN_PARENT:
        return HandleOf(parent);
    case TVGN_CHILD:
        return item->children.empty() ? nullptr : HandleOf(item->children.front().get());
    case TVGN_NEXTVISIBLE: {
        if (!IsShown(item))
            return nullptr;
        if ((item->state & TVIS_EXPANDED) && !item->children.empty())
            return HandleOf(item->children.front().get());
        for (const CTreeItemData* up = item; up && up != &root; up = up->parent) {
            const auto& siblings = up->parent->children;
            if (static_cast<std::size_t>(up->row) + 1 < siblings.size())
                return HandleOf(siblings[static_cast<std::size_t>(up->row) + 1].get());
        }
        return nullptr;
    }
    case TVGN_PREVIOUSVISIBLE: {
        if (!IsShown(item))
            return nullptr;
        if (row == 0)
            return HandleOf(parent);
        const CTreeItemData* previous = parent->children[row - 1].get();
        while ((previous->state & TVIS_EXPANDED) && !previous->children.empty())
            previous = previous->children.back().get();
        return HandleOf(previous);
    }
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::Expand(HTREEITEM handle, UINT code)
{
    CTreeItemData* item = Find(handle);
    return item ? ChangeExpansion(item, code) : FALSE;
}

BOOL CTreeCtrl::ChangeExpansion(CTreeItemData* item, UINT code)
{
    const bool isExpanded = (item->state & TVIS_EXPANDED) != 0;
    if (code == TVE_TOGGLE)
        code = isExpanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (code != TVE_EXPAND && code != TVE_COLLAPSE)
        return FALSE;
    const bool expand = code == TVE_EXPAND;
    if (expand == isExpanded || (expand && !HasChildren(item)))
        return FALSE;
    const HTREEITEM handle = HandleOf(item);
    NMTREEVIEW change;
    change.action = code;
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    if (OnItemExpanding(change))
        return FALSE;
    // The handler may have deleted the item, or changed it.
    item = Find(handle);
    if (!item || ((item->state & TVIS_EXPANDED) != 0) == expand)
        return FALSE;
    {
        QScopedValueRollback<bool> syncing(m_syncing, true);
        // Qt lays a shown item's rows out at once only when no layout is
        // pending (the children just inserted leave one): an expansion is
        // laid out before it returns, so that the scroll bars hold its rows,
        // except within a batch, which lays out once at its end, and in a
        // tree not shown yet, laid out when it paints or is asked where a
        // row is (a document's tree expands its root before it shows, and
        // often expands more before the first paint).
        const bool deferLayout = m_expansionBatches > 0 || !isVisible();
        if (deferLayout)
            scheduleDelayedItemsLayout();
        if (expand)
            QTreeView::expand(IndexOf(item));
        else
            QTreeView::collapse(IndexOf(item));
        if (!deferLayout)
            executeDelayedItemsLayout();
    }
    FinishExpansion(item, change);
    return TRUE;
}

CTreeCtrl::CExpansionBatch::CExpansionBatch(CTreeCtrl& tree)
    : m_tree(tree)
{
    ++m_tree.m_expansionBatches;
}

CTreeCtrl::CExpansionBatch::~CExpansionBatch()
{
    if (--m_tree.m_expansionBatches == 0)
        m_tree.executeDelayedItemsLayout();
}

void CTreeCtrl::FinishExpansion(CTreeItemData* item, NMTREEVIEW& change)
{
    const HTREEITEM handle = HandleOf(item);
    const bool expand = change.action == TVE_EXPAND;
    if (expand)
        item->state |= TVIS_EXPANDED;
    else
        item->state &= ~TVIS_EXPANDED;
    ScheduleWidth();
    if (!expand && m_caret && m_caret != item && IsDescendant(m_caret, item))
        ChangeSelection(item, TVC_UNKNOWN);
    if ((item = Find(handle)) != nullptr) {
        change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
        OnItemExpanded(change);
    }
}

void CTreeCtrl::OnViewExpanded(const QModelIndex& index, bool expanded)
{
    if (m_syncing)
        return;
    CTreeItemData* item = Find(ItemFromIndex(index));
    if (!item || ((item->state & TVIS_EXPANDED) != 0) == expanded)
        return;
    const HTREEITEM handle = HandleOf(item);
    NMTREEVIEW change;
    change.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    const BOOL refused = OnItemExpanding(change);
    item = Find(handle);
    if (!item)
        return;
    if (refused) {
        QScopedValueRollback<bool> syncing(m_syncing, true);
        if (expanded)
            QTreeView::collapse(IndexOf(item));
        else
            QTreeView::expand(IndexOf(item));
        return;
    }
    FinishExpansion(item, change);
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM handle)
{
    CTreeItemData* item = Find(handle);
    if (!item)
        return FALSE;
    std::vector<CTreeItemData*> parents;
    for (CTreeItemData* up = item->parent; up && up != &m_model->Root(); up = up->parent)
        parents.push_back(up);
    for (auto up = parents.rbegin(); up != parents.rend(); ++up) {
        if (!((*up)->state & TVIS_EXPANDED))
            ChangeExpansion(*up, TVE_EXPAND);
    }
    item = Find(handle);
    if (!item || !IsShown(item))
        return FALSE;
    scrollTo(IndexOf(item), QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CTreeCtrl::Select(HTREEITEM handle, UINT code)
{
    CTreeItemData* item = Find(handle);
    if (handle && !item)
        return FALSE;
    switch (code) {
    case TVGN_CARET:
        if (item)
            EnsureVisible(handle);
        item = Find(handle);
        if (handle && !item)
            return FALSE;
        ChangeSelection(item, TVC_UNKNOWN);
        return TRUE;
    case TVGN_DROPHILITE:
        if (m_dropTarget && m_dropTarget != item) {
            m_dropTarget->state &= ~TVIS_DROPHILITED;
            m_model->Changed(m_dropTarget);
        }
        m_dropTarget = item;
        if (item) {
            item->state |= TVIS_DROPHILITED;
            m_model->Changed(item);
        }
        // The caret's look depends on whether a drop target shows.
        if (m_caret)
            m_model->Changed(m_caret);
        return TRUE;
    case TVGN_FIRSTVISIBLE:
        if (!item || !IsShown(item))
            return FALSE;
        scrollTo(IndexOf(item), QAbstractItemView::PositionAtTop);
        return TRUE;
    default:
        return FALSE;
    }
}

void CTreeCtrl::ChangeSelection(CTreeItemData* item, UINT action)
{
    CTreeItemData* previous = m_caret;
    if (previous == item)
        return;
    NMTREEVIEW change;
    change.action = action;
    change.itemOld = Describe(previous, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    m_caret = item;
    ShowSelection();
    if (previous)
        m_model->Changed(previous);
    if (item)
        m_model->Changed(item);
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    OnSelChanged(change);
}

void CTreeCtrl::ShowSelection()
{
    QScopedValueRollback<bool> syncing(m_syncing, true);
    const QModelIndex index = IndexOf(m_caret);
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
}

void CTreeCtrl::OnViewCurrentChanged(const QModelIndex& current)
{
    if (m_syncing)
        return;
    CTreeItemData* item = Find(ItemFromIndex(current));
    // Only the user moves the selection: a current row that Qt picks by
    // itself (on gaining the focus, on removing rows) gives way to the caret.
    if (!item || m_inputAction == TVC_UNKNOWN) {
        ShowSelection();
        return;
    }
    ChangeSelection(item, m_inputAction);
}
