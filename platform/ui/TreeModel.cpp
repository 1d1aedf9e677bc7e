// The tree control's item model: inserting and removing items as rows, and
// what Qt's view asks of a row (its place, text, image and flags). The
// control decides what to insert and remove; the delegate draws the rows.
#include "platform/ui/TreeModel.h"

#include <QPixmap>

#include <iterator>

void CTreeModel::Insert(
    CTreeItemData* parent, int position, std::vector<std::unique_ptr<CTreeItemData>>& items)
{
    // An empty batch uses no handles and tells the view nothing.
    if (items.empty())
        return;
    for (auto& item : items) {
        // Handles are handed out one after another from m_nextHandle before the view hears of the
        // rows.
        item->handle = m_nextHandle++;
        item->parent = parent;
    }
    const int count = static_cast<int>(items.size());
    // For example, three items at position 2 are announced as rows 2 to 4 under the parent's
    // index.
    beginInsertRows(IndexOf(parent), position, position + count - 1);
    // The map holds raw pointers to the items. They stay valid after the move into children,
    // because only the unique_ptrs move, not the items.
    for (const auto& item : items)
        m_handles.emplace(item->handle, item.get());
    parent->children.insert(parent->children.begin() + position,
        std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    // Every sibling from position onward gets its new row, so the later siblings shift by the
    // number inserted.
    Renumber(parent, position);
    endInsertRows();
}

void CTreeModel::Remove(CTreeItemData* item)
{
    CTreeItemData* parent = item->parent;
    const int row = item->row;
    beginRemoveRows(IndexOf(parent), row, row);
    // The handles of the item and of its whole subtree are dropped first, because the erase that
    // follows destroys that subtree.
    Forget(item);
    parent->children.erase(parent->children.begin() + row);
    Renumber(parent, row);
    endRemoveRows();
}

void CTreeModel::Clear()
{
    beginResetModel();
    // m_nextHandle is not reset, so handles given out before the clear never come back.
    m_root.children.clear();
    m_handles.clear();
    endResetModel();
}

QModelIndex CTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const CTreeItemData* owner = parent.isValid() ? ItemOf(parent) : &m_root;
    // Only column 0 exists. A row outside the owner's children gives an invalid index.
    if (column != 0 || row < 0 || row >= static_cast<int>(owner->children.size()))
        return QModelIndex();
    return IndexOf(owner->children[static_cast<std::size_t>(row)].get());
}

QModelIndex CTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    // For a top-level item the parent is the root, which IndexOf turns into the invalid index.
    return IndexOf(ItemOf(child)->parent);
}

int CTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const CTreeItemData* owner = parent.isValid() ? ItemOf(parent) : &m_root;
    return static_cast<int>(owner->children.size());
}

bool CTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_root.children.empty();
    if (parent.column() > 0)
        return false;
    const CTreeItemData* item = ItemOf(parent);
    // A nonzero cChildren lets an item report children before any are inserted.
    return !item->children.empty() || item->cChildren != 0;
}

QVariant CTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const CTreeItemData* item = ItemOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->text;
    case Qt::DecorationRole: {
        const QPixmap image = m_control.ImageOf(item);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags CTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Editable only while the control has TVS_EDITLABELS; the delegate still asks the control's
    // owner before an edit starts.
    if (m_control.GetStyle() & TVS_EDITLABELS)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void CTreeModel::Renumber(CTreeItemData* parent, int from)
{
    // from is the first row whose place may have changed; rows before it keep their numbers.
    for (std::size_t i = static_cast<std::size_t>(from); i < parent->children.size(); ++i)
        parent->children[i]->row = static_cast<int>(i);
}

void CTreeModel::Forget(const CTreeItemData* item)
{
    m_handles.erase(item->handle);
    for (const auto& child : item->children)
        Forget(child.get());
}
