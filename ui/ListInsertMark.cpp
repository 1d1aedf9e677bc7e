/*
 * Draws an insertion line before or after a list row as an overlay. The location remembers the row
 * edge in client coordinates together with the scroll position at that moment. Set erases the old
 * mark when the location changed, then draws the new one.
 */
#include "ui/ListInsertMark.h"

#include "ui/ListHelper.h"

BOOL CListInsertMarkLocation::Compute(const CListCtrl& list, int index, bool after)
{
    const POINT scroll = GetListScrollPosition(list);
    scrollX = scroll.x;
    scrollY = scroll.y;
    // A failed compute leaves -1 here instead of a stale position.
    x = y = width = -1;
    RECT row;
    if (index < 0 || index >= list.GetItemCount() || !list.GetItemRect(index, &row))
        return FALSE;
    x = row.left + 2;
    width = row.right - row.left;
    // Example: a row from 40 to 57 gives y 39 before it and 56 after it.
    y = (after ? row.bottom : row.top) - 1;
    return TRUE;
}

bool CListInsertMarkLocation::operator==(const CListInsertMarkLocation& other) const
{
    // Scroll counts too, so the same row after scrolling is erased and redrawn.
    return scrollX == other.scrollX && scrollY == other.scrollY && x == other.x && y == other.y
        && width == other.width;
}

void CListInsertMark::Set(CListCtrl& list, int index, bool after)
{
    CListInsertMarkLocation location;
    if (!location.Compute(list, index, after) || location != m_location)
        Erase(list);
    m_location = location;
    if (m_location.IsValid())
        Draw(list);
}

void CListInsertMark::Erase(CListCtrl& list)
{
    if (!m_location.IsValid())
        return;
    // The mark has moved with the scroll since it was drawn: 17 pixels scrolled down puts it 17
    // pixels higher.
    const int scrolled = GetListScrollPosition(list).y - m_location.scrollY;
    // The band from y-3 to y+4 covers the end shapes (y-2 to y+3) and the two-pixel line.
    const RECT area {m_location.x, m_location.y - 3 - scrolled, m_location.x + m_location.width,
        m_location.y + 4 - scrolled};
    // What the mark drew stays on the list until taken away.
    list.SetOverlay({});
    list.InvalidateRect(&area, TRUE);
    list.UpdateWindow();
}

void CListInsertMark::Draw(CListCtrl& list)
{
    const int x = m_location.x;
    const int y = m_location.y;
    // Example: x 2 and width 300 put the right end at 300.
    const int xr = x + m_location.width - 2;
    CListCtrl::COverlay mark;
    mark.polygons.push_back({{x, y - 2}, {x, y + 3}, {x + 2, y + 1}, {x + 2, y}});
    mark.polygons.push_back({{xr, y - 2}, {xr, y + 3}, {xr - 2, y + 1}, {xr - 2, y}});
    mark.lines.push_back({{x, y}, {xr, y}});
    mark.lines.push_back({{x, y + 1}, {xr, y + 1}});
    list.SetOverlay(mark);
}
