#include "ui/SplitterWndEx.h"

#include "platform/ui/WindowClasses.h"

BOOL CSplitterWndEx::HideColumn(int index)
{
    return HidePane(false, index);
}

BOOL CSplitterWndEx::HideRow(int index)
{
    return HidePane(true, index);
}

BOOL CSplitterWndEx::ShowColumn()
{
    return ShowPane(false);
}

BOOL CSplitterWndEx::ShowRow()
{
    return ShowPane(true);
}

void CSplitterWndEx::RenumberPanes(bool byRow)
{
    for (int i = 0; i < count(); ++i) {
        // Positions run along the dimension that hides and shows: with one
        // of two columns hidden, one column is left, yet the hidden pane
        // is in the second column, not the second row.
        const int row = byRow ? i : 0;
        const int col = byRow ? 0 : i;
        ::SetDlgCtrlID(widget(i), static_cast<int>(IdFromRowCol(row, col)));
    }
}

BOOL CSplitterWndEx::HidePane(bool byRow, int index)
{
    int& shown = byRow ? m_rows : m_cols;
    int& hidden = byRow ? m_hiddenRow : m_hiddenColumn;
    if (hidden >= 0 || index < 0 || index >= shown || shown < 2)
        return FALSE;
    int activeRow = -1;
    int activeCol = -1;
    if (GetActivePane(&activeRow, &activeCol) && (byRow ? activeRow : activeCol) == index) {
        const int next = index + 1 < shown ? index + 1 : 0;
        if (byRow)
            SetActivePane(next, activeCol);
        else
            SetActivePane(activeRow, next);
    }
    const int position = byRow ? Index(index, 0) : Index(0, index);
    QWidget* pane = widget(position);
    // The size the user left the pane at, also when a window smaller than
    // the one it was left in shows it in proportion; it comes back at it.
    // Before the splitter has its real size the pane has none, and comes
    // back at its ideal size.
    const int kept = HasRealSize() ? GetHeldSize(pane) : -1;
    (byRow ? m_keptHeight : m_keptWidth) = kept;
    if (kept >= 0)
        HoldSize(pane, kept);
    pane->hide();
    // Past the shown panes: their positions and identifiers close up, and
    // the last shown one takes the room.
    insertWidget(count() - 1, pane);
    hidden = index;
    --shown;
    UpdateStretch();
    RenumberPanes(byRow);
    RecalcLayout();
    return TRUE;
}

BOOL CSplitterWndEx::ShowPane(bool byRow)
{
    int& shown = byRow ? m_rows : m_cols;
    int& hidden = byRow ? m_hiddenRow : m_hiddenColumn;
    if (hidden < 0)
        return FALSE;
    QWidget* pane = widget(count() - 1);
    ++shown;
    insertWidget(hidden, pane);
    UpdateStretch();
    pane->show();
    hidden = -1;
    RenumberPanes(byRow);
    // Every pane takes the size it holds again, the last the rest, or all
    // of them their proportions in a splitter too small for them.
    RecalcLayout();
    return TRUE;
}
