/*
 * Keeps the items of a tree control in step with a tree of CQbObject folders. m_items maps each
 * folder node to its item and a flag telling whether the node's child folders have been inserted
 * under it. Only nodes with a children vector get items. New items always go in as runs through
 * InsertFolderRun. With lazy filling a folder's children wait until FillFolderChildren is called,
 * for instance through EnsureFolderItem, which fills each ancestor down to a node. Without lazy
 * filling the whole subtree below each new item goes in at once. FindEntry checks each entry
 * against the item's data before trusting it.
 */
#include "ui/TreeHelper.h"

#include "model/QbIconVisitor.h"

#include <algorithm>
#include <vector>

const CTreeHelper<CQbObject>::ItemEntry* CTreeHelper<CQbObject>::FindEntry(
    const CQbObject* node) const
{
    auto found = m_items.find(node);
    if (found == m_items.end())
        return nullptr;
    // An entry whose item is gone, or holds another node, names nothing: a
    // new node may live where a forgotten one was.
    const HTREEITEM item = found->second.item;
    // GetTreeCtrl is not const; the control is only read here.
    CTreeCtrl& tree = const_cast<CTreeHelper*>(this)->GetTreeCtrl();
    if (tree.GetItemData(item) != reinterpret_cast<DWORD_PTR>(node))
        return nullptr;
    return &found->second;
}

HTREEITEM CTreeHelper<CQbObject>::FindItem(const CQbObject* node) const
{
    const ItemEntry* entry = FindEntry(node);
    return entry ? entry->item : nullptr;
}

CQbTreeHelper::CQbTreeHelper(bool fillLazily)
    : m_fillLazily(fillLazily)
{
}

BOOL CQbTreeHelper::IsTreeNode(const CQbObject* node) const
{
    // A node with a children vector is a folder even when that vector is empty.
    return node && node->GetChildren() != nullptr;
}

TVITEM CQbTreeHelper::FillFolderItem(CQbObject* node) const
{
    CQbIconVisitor icon;
    node->Accept(icon);
    TVITEM item;
    item.mask
        = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
    item.text = node->GetDisplayTitle();
    item.iImage = icon.image;
    // Only a folder icon has a selected image of its own; other icons take image 0.
    item.iSelectedImage = icon.isFolder ? icon.selectedImage : 0;
    item.state = INDEXTOOVERLAYMASK(static_cast<UINT>(icon.overlay));
    item.stateMask = TVIS_OVERLAYMASK;
    // The control only asks whether the item has children: the first
    // sub-folder answers. A folder of favorites alone is often the first
    // look at each of them since the tree was read: the next ones are
    // fetched while this one is looked at.
    item.cChildren = 0;
    if (const CQbObjectVector* children = node->GetChildren()) {
        constexpr std::size_t kAhead = 24;
        const std::size_t size = children->size();
        // The loop stops at the first child folder; a cChildren of 1 lets the control show an
        // expand button without the children being inserted yet.
        for (std::size_t i = 0; i < size && !item.cChildren; ++i) {
            if (i + kAhead < size)
                __builtin_prefetch((*children)[i + kAhead]);
            item.cChildren = IsTreeNode((*children)[i]) ? 1 : 0;
        }
    }
    item.lParam = reinterpret_cast<LPARAM>(node);
    return item;
}

HTREEITEM CQbTreeHelper::InsertFolderItem(HTREEITEM parent, HTREEITEM after, CQbObject* node)
{
    // A null parent means the root. The run skips a node that is not a folder or already has an
    // item, and then returns nothing, so the result is null.
    const std::vector<HTREEITEM> made = InsertFolderRun(parent ? parent : TVI_ROOT, after, {node});
    return made.empty() ? nullptr : made.front();
}

void CQbTreeHelper::FillFolderChildren(CQbObject* node)
{
    auto* entry = const_cast<ItemEntry*>(FindEntry(node));
    if (!entry || entry->filled)
        return;
    // Marked before the run, so the node counts as filled whatever the run inserts.
    entry->filled = true;
    InsertFolderRun(entry->item, TVI_LAST, *node->GetChildren());
}

