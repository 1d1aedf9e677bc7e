// The list control's columns and its header control: inserting and
// deleting columns (each item's texts follow), their widths and their
// display order, and the header items' formats and bitmaps. The items'
// records are ListCtrl's; the model answers the view with the columns'
// titles and alignments.
#include "platform/ui/ListCtrl.h"

#include "platform/ui/ListModel.h"

#include <QHeaderView>

#include <algorithm>
#include <set>
#include <vector>

int CListCtrl::InsertColumn(int column, const LVCOLUMN& info)
{
    // Brings the view up to the rows before the model reports the column change, so the view and
    // the model agree on the row count while every row's texts are reshaped below.
    Sync();
    const int count = GetColumnCount();
    // An index past the end appends: with 3 columns, 7 becomes 3, and that clamped index is what
    // the caller gets back.
    column = std::clamp(column, 0, count);
    ColumnState state;
    state.format = (info.mask & LVCF_FMT) ? info.fmt : LVCFMT_LEFT;
    // The header takes the column's alignment bits, so LVCFMT_RIGHT (1) gives HDF_STRING |
    // HDF_RIGHT.
    state.headerFormat = HDF_STRING | (state.format & HDF_JUSTIFYMASK);
    if (info.mask & LVCF_TEXT)
        state.title = info.text;
    m_model->BeginInsertColumns(column);
    m_columns.insert(m_columns.begin() + column, state);
    for (int index = 0; index < GetItemCount(); ++index) {
        Row* row = RowAt(index);
        // Rows whose texts are left to the owner keep no texts yet, so there is nothing to shift.
        if (row->textsByCallback)
            continue;
        // Without columns the item's own text stood alone; the first column
        // starts empty, as the control's own cells do.
        if (count == 0)
            row->texts.assign(1, CString());
        else
            row->texts.insert(row->texts.begin() + column, CString());
    }
    m_model->EndInsertColumns();
    // The view's selected ranges end at the old last column.
    m_selectionDirty = m_selectionDirty || m_selectedCount > 0;
    // Without LVCF_WIDTH the column is 100 pixels wide; a negative width becomes 0.
    header()->resizeSection(column, (info.mask & LVCF_WIDTH) ? std::max(info.cx, 0) : 100);
    // Afterwards each column's display position equals its index, so the new column shows at
    // `column` and any earlier dragging of columns is undone.
    for (int i = 0; i <= count; ++i)
        header()->moveSection(header()->visualIndex(i), i);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    const int count = GetColumnCount();
    if (column < 0 || column >= count)
        return FALSE;
    Sync();
    m_model->BeginRemoveColumns(column);
    m_columns.erase(m_columns.begin() + column);
    for (int index = 0; index < GetItemCount(); ++index) {
        Row* row = RowAt(index);
        if (row->textsByCallback)
            continue;
        // A row may hold fewer texts than there are columns, so only an existing text is erased.
        if (column < static_cast<int>(row->texts.size()))
            row->texts.erase(row->texts.begin() + column);
        // At least one text stays: deleting the only column leaves the item one empty text.
        if (row->texts.empty())
            row->texts.emplace_back();
    }
    m_model->EndRemoveColumns();
    // The view's selected ranges still span the removed column and must be rebuilt on the next
    // Sync.
    m_selectionDirty = m_selectionDirty || m_selectedCount > 0;
    // Only count - 1 columns remain; they go back to display order equal to their index.
    for (int i = 0; i + 1 < count; ++i)
        header()->moveSection(header()->visualIndex(i), i);
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    return static_cast<int>(m_columns.size());
}

int CListCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return header()->sectionSize(column);
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    // LayOutNow lets the size hints see the current rows. With contents needing 80 pixels and a
    // header needing 120, AUTOSIZE gives 80 and AUTOSIZE_USEHEADER gives 120.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        LayOutNow();
        int fitted = sizeHintForColumn(column);
        if (width == LVSCW_AUTOSIZE_USEHEADER)
            fitted = std::max(fitted, header()->sectionSizeHint(column));
        width = fitted;
    }
    header()->resizeSection(column, std::max(width, 0));
    return TRUE;
}

std::vector<int> CListCtrl::GetColumnOrderArray() const
{
    std::vector<int> order;
    // After the user drags column 2 to the front of three columns, this gives {2, 0, 1}.
    for (int visual = 0; visual < GetColumnCount(); ++visual)
        order.push_back(header()->logicalIndex(visual));
    return order;
}

BOOL CListCtrl::SetColumnOrderArray(const std::vector<int>& order)
{
    const int count = GetColumnCount();
    const std::set<int> distinct(order.begin(), order.end());
    // The set catches duplicates: {0, 0, 2} with 3 columns has two distinct values and is refused.
    if (static_cast<int>(order.size()) != count || static_cast<int>(distinct.size()) != count
        || (count > 0 && (*distinct.begin() < 0 || *distinct.rbegin() >= count)))
        return FALSE;
    // Positions before `visual` already hold their columns, and moving a column from a later
    // position to `visual` shifts only sections at or after it, so earlier placements stay.
    for (int visual = 0; visual < count; ++visual) {
        const int column = order[static_cast<std::size_t>(visual)];
        header()->moveSection(header()->visualIndex(column), visual);
    }
    return TRUE;
}

void CListCtrl::ShowHeaderItem(int column)
{
    m_model->HeaderChanged(column);
}

BOOL CHeaderCtrl::SubclassWindow(CListCtrl* list)
{
    if (!list)
        return FALSE;
    // Only the list is recorded; the header's items are read from and written to the list's
    // columns.
    m_list = list;
    return TRUE;
}

int CHeaderCtrl::GetItemCount() const
{
    return m_list ? m_list->GetColumnCount() : 0;
}

BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
    if (!m_list || !item || index < 0 || index >= GetItemCount())
        return FALSE;
    // Header items are addressed by column index, not by display position.
    const auto& state = m_list->m_columns[static_cast<std::size_t>(index)];
    if (item->mask & HDI_FORMAT)
        item->fmt = state.headerFormat;
    if (item->mask & HDI_BITMAP)
        item->hbm = state.headerBitmap;
    return TRUE;
}

BOOL CHeaderCtrl::SetItem(int index, const HDITEM& item)
{
    if (!m_list || index < 0 || index >= GetItemCount())
        return FALSE;
    auto& state = m_list->m_columns[static_cast<std::size_t>(index)];
    if (item.mask & HDI_FORMAT)
        state.headerFormat = item.fmt;
    if (item.mask & HDI_BITMAP)
        state.headerBitmap = item.hbm;
    // The model tells the view that this column's header data changed, so the new format and
    // bitmap are shown.
    m_list->ShowHeaderItem(index);
    return TRUE;
}
