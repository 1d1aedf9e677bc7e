// The selection of the entry list: the editable face's selected, focused and
// current entries, selecting nodes and rows just added, cut marks, and telling
// the list's listeners which entry became selected (once for a batch, and
// again when the view becomes active). Which rows exist is QbListView.cpp's.
#include "ui/QbListView.h"

#include <QApplication>
#include <QCursor>

void CQbListView::SelectAdded(const CQbObjectVector& nodes, const IntVector& rows)
{
    // Nodes listed in the folder's order, as an insert or an undo puts them
    // back, are the added rows in turn: thousands need no look-up each. Each
    // row is asked for its node, as a list that has fallen behind its
    // folder may have refused a row.
    bool inTurn = !rows.empty() && rows.size() == nodes.size();
    for (std::size_t i = 0; inTurn && i < rows.size(); ++i)
        inTurn = NodeAt(rows[i]) == nodes[i];
    if (!inTurn) {
        Select(nodes, TRUE);
        return;
    }
    const CSelectionBatch batch(*this);
    CListHelper<CQbObject>::SelectItems(rows, true);
}

CQbObjectVector CQbListView::GetSelection()
{
    return GetSelectedObjects();
}

CQbObject* CQbListView::GetFocused()
{
    return GetFirstSelectedObject();
}

CQbObject* CQbListView::GetCurrent()
{
    const CListCtrl& list = GetListCtrl();
    const int first = GetFirstSelectedIndex(list);
    if (first < 0)
        return nullptr;
    if (list.GetSelectedCount() > 1 && m_lastSelectedIndex >= 0
        && list.GetItemState(m_lastSelectedIndex, LVIS_SELECTED))
        return NodeAt(m_lastSelectedIndex);
    return NodeAt(first);
}

void CQbListView::Select(const CQbObjectVector& nodes, BOOL scroll)
{
    if (nodes.empty() || !m_shownFolder)
        return;
    IntVector indices;
    for (CQbObject* node : nodes) {
        if (!node || node->GetParent() != m_shownFolder)
            return;
        const int index = FindNode(node);
        if (index >= 0)
            indices.push_back(index);
    }
    const CSelectionBatch batch(*this);
    CListHelper<CQbObject>::SelectItems(indices, scroll != FALSE);
}

void CQbListView::Select(CQbObject* node, BOOL scroll)
{
    Select(CQbObjectVector {node}, scroll);
}

void CQbListView::SetCutState(const CQbObjectVector& nodes, UINT state)
{
    // A node without a row is skipped: index -1 would mean every row.
    for (CQbObject* node : nodes) {
        const int index = FindNode(node);
        if (index >= 0)
            GetListCtrl().SetItemState(index, state, LVIS_CUT);
    }
}

void CQbListView::ClearCutMark(const CQbObjectVector& nodes)
{
    SetCutState(nodes, 0);
}

void CQbListView::SetCutMark(const CQbObjectVector& nodes)
{
    SetCutState(nodes, LVIS_CUT);
}

void CQbListView::OnItemChanged(const NMLISTVIEW& change)
{
    // The entry the user chose is the one the window shows: also one of
    // several selected rows that is clicked, which stays selected.
    if (IsNewlySelected(GetListCtrl(), change) || GainsFocusWhileSelected(GetListCtrl(), change)) {
        NoteSelected(change.iItem);
        return;
    }
    // The chosen entry taken out of the selection (a Ctrl+click on it): the
    // window shows the entry left chosen, or none, once the change is
    // whole. A click on another row takes the chosen one out first and then
    // chooses the other, which the window shows without a step between.
    const bool unselected
        = (change.uOldState & LVIS_SELECTED) && !(change.uNewState & LVIS_SELECTED);
    if (!unselected || change.iItem != m_lastSelectedIndex || m_chosenLeft)
        return;
    m_chosenLeft = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_chosenLeft)
                return;
            m_chosenLeft = false;
            CQbObject* current = GetCurrent();
            const int index = current ? FindNode(current) : -1;
            if (index >= 0)
                NoteSelected(index);
            else
                Notify(nullptr, LIST_NOTIFY_SELECTED);
        },
        Qt::QueuedConnection);
}

void CQbListView::NoteSelected(int item)
{
    m_chosenLeft = false;
    if (m_selectionBatches > 0)
        m_batchSelected = NodeAt(item);
    else
        Notify(NodeAt(item), LIST_NOTIFY_SELECTED);
    m_lastSelectedIndex = item;
}

CQbListView::CSelectionBatch::CSelectionBatch(CQbListView& view)
    : m_view(view)
{
    ++m_view.m_selectionBatches;
}

CQbListView::CSelectionBatch::~CSelectionBatch()
{
    if (--m_view.m_selectionBatches > 0 || !m_view.m_batchSelected)
        return;
    CQbObject* selected = *m_view.m_batchSelected;
    m_view.m_batchSelected.reset();
    m_view.Notify(selected, LIST_NOTIFY_SELECTED);
}

void CQbListView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    if (activate && activateView == this) {
        CQbObject* pressed = nullptr;
        if (QApplication::mouseButtons() & Qt::LeftButton) {
            POINT cursor {QCursor::pos().x(), QCursor::pos().y()};
            GetListCtrl().ScreenToClient(&cursor);
            const int index = GetListCtrl().HitTest(cursor);
            pressed = index >= 0 ? NodeAt(index) : nullptr;
        }
        // A click on another entry selects that one itself.
        CQbObject* current = GetCurrent();
        if (!pressed || pressed == current) {
            if (current)
                Notify(current, LIST_NOTIFY_SELECTED);
            EnsureSelection();
        }
    }
    CListView::OnActivateView(activate, activateView, deactiveView);
}
