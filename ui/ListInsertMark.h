// The mark between two rows of the entry list that shows where a drop would
// insert: a double line along the row's edge with a small arrow at each end,
// drawn over the list while something is dragged.
#pragma once

#include "platform/ui/ListCtrl.h"

// Where the mark is: the list's scroll position when it was placed, and the
// mark's left end and width in client coordinates; x, y and width are -1
// while no mark is shown.
struct CListInsertMarkLocation
{
    int scrollX = 0;
    int scrollY = 0;
    int x = -1;
    int y = -1;
    int width = -1;

    // The mark along the top of the item's row, or along its bottom with
    // `after`, one pixel above the edge. FALSE, with no mark, for an index
    // that is not an item or a row that cannot be had.
    BOOL Compute(const CListCtrl& list, int index, bool after);
    bool IsValid() const { return width >= 0; }
    bool operator==(const CListInsertMarkLocation& other) const;
    bool operator!=(const CListInsertMarkLocation& other) const { return !(*this == other); }
};

class CListInsertMark
{
public:
    // Moves the mark to the item's top edge (bottom edge with `after`); an
    // index that is no item takes the mark away.
    void Set(CListCtrl& list, int index, bool after);
    // Repaints the rows under the mark, where the list's scrolling has taken
    // it, at once.
    void Erase(CListCtrl& list);
    void Draw(CListCtrl& list);
    const CListInsertMarkLocation& GetLocation() const { return m_location; }

private:
    CListInsertMarkLocation m_location;
};
