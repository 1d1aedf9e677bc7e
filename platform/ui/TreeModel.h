// The tree control's items and the item model that shows them to Qt's view
// (internal to the control): the items' records, their handles and their
// rows. What the items mean to the control's owner (handles given out,
// states, expansion, the caret) is the control's; how they are drawn is the
// delegate's.
#pragma once

#include "platform/ui/TreeCtrl.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// One item of the control. The model index of an item points at it.
struct CTreeItemData
{
    std::uintptr_t handle = 0;
    CTreeItemData* parent = nullptr;
    std::vector<std::unique_ptr<CTreeItemData>> children;
    // The item's place among its parent's children.
    int row = 0;
    QString text;
    int image = 0;
    int selectedImage = 0;
    // TVIS_CUT, TVIS_DROPHILITED, TVIS_EXPANDED and the overlay
    // bits; TVIS_SELECTED is the caret's.
    UINT state = 0;
    int cChildren = 0;
    LPARAM data = 0;
    // The label text's width in pixels; -1 until measured.
    mutable int textWidth = -1;
    // The width the column allows for the text: measured, or summed from
    // the advances of its characters; -1 until known.
    mutable int columnWidth = -1;
};

inline bool IsDescendant(const CTreeItemData* item, const CTreeItemData* ancestor)
{
    for (const CTreeItemData* up = item; up; up = up->parent) {
        if (up == ancestor)
            return true;
    }
    return false;
}

// The items as Qt sees them: one column; the model index's pointer is the
// item. Each item keeps its row, so finding an index never searches.
class CTreeModel : public QAbstractItemModel
{
public:
    explicit CTreeModel(CTreeCtrl& control)
        : m_control(control)
    {
    }

    CTreeItemData& Root() { return m_root; }
    const CTreeItemData& Root() const { return m_root; }

    CTreeItemData* Find(std::uintptr_t handle) const
    {
        auto found = m_handles.find(handle);
        return found != m_handles.end() ? found->second : nullptr;
    }

    QModelIndex IndexOf(const CTreeItemData* item) const
    {
        if (!item || item == &m_root)
            return QModelIndex();
        return createIndex(item->row, 0, const_cast<CTreeItemData*>(item));
    }

    static CTreeItemData* ItemOf(const QModelIndex& index)
    {
        return static_cast<CTreeItemData*>(index.internalPointer());
    }

    // The items go in at `position` in their order, told to the view as
    // one insertion of rows.
    void Insert(
        CTreeItemData* parent, int position, std::vector<std::unique_ptr<CTreeItemData>>& items);
    void Remove(CTreeItemData* item);
    void Clear();

    void Changed(const CTreeItemData* item)
    {
        const QModelIndex index = IndexOf(item);
        if (index.isValid())
            Q_EMIT dataChanged(index, index);
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static void Renumber(CTreeItemData* parent, int from);
    void Forget(const CTreeItemData* item);

    CTreeCtrl& m_control;
    CTreeItemData m_root;
    std::unordered_map<std::uintptr_t, CTreeItemData*> m_handles;
    // Handles are never given twice, so a deleted item's handle stays dead.
    std::uintptr_t m_nextHandle = 1;
};
