// What the trees of node folders share (the document window's folder tree
// and the folder picker): the map from each node to its tree item, and the
// filling of the items from the nodes, so that the items always follow the
// child order of the document.
//
// A lazy helper makes an item's child items only when they are first needed
// (the item is expanded, or a node below it is selected or shown), so that a
// tree of thousands of folders opens at once; until then the item's child
// flag shows its expand button.
#pragma once

#include "model/QbObject.h"
#include "platform/ui/TreeCtrl.h"

#include <unordered_map>
#include <vector>

template <typename T> class CTreeHelper;

template <> class CTreeHelper<CQbObject>
{
public:
    CTreeHelper() = default;
    CTreeHelper(const CTreeHelper&) = delete;
    CTreeHelper& operator=(const CTreeHelper&) = delete;

    virtual CTreeCtrl& GetTreeCtrl() = 0;
    virtual ~CTreeHelper() = default;

    // The node's item; null when it has none.
    HTREEITEM FindItem(const CQbObject* node) const;

protected:
    struct ItemEntry
    {
        HTREEITEM item = nullptr;
        bool filled = false;
    };

    // The live entry of the node; null when it has none.
    const ItemEntry* FindEntry(const CQbObject* node) const;

    std::unordered_map<const CQbObject*, ItemEntry> m_items;
};

class CQbTreeHelper : public CTreeHelper<CQbObject>
{
public:
    // `fillLazily`: child items come when first needed, not with their parent.
    explicit CQbTreeHelper(bool fillLazily = false);

    // True exactly for nodes with a child list (folders, virtual folders):
    // only they get items.
    virtual BOOL IsTreeNode(const CQbObject* node) const;

    // The item record of a node: its display title, the image, selected image
    // and overlay its icon visitor gives, a child flag (1 when a child gets
    // an item), and the node as item data.
    TVITEM FillFolderItem(CQbObject* node) const;
    // Inserts the node's item under `parent` after `after` (unless the node
    // gets none, or has one), with its children's items unless filling is
    // lazy; null when no item was made.
    HTREEITEM InsertFolderItem(HTREEITEM parent, HTREEITEM after, CQbObject* node);
    // Items for new nodes, each in its place among its siblings' items; a
    // node whose parent has no child items yet gets its item when they come.
    void InsertFolderItems(const CQbObjectVector& nodes);
    // The item of the nearest sibling before the node that has one;
    // `defaultItem` when none has.
    HTREEITEM GetInsertAfter(const CQbObject* node, HTREEITEM defaultItem) const;
    // Makes the child items of the node's item when they are not there yet.
    void FillFolderChildren(CQbObject* node);
    // The node's item, made with those of its ancestors' children when
    // needed; null when the node gets none or its root has no item.
    HTREEITEM EnsureFolderItem(CQbObject* node);
    // The node's item is deleted (with its children's) and forgotten.
    void DeleteItemOf(CQbObject* node);
    // The map entries of the node and of its descendants are dropped; the
    // control's items are the caller's.
    void ForgetItems(CQbObject* node);
    // Every item and entry goes.
    void ClearItems();

private:
    // Items for those of `nodes` that get one and have none, under `parent`
    // after `after`, in their order and told to the control as one
    // insertion, each with its children's items unless filling is lazy; the
    // handles made.
    std::vector<HTREEITEM> InsertFolderRun(
        HTREEITEM parent, HTREEITEM after, const CQbObjectVector& nodes);

    bool m_fillLazily;
};
