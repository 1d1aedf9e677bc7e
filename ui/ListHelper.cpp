/*
 * Small helpers over a list control, and the part the node lists share. CListHelper<CQbObject>
 * keeps m_layout, the column layout last applied. SetColumns builds the control's columns from a
 * layout, SyncLayoutFromControl copies the user's column order and widths back, and SetItemTexts
 * fills rows from a plan made by PlanRow. Each row's item data is its node pointer, set with
 * sub-item 0, and that is how FindNodeItem, GetSelectedObjects and GetFirstSelectedObject get from
 * rows back to nodes.
 */
#include "ui/ListHelper.h"

#include "model/QbIconVisitor.h"
#include "model/QbObjectColumnComparator.h"
#include "ui/ColumnManager.h"
#include "ui/HeaderControls.h"

#include <QCursor>
#include <QHeaderView>

#include <algorithm>
#include <utility>

int InsertItemAt(CListCtrl& list, int index)
{
    return list.InsertItem(index, " ");
}

IntVector GetSelectedItemIndices(const CListCtrl& list)
{
    IntVector indices;
    // Starting at -1 searches from the first item. Each call continues after the last index found,
    // and a negative result ends the loop.
    for (int index = list.GetNextItem(-1, LVNI_SELECTED); index >= 0;
         index = list.GetNextItem(index, LVNI_SELECTED))
        indices.push_back(index);
    return indices;
}

int GetFirstSelectedIndex(const CListCtrl& list)
{
    return list.GetNextItem(-1, LVNI_SELECTED);
}

IntVector GetColumnOrder(const CListCtrl& list)
{
    const std::vector<int> order = list.GetColumnOrderArray();
    return IntVector(order.begin(), order.end());
}

void SetColumnOrder(CListCtrl& list, const IntVector& order)
{
    list.SetColumnOrderArray(std::vector<int>(order.begin(), order.end()));
}

int GetHeaderItemCount(CListCtrl& list)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

bool IsNewlySelected(const CListCtrl& list, const NMLISTVIEW& change)
{
    // An index outside the list, such as -1, never counts.
    return change.iItem >= 0 && change.iItem < list.GetItemCount()
        && (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED);
}

bool GainsFocusWhileSelected(const CListCtrl& list, const NMLISTVIEW& change)
{
    // Example: old state selected and new state selected and focused gives true. Old state none
    // and new state both gives false, since that is a fresh selection.
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    return change.iItem >= 0 && change.iItem < list.GetItemCount()
        && (change.uNewState & both) == both && (change.uOldState & both) == LVIS_SELECTED;
}

POINT GetListScrollPosition(const CListCtrl& list)
{
    RECT row;
    // The vertical scroll position counts items, so it becomes pixels through the row height:
    // position 3 with 17-pixel rows gives 51.
    const int height = list.GetItemRect(0, &row) ? row.bottom - row.top : 17;
    return POINT {list.GetScrollPos(0), list.GetScrollPos(1) * height};
}

POINT GetContextMenuPoint(const CListCtrl& list, int item, POINT messagePoint)
{
    // A point with any negative coordinate is treated as no point, so the item or the fallback is
    // used instead.
    if (messagePoint.x >= 0 && messagePoint.y >= 0)
        return messagePoint;
    POINT point {5, 5};
    if (item >= 0 && item < list.GetItemCount())
        list.GetItemPosition(item, &point);
    list.ClientToScreen(&point);
    return point;
}

bool IsCursorOnHeader(const CListCtrl& list)
{
    // The header scrolls sideways with the rows; Qt's header counts the
    // scroll itself, so the cursor's client point is enough.
    const QPoint cursor = list.mapFromGlobal(QCursor::pos());
    return list.HeaderHitTest(POINT {cursor.x(), cursor.y()}) >= 0;
}

int FindNodeItem(const CListCtrl& list, const CQbObject* node)
{
    // A null node returns -1 without searching, so it never matches an item whose data is null.
    if (!node)
        return -1;
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(node);
    return list.FindItem(find);
}

