// The list control's item states, selection and focus: set by the owner or
// by the user through the view, each change told to the control's handlers
// as the system's list notifies its owner, and read back (GetNextItem, the
// selected items, the selection mark). The view learns of the owner's
// changes through ListCtrlView's Sync; the items' records are ListCtrl's.
#include "platform/ui/ListCtrl.h"

#include "platform/ui/ListRows.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

void CListCtrl::SetRowSelected(int index, Row* row, bool selected, const Row* focusedBefore)
{
    if (((row->state & LVIS_SELECTED) != 0) == selected)
        return;
    NMLISTVIEW change;
    change.iItem = index;
    change.uOldState = (row->state & LVIS_SELECTED) | (row == focusedBefore ? LVIS_FOCUSED : 0);
    row->state ^= LVIS_SELECTED;
    m_selectedCount += selected ? 1 : -1;
    change.uNewState = (row->state & LVIS_SELECTED) | (row == m_focused ? LVIS_FOCUSED : 0);
    m_selectionDirty = true;
    ScheduleSync();
    RepaintRow(index);
    OnItemChanged(change);
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    if (index == -1) {
        // By index: a handler may delete items while it is told.
        for (int each = 0; each < GetItemCount(); ++each)
            SetItemState(each, state, mask);
        return TRUE;
    }
    Row* row = RowAt(index);
    if (!row)
        return FALSE;
    const UINT looks = LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK;
    if (const UINT changed = (row->state ^ state) & mask & looks) {
        row->state ^= changed;
        RepaintRow(index);
    }
    if (mask & LVIS_FOCUSED) {
        Row* focused = (state & LVIS_FOCUSED) ? row : (m_focused == row ? nullptr : m_focused);
        if (focused != m_focused) {
            Row* previous = m_focused;
            m_focused = focused;
            m_focusDirty = true;
            ScheduleSync();
            TellFocusMoved(previous, focused);
            // A handler may have deleted the row.
            if (RowAt(index) != row)
                return TRUE;
        }
    }
    if (mask & LVIS_SELECTED)
        SetRowSelected(index, row, (state & LVIS_SELECTED) != 0, m_focused);
    return TRUE;
}

void CListCtrl::TellFocus(Row* row, bool gained)
{
    NMLISTVIEW change;
    change.iItem = IndexOf(row);
    const UINT selected = row->state & LVIS_SELECTED;
    change.uOldState = selected | (gained ? 0 : LVIS_FOCUSED);
    change.uNewState = selected | (gained ? LVIS_FOCUSED : 0);
    OnItemChanged(change);
}

void CListCtrl::TellFocusMoved(Row* previous, Row* now)
{
    if (previous)
        TellFocus(previous, false);
    // A handler may have moved the focus on, or deleted the row.
    if (now && m_focused == now)
        TellFocus(now, true);
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    Row* row = RowAt(index);
    if (!row)
        return 0;
    UINT state = row->state;
    if (row == m_focused)
        state |= LVIS_FOCUSED;
    return state & mask;
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    if (flags & LVNI_FOCUSED) {
        if (!m_focused || ((flags & LVNI_SELECTED) && !(m_focused->state & LVIS_SELECTED)))
            return -1;
        const int focused = IndexOf(m_focused);
        return focused > start ? focused : -1;
    }
    if ((flags & LVNI_SELECTED) && m_selectedCount == 0)
        return -1;
    for (int index = std::max(start + 1, 0); index < GetItemCount(); ++index) {
        if (!(flags & LVNI_SELECTED) || (m_rows->At(index)->state & LVIS_SELECTED))
            return index;
    }
    return -1;
}

int CListCtrl::GetSelectedCount() const
{
    return m_selectedCount;
}

void CListCtrl::ForEachSelectedItem(const std::function<void(DWORD_PTR)>& visit) const
{
    int left = m_selectedCount;
    for (int index = 0; left > 0 && index < GetItemCount(); ++index) {
        const Row* row = m_rows->At(index);
        if (row->state & LVIS_SELECTED) {
            --left;
            visit(row->data);
        }
    }
}

int CListCtrl::SetSelectionMark(int index)
{
    const int previous = m_selectionMark;
    m_selectionMark = index;
    return previous;
}

void CListCtrl::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_syncing)
        return;
    auto rowsOf = [](const QItemSelection& selection) {
        std::set<int> rows;
        for (const QItemSelectionRange& range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.insert(row);
        }
        return rows;
    };
    // The view makes a row current before it tells of the selection that
    // goes with it: a row that becomes selected and focused is told once
    // with both, as the control tells it.
    // A focus the owner set since the last sync stays: the view's current
    // row is older.
    Row* previous = m_focused;
    const QModelIndex current = selectionModel()->currentIndex();
    if (!m_focusDirty)
        m_focused = current.isValid() ? RowAt(current.row()) : nullptr;
    // The rows first, then the notifications: a handler may change them.
    std::vector<std::pair<Row*, bool>> changes;
    for (int row : rowsOf(deselected)) {
        if (Row* each = RowAt(row))
            changes.emplace_back(each, false);
    }
    for (int row : rowsOf(selected)) {
        if (Row* each = RowAt(row))
            changes.emplace_back(each, true);
    }
    if (previous != m_focused) {
        auto selectionChanges = [&changes](const Row* row) {
            return std::any_of(changes.begin(), changes.end(),
                [row](const std::pair<Row*, bool>& change) { return change.first == row; });
        };
        TellFocusMoved(previous && !selectionChanges(previous) ? previous : nullptr,
            m_focused && !selectionChanges(m_focused) ? m_focused : nullptr);
    }
    for (const auto& [row, on] : changes) {
        const int index = IndexOf(row);
        if (RowAt(index) != row)
            continue;
        const bool wasDirty = m_selectionDirty;
        SetRowSelected(index, row, on, previous);
        // The view has this selection already.
        m_selectionDirty = wasDirty;
    }
}

void CListCtrl::OnCurrentChanged(const QModelIndex& current)
{
    if (m_syncing)
        return;
    Row* now = current.isValid() ? RowAt(current.row()) : nullptr;
    // Told already with the selection that came with it.
    if (now == m_focused)
        return;
    Row* previous = m_focused;
    m_focused = now;
    TellFocusMoved(previous, now);
}
