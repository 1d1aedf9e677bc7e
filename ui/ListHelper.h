// What the entry list and the flat result list share: the column layout
// applied to their list control and read back after the user dragged or
// resized columns, the cells of a node's row, and small list utilities.
#pragma once

#include "foundation/StringUtils.h"
#include "model/QbObject.h"
#include "platform/ui/ListCtrl.h"
#include "ui/ColumnLayout.h"

#include <vector>

class CQbObjectColumnComparator;
class CSortMarkKeeper;

// Inserts an item whose text is " " at the index: its index, -1 on failure.
int InsertItemAt(CListCtrl& list, int index);
// Ascending.
IntVector GetSelectedItemIndices(const CListCtrl& list);
int GetFirstSelectedIndex(const CListCtrl& list);
IntVector GetColumnOrder(const CListCtrl& list);
void SetColumnOrder(CListCtrl& list, const IntVector& order);
int GetHeaderItemCount(CListCtrl& list);
// An item of the list that the change selected and that was not selected.
bool IsNewlySelected(const CListCtrl& list, const NMLISTVIEW& change);
// An item of the list that the change gave the focus while it is selected
// and stays so, as a click on one of several selected rows does.
bool GainsFocusWhileSelected(const CListCtrl& list, const NMLISTVIEW& change);
// Sideways pixels, and downwards the scrolled items times the height of the
// first item's row (17 when it has none).
POINT GetListScrollPosition(const CListCtrl& list);
// Where a context menu opens, in screen coordinates: the message's point
// when it has one (both coordinates 0 or more), else the item's place, else
// the client point (5, 5).
POINT GetContextMenuPoint(const CListCtrl& list, int item, POINT messagePoint);
// The mouse cursor over a header item.
bool IsCursorOnHeader(const CListCtrl& list);
// The item whose data is the node; -1 for none.
int FindNodeItem(const CListCtrl& list, const CQbObject* node);
// The items of those of the nodes that have one, ascending, each once.
IntVector FindNodeItems(const CListCtrl& list, const CQbObjectVector& nodes);

template <typename T> class CListHelper;

// The list of a node view: its report columns follow a CColumnLayout.
template <> class CListHelper<CQbObject>
{
public:
    CListHelper() = default;
    CListHelper(const CListHelper&) = delete;
    CListHelper& operator=(const CListHelper&) = delete;

    virtual CListCtrl& GetListCtrl() = 0;
    virtual const CListCtrl& GetListCtrl() const = 0;
    // Rebuilds the rows.
    virtual void Refresh() = 0;
    virtual ~CListHelper() = default;

    // The control's columns become the layout's: widths from the current
    // layout, else the new one, else an equal share of the client width.
    // The current layout stays as it is.
    void SetColumns(const CColumnLayout& layout);
    // Nothing when the layout shows the same ids in the same order as the
    // current one (whatever the widths). Otherwise the columns are rebuilt,
    // the rows refreshed and the selection kept.
    void ApplyLayout(const CColumnLayout& layout);
    // The current layout takes the control's display order and widths.
    void SyncLayoutFromControl();
    CColumnLayout GetColumnLayout();
    const CColumnLayout& GetCurrentLayout() const { return m_layout; }
    void ClearLayout() { m_layout.Clear(); }
    // Fills the row's cells; an index below 0 is the node's index in its
    // folder. Without columns the row shows the title.
    void SetItemTexts(const CColumnLayout& layout, CQbObject* node, int index);
    // The cells a layout fills in each row (the column id and its
    // sub-item), worked out once for a folder's thousands of rows.
    struct CellPlan
    {
        int id;
        int subItem;
    };
    using RowPlan = std::vector<CellPlan>;
    static RowPlan PlanRow(const CColumnLayout& layout);
    void SetItemTexts(const RowPlan& plan, CQbObject* node, int index);
    CQbObjectVector GetSelectedObjects() const;
    CQbObject* GetFirstSelectedObject() const;
    void SetItemsState(const IntVector& indices, UINT state, UINT mask);
    // The indices become the selection, each selected and focused; the
    // first one becomes the selection mark and, with `ensureVisible`, is
    // scrolled into view.
    void SelectItems(const IntVector& indices, bool ensureVisible);
    // With items and none selected: the focused item (the first when none
    // is) becomes the selection, scrolled into view.
    void EnsureSelection();
    // A click on the header item of the sub-item: the comparator sorts by
    // its column, the same column in the other direction, another one
    // ascending, and the mark shows it. False, with nothing changed, when the
    // sub-item shows no column.
    bool SortBySubItem(int subItem, CQbObjectColumnComparator& comparator, CSortMarkKeeper& mark);

protected:
    CColumnLayout m_layout;
};