IntVector FindNodeItems(const CListCtrl& list, const CQbObjectVector& nodes)
{
    IntVector indices;
    for (const CQbObject* node : nodes) {
        const int index = FindNodeItem(list, node);
        if (index >= 0)
            indices.push_back(index);
    }
    // Nodes come as a rule in the list's order: sorting thousands of rows
    // already in order cost as much as finding them.
    if (!std::is_sorted(indices.begin(), indices.end()))
        std::sort(indices.begin(), indices.end());
    // Sorting puts equal indices side by side, so unique drops a node given twice: rows 7, 2, 7
    // give {2, 7}.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

void CListHelper<CQbObject>::SetColumns(const CColumnLayout& layout)
{
    CListCtrl& list = GetListCtrl();
    // Columns are deleted from the last one, so the indices still to be deleted stay valid.
    for (int column = list.GetColumnCount() - 1; column >= 0; --column)
        list.DeleteColumn(column);
    RECT client;
    list.GetClientRect(&client);
    // Example: a 600-pixel client and 4 columns give 150 each; a client too narrow for one pixel
    // per column still gives 1.
    const int share = layout.GetSize() > 0
        ? std::max(static_cast<int>((client.right - client.left) / layout.GetSize()), 1)
        : 1;
    int position = 0;
    for (int id : layout.GetIDsInSubItemOrder()) {
        LVCOLUMN column;
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.text = layout.GetTitle(id);
        // The width from the current layout wins, then the new layout's own; a width below 1
        // counts as none.
        column.cx = m_layout.GetWidth(id);
        if (column.cx < 1)
            column.cx = layout.GetWidth(id);
        if (column.cx < 1)
            column.cx = share;
        column.fmt = layout.GetAlignment(id);
        // Columns are inserted in sub-item order, so each column's index is its sub-item; the
        // display order is set afterwards from the layout.
        list.InsertColumn(position++, column);
    }
    SetColumnOrder(list, layout.GetSubItems());
}

void CListHelper<CQbObject>::ApplyLayout(const CColumnLayout& layout)
{
    if (layout == m_layout)
        return;
    // On first use the new layout also supplies the widths, because SetColumns reads them from
    // m_layout.
    if (!m_layout.IsValid())
        m_layout = layout;
    // Selected indices are taken before the rebuild and reselected by position after the refresh,
    // with the first one scrolled into view.
    const IntVector selected = GetSelectedItemIndices(GetListCtrl());
    SetColumns(layout);
    m_layout = layout;
    // Reading back right away records the widths the control actually gave the columns.
    SyncLayoutFromControl();
    Refresh();
    SelectItems(selected, true);
}

void CListHelper<CQbObject>::SyncLayoutFromControl()
{
    const CListCtrl& list = GetListCtrl();
    // The layout takes the display order first, so each record's sub-item then names the control
    // column whose width it reads.
    m_layout.ReorderBySubItems(GetColumnOrder(list));
    for (int position = 0; position < m_layout.GetSize(); ++position) {
        CColumnRecord& record = m_layout.GetAt(position);
        record.width = list.GetColumnWidth(record.subItem);
    }
}

CColumnLayout CListHelper<CQbObject>::GetColumnLayout()
{
    SyncLayoutFromControl();
    return m_layout;
}

void CListHelper<CQbObject>::SetItemTexts(const CColumnLayout& layout, CQbObject* node, int index)
{
    SetItemTexts(PlanRow(layout), node, index);
}

CListHelper<CQbObject>::RowPlan CListHelper<CQbObject>::PlanRow(const CColumnLayout& layout)
{
    RowPlan plan;
    // A layout without columns shows the title in the item's own cell.
    if (layout.GetSize() == 0) {
        plan.push_back(CellPlan {0, 0});
        return plan;
    }
    for (int id : layout.GetColumnIDs())
        plan.push_back(CellPlan {id, layout.GetSubItemOfID(id)});
    return plan;
}

void CListHelper<CQbObject>::SetItemTexts(const RowPlan& plan, CQbObject* node, int index)
{
    if (!node)
        return;
    if (index < 0)
        index = node->GetIndex();
    CListCtrl& list = GetListCtrl();
    const CColumnManager& columns = GetColumnManager();
    for (const CellPlan& cell : plan) {
        LVITEM item;
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.iSubItem = cell.subItem;
        // Sub-item 0 carries the node pointer as item data, which FindNodeItem and the selection
        // getters read back.
        if (item.iSubItem == 0) {
            item.mask |= LVIF_PARAM;
            item.lParam = reinterpret_cast<LPARAM>(node);
        }
        // Id 0, the title, also carries the icon and overlay the visitor picks. The overlay mask
        // leaves the item's other state bits, such as selection, untouched.
        if (cell.id == 0) {
            CQbIconVisitor icon;
            node->Accept(icon);
            item.mask |= LVIF_IMAGE | LVIF_STATE;
            item.iImage = icon.image;
            item.state = INDEXTOOVERLAYMASK(static_cast<UINT>(icon.overlay));
            item.stateMask = LVIS_OVERLAYMASK;
        }
        item.text = columns.GetColumnText(node, cell.id);
        list.SetItem(std::move(item));
    }
}

CQbObjectVector CListHelper<CQbObject>::GetSelectedObjects() const
{
    const CListCtrl& list = GetListCtrl();
    CQbObjectVector nodes;
    // Each selected row's item data is its node pointer, as SetItemTexts stored it.
    nodes.reserve(static_cast<std::size_t>(list.GetSelectedCount()));
    list.ForEachSelectedItem(
        [&nodes](DWORD_PTR data) { nodes.push_back(reinterpret_cast<CQbObject*>(data)); });
    return nodes;
}

CQbObject* CListHelper<CQbObject>::GetFirstSelectedObject() const
{
    const CListCtrl& list = GetListCtrl();
    const int index = GetFirstSelectedIndex(list);
    return index < 0 ? nullptr : reinterpret_cast<CQbObject*>(list.GetItemData(index));
}

void CListHelper<CQbObject>::SetItemsState(const IntVector& indices, UINT state, UINT mask)
{
    CListCtrl& list = GetListCtrl();
    for (int index : indices)
        list.SetItemState(index, state, mask);
}

void CListHelper<CQbObject>::SelectItems(const IntVector& indices, bool ensureVisible)
{
    if (indices.empty())
        return;
    CListCtrl& list = GetListCtrl();
    // Clearing the old selection and focus first leaves only the given indices selected. An empty
    // list of indices returned earlier, keeping the old selection.
    SetItemsState(GetSelectedItemIndices(list), 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (ensureVisible)
        list.EnsureVisible(indices.front(), TRUE);
    list.SetSelectionMark(indices.front());
    SetItemsState(indices, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CListHelper<CQbObject>::EnsureSelection()
{
    CListCtrl& list = GetListCtrl();
    if (list.GetItemCount() == 0 || list.GetSelectedCount() > 0)
        return;
    const int focused = list.GetNextItem(-1, LVNI_FOCUSED);
    // Example: with no selection and no focused item, row 0 gets selected.
    SelectItems(IntVector {focused >= 0 ? focused : 0}, true);
}

bool CListHelper<CQbObject>::SortBySubItem(
    int subItem, CQbObjectColumnComparator& comparator, CSortMarkKeeper& mark)
{
    // Syncing first maps the clicked sub-item to its column through the order the user set.
    SyncLayoutFromControl();
    const int id = m_layout.GetIDOfSubItem(subItem);
    if (id < 0)
        return false;
    // Example: with the comparator on column 3 ascending, a click on column 3 gives descending and
    // a click on column 5 gives ascending. Only the comparator and the mark change here; the rows
    // are not reordered.
    const bool ascending = id == comparator.GetColumn() ? !comparator.IsAscending() : true;
    comparator = CQbObjectColumnComparator(id, ascending);
    mark.SetSortMark(m_layout, id, ascending);
    return true;
}
