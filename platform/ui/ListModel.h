// The list control's rows and columns as Qt's view sees them (internal to
// the control): a flat table whose cells answer with the rows' texts,
// images and the colours the owner's custom drawing chooses, and the
// announcements the control makes as rows and columns come and go. The
// rows themselves, and when the view hears of them, are the control's; the
// delegate draws the cells.
#pragma once

#include "platform/ui/ListCtrl.h"

#include <QAbstractTableModel>

#include <algorithm>

// The rows of the control as a flat table for its view.
class CListModel : public QAbstractTableModel
{
public:
    explicit CListModel(CListCtrl* list)
        : m_list(list)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : m_list->m_viewRows;
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : m_list->GetColumnCount();
    }

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The announcements the control makes; the counts change between them.
    void BeginInsertRows(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginRemoveRows(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemoveRows() { endRemoveRows(); }
    void BeginInsertColumns(int column) { beginInsertColumns(QModelIndex(), column, column); }
    void EndInsertColumns() { endInsertColumns(); }
    void BeginRemoveColumns(int column) { beginRemoveColumns(QModelIndex(), column, column); }
    void EndRemoveColumns() { endRemoveColumns(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void HeaderChanged(int column) { Q_EMIT headerDataChanged(Qt::Horizontal, column, column); }
    // The rows from `first` to `last` may hold other items; they stay where
    // they are.
    void RowsChanged(int first, int last)
    {
        last = std::min(last, rowCount(QModelIndex()) - 1);
        if (first <= last && columnCount(QModelIndex()) > 0)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount(QModelIndex()) - 1));
    }
    // The rows hold other items: an index kept across the change (the
    // view's anchor of a shift-click, its pressed row) would name another
    // item, so each loses its row, as at a reset.
    void ForgetKeptIndexes()
    {
        const QModelIndexList kept = persistentIndexList();
        if (!kept.isEmpty())
            changePersistentIndexList(kept, QModelIndexList(kept.size()));
    }

private:
    QIcon Icon(const CListCtrl::Row& row) const;

    CListCtrl* m_list;
};
