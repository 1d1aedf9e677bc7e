// A splitter that can hide one of its columns and one of its rows and show
// them again where they were, at the size they had. While a pane is hidden
// it sits past the last shown position, so the shown panes keep the
// positions and pane identifiers of a splitter without it.
#pragma once

#include "platform/afx/SplitterWnd.h"

class CSplitterWndEx : public CSplitterWnd
{
public:
    CSplitterWndEx() = default;

    // FALSE for an index outside the shown columns (rows), while one is
    // hidden already, or when it is the only one.
    BOOL HideColumn(int index);
    BOOL HideRow(int index);
    // FALSE when nothing is hidden.
    BOOL ShowColumn();
    BOOL ShowRow();

    int GetHiddenColumn() const { return m_hiddenColumn; }
    int GetHiddenRow() const { return m_hiddenRow; }
    // The kept width (height) of the hidden column (row); -1 when none is
    // hidden, or when it was hidden before the splitter had its real size
    // (it comes back at its ideal size then).
    int GetHiddenColumnWidth() const { return m_hiddenColumn < 0 ? -1 : m_keptWidth; }
    int GetHiddenRowHeight() const { return m_hiddenRow < 0 ? -1 : m_keptHeight; }

private:
    // `byRow`: the rows are the panes (a column of rows), else the columns.
    BOOL HidePane(bool byRow, int index);
    BOOL ShowPane(bool byRow);
    // Every shown pane takes the identifier of its position, the hidden one
    // that of the position just past the last.
    void RenumberPanes(bool byRow);

    int m_hiddenColumn = -1;
    int m_hiddenRow = -1;
    int m_keptWidth = 0;
    int m_keptHeight = 0;
};
