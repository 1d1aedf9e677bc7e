// Dragging and dropping in the entry list: where a drop at a point goes
// (before a row, onto a folder, after the last row), the insert mark and the
// highlighted folder that show it, the scrolling near the edges, and handing
// a drag or a drop to the editing controller. The rows themselves are
// QbListView.cpp's.
#include "ui/QbListView.h"

#include "document/DropParsers.h"
#include "document/QbEditor.h"
#include "platform/afx/App.h"

#include <QCursor>
#include <algorithm>

CObjectSelection CQbListView::GetDropLocation()
{
    POINT point;
    if (m_dropPoint) {
        point = *m_dropPoint;
    } else {
        const QPoint cursor = QCursor::pos();
        point = POINT {cursor.x(), cursor.y()};
        GetListCtrl().ScreenToClient(&point);
    }
    CQbObject* folder = m_shownFolder;
    const auto [index, kind] = HitTestDrop(point);
    CQbObject* node = index >= 0 ? NodeAt(index) : nullptr;
    if (!node)
        return CObjectSelection(folder, nullptr);
    switch (kind) {
    case DROP_BEFORE:
        return CObjectSelection(folder, node);
    case DROP_ONTO:
        if (const CQbObjectVector* children = node->GetChildren())
            return CObjectSelection(node, children->empty() ? nullptr : children->front());
        return CObjectSelection(folder, node);
    case DROP_AFTER:
        return CObjectSelection(
            folder, index + 1 < GetListCtrl().GetItemCount() ? NodeAt(index + 1) : nullptr);
    default:
        return CObjectSelection(folder, nullptr);
    }
}

std::pair<int, DropPosition> CQbListView::HitTestDrop(POINT point)
{
    CListCtrl& list = GetListCtrl();
    const int count = list.GetItemCount();
    if (count == 0)
        return {-1, DROP_NONE};
    // The rows lie below one another, all of one height: the rows wholly
    // above the point decide nothing unless one is the last, so the walk
    // starts at the row the point is in.
    int start = list.GetTopIndex();
    RECT top;
    if (list.GetItemRect(start, &top) && top.bottom > top.top && point.y >= top.top)
        start = std::min(start + (point.y - top.top) / (top.bottom - top.top), count - 1);
    int after = -1;
    for (int index = start; index < count; ++index) {
        RECT row;
        if (!list.GetItemRect(index, &row))
            continue;
        const bool last = index == count - 1;
        CQbObject* node = NodeAt(index);
        if (node && node->GetChildren()) {
            if (point.y < row.top + 4)
                return {index, DROP_BEFORE};
            if (point.y < row.bottom - 4)
                return {index, DROP_ONTO};
            if (last)
                return {index, DROP_AFTER};
        } else {
            if (point.y < (row.top + row.bottom) / 2)
                return {index, DROP_BEFORE};
            if (last)
                after = index;
        }
    }
    if (after >= 0)
        return {after, DROP_AFTER};
    return {-1, DROP_NONE};
}

void CQbListView::SetInsertMark(int index, bool after)
{
    m_insertMark.Set(GetListCtrl(), index, after);
}

void CQbListView::SetDropHighlight(int index)
{
    CListCtrl& list = GetListCtrl();
    list.SetItemState(-1, 0, LVIS_DROPHILITED);
    if (index >= 0)
        list.SetItemState(index, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

void CQbListView::ShowDropFeedback(POINT point)
{
    const auto [index, kind] = HitTestDrop(point);
    if (index < 0) {
        SetInsertMark(-1);
        SetDropHighlight(-1);
        return;
    }
    switch (kind) {
    case DROP_BEFORE:
        SetInsertMark(index, false);
        SetDropHighlight(-1);
        break;
    case DROP_ONTO:
        SetInsertMark(-1);
        SetDropHighlight(index);
        break;
    case DROP_AFTER:
        SetInsertMark(index, true);
        SetDropHighlight(-1);
        break;
    default:
        break;
    }
}

void CQbListView::ClearDropFeedback()
{
    SetInsertMark(-1);
    SetDropHighlight(-1);
}

DROPEFFECT CQbListView::OnDragEnter(COleDataObject*, DWORD, POINT)
{
    m_autoScroller.Reset();
    return DROPEFFECT_NONE;
}

POINT CQbListView::RowsToClient(POINT point) const
{
    const CListCtrl& list = GetListCtrl();
    const QPoint client = list.viewport()->mapTo(&list, QPoint(point.x, point.y));
    return POINT {client.x(), client.y()};
}

DROPEFFECT CQbListView::OnDragOver(COleDataObject* data, DWORD keyState, POINT point)
{
    CWnd* mainWindow = AfxGetMainWnd();
    CQbDDParser parser(
        CreateDropParsers(mainWindow ? mainWindow->GetSafeHwnd() : nullptr, GetDocument()));
    parser.Clear();
    if (!parser.CanParse(data)) {
        ClearDropFeedback();
        return DROPEFFECT_NONE;
    }
    // The scroller measures the edges of the rows' area, where the point is.
    m_autoScroller.Step(point);
    ShowDropFeedback(RowsToClient(point));
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CQbListView::OnDragLeave()
{
    ClearDropFeedback();
}

BOOL CQbListView::OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point)
{
    ClearDropFeedback();
    m_dropPoint = RowsToClient(point);
    const BOOL dropped = ExecuteDragDrop(GetViewEditor(this), this, data, effect);
    m_dropPoint.reset();
    return dropped;
}

void CQbListView::OnBeginDrag(int)
{
    CQbEditor* editor = GetViewEditor(this);
    if (editor && editor->CanDrag())
        editor->Drag();
}