std::vector<HTREEITEM> CQbTreeHelper::InsertFolderRun(
    HTREEITEM parent, HTREEITEM after, const CQbObjectVector& nodes)
{
    // The items go in as one insertion: the view lays its rows out once for
    // them all.
    std::vector<CQbObject*> made;
    std::vector<TVITEM> items;
    for (CQbObject* node : nodes) {
        // A node that already has an item is not inserted twice; `made` and `items` stay parallel,
        // one entry per item to insert.
        if (IsTreeNode(node) && !FindItem(node)) {
            made.push_back(node);
            items.push_back(FillFolderItem(node));
        }
    }
    std::vector<HTREEITEM> inserted;
    if (made.empty()
        || !GetTreeCtrl().InsertItems(parent, after, items.data(), items.size(), inserted))
        return {};
    // Each inserted[i] is taken as the item of made[i], in order.
    for (std::size_t i = 0; i < made.size(); ++i)
        m_items[made[i]] = ItemEntry {inserted[i], false};
    // Eager mode fills each new folder in turn, which recurses through InsertFolderRun until the
    // whole subtree is in.
    if (!m_fillLazily) {
        for (CQbObject* node : made)
            FillFolderChildren(node);
    }
    return inserted;
}

void CQbTreeHelper::InsertFolderItems(const CQbObjectVector& nodes)
{
    for (CQbObject* node : nodes) {
        if (!IsTreeNode(node) || FindItem(node))
            continue;
        const ItemEntry* parent = FindEntry(node->GetParent());
        // A folder whose parent is not filled is left out: filling that parent later inserts it
        // with its siblings.
        if (!parent || !parent->filled)
            continue;
        // With no earlier sibling folder that has an item, the node goes first under its parent.
        InsertFolderItem(parent->item, GetInsertAfter(node, TVI_FIRST), node);
    }
}

HTREEITEM CQbTreeHelper::GetInsertAfter(const CQbObject* node, HTREEITEM defaultItem) const
{
    const CQbObject* parent = node->GetParent();
    const CQbObjectVector* siblings = parent ? parent->GetChildren() : nullptr;
    if (!siblings)
        return defaultItem;
    // Starting from the node and going towards the front, the nearest earlier sibling folder with
    // an item is the one to insert after. For siblings [A, x, C, node], where A and C are folders,
    // C's item is taken, or A's if C has none.
    auto at = std::find(siblings->rbegin(), siblings->rend(), node);
    for (++at; at < siblings->rend(); ++at) {
        if (!IsTreeNode(*at))
            continue;
        if (HTREEITEM item = FindItem(*at))
            return item;
    }
    return defaultItem;
}

HTREEITEM CQbTreeHelper::EnsureFolderItem(CQbObject* node)
{
    if (!IsTreeNode(node))
        return nullptr;
    // The ancestors without items, nearest first.
    std::vector<CQbObject*> missing;
    CQbObject* up = node;
    // Climbs until an ancestor that already has an item; every node passed on the way lacks one.
    while (up && !FindItem(up)) {
        missing.push_back(up);
        up = up->GetParent();
    }
    if (!up)
        return nullptr;
    // Working down from the top, filling each parent inserts the next missing node. For R (with an
    // item) > F > N, missing is [N, F]: filling R inserts F, then filling F inserts N.
    for (auto next = missing.rbegin(); next != missing.rend(); ++next) {
        FillFolderChildren(up);
        up = *next;
        // The fill can leave the node out, for example when its parent had been filled before the
        // node was added.
        if (!FindItem(up))
            return nullptr;
    }
    return FindItem(node);
}

void CQbTreeHelper::DeleteItemOf(CQbObject* node)
{
    const HTREEITEM item = FindItem(node);
    if (!item)
        return;
    GetTreeCtrl().DeleteItem(item);
    // The control deletes the item with its subtree; ForgetItems drops the entries of that whole
    // subtree.
    ForgetItems(node);
}

void CQbTreeHelper::ForgetItems(CQbObject* node)
{
    auto found = m_items.find(node);
    if (found == m_items.end())
        return;
    const bool filled = found->second.filled;
    m_items.erase(found);
    // Only a filled item has child items to forget.
    if (!filled)
        return;
    // The entry is already erased before the recursion, and only folder children can have entries.
    if (const CQbObjectVector* children = node->GetChildren()) {
        for (CQbObject* child : *children) {
            if (IsTreeNode(child))
                ForgetItems(child);
        }
    }
}

void CQbTreeHelper::ClearItems()
{
    GetTreeCtrl().DeleteAllItems();
    m_items.clear();
}
