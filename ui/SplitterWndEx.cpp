#include "ui/SplitterWndEx.h"

#include "platform/ui/WindowClasses.h"

#include <algorithm>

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
    QList<int> remaining = sizes();
    // Before the splitter has its real size the pane has none to keep: it
    // comes back at its ideal size.
    const int kept = HasRealSize() ? remaining.takeAt(position) : -1;
    if (kept < 0)
        remaining.removeAt(position);
    (byRow ? m_keptHeight : m_keptWidth) = kept;
    // The last shown pane takes the room, and that of the handle that goes,
    // as the class library lays out.
    remaining.last() += std::max(kept, 0) + handleWidth();
    remaining.append(0);
    pane->hide();
    // Past the shown panes: their positions and identifiers close up.
    insertWidget(count() - 1, pane);
    hidden = index;
    --shown;
    UpdateStretch();
    setSizes(remaining);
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
    QList<int> current = sizes();
    current.removeLast();
    QWidget* pane = widget(count() - 1);
    int kept = byRow ? m_keptHeight : m_keptWidth;
    if (kept < 0)
        kept = std::max(IdealSize(pane, Length()), 0);
    ++shown;
    insertWidget(hidden, pane);
    UpdateStretch();
    // The shown panes keep their sizes; the pane that took the hidden one's
    // room and its handle's (the last, or the one before it when the last
    // comes back) gives them back.
    current.insert(hidden, kept);
    const int last = static_cast<int>(current.size()) - 1;
    const int taker = hidden < last ? last : hidden - 1;
    if (taker >= 0)
        current[taker] = std::max(current[taker] - kept - handleWidth(), 0);
    pane->show();
    setSizes(current);
    hidden = -1;
    RenumberPanes(byRow);
    RecalcLayout();
    return TRUE;
}
