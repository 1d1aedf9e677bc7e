#include "ui/QbListView.h"

#include "document/DropParsers.h"
#include "document/EditingFunctions.h"
#include "document/ObjectClipboard.h"
#include "document/QbEditor.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigDefaults.h"
#include "model/NodeSet.h"
#include "model/QbEventVisitor.h"
#include "model/QbIconVisitor.h"
#include "model/QbOperationVisitor.h"
#include "platform/afx/App.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/WaitCursor.h"
#include "resources/Resource.h"
#include "ui/ColumnManager.h"
#include "ui/DesignSizes.h"
#include "ui/ObjectImageList.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <memory>

namespace {

COLORREF WindowTextColor()
{
    return GetSysColor(COLOR_WINDOWTEXT);
}

// A folder whose children are generated: shown, it is always shown afresh.
bool IsVirtualFolder(CQbObject* folder)
{
    if (!folder)
        return false;
    CQbOperationVisitor operations;
    folder->Accept(operations);
    return operations.canRefresh != 0;
}

} // namespace

CQbListFolderInitializer::CQbListFolderInitializer(CQbListView& view, CQbObject* folder)
    : m_view(view)
    , m_folder(folder)
{
}

void CQbListFolderInitializer::Run()
{
    m_view.m_shownFolder = m_folder;
    m_view.m_lastSelectedIndex = -1;
    if (m_folder) {
        // A virtual folder builds its results here.
        m_folder->Accept(*m_view.CreateEventVisitor());
    }
    SaveScroll();
    SaveSelection();
    m_view.FillItems();
    ResetSort();
    RestoreSelection();
    RestoreScroll();
}

void CQbListSameFolderInitializer::SaveScroll()
{
    m_scroll = GetListScrollPosition(m_view.GetListCtrl());
}

void CQbListSameFolderInitializer::RestoreScroll()
{
    m_view.GetListCtrl().Scroll(SIZE {m_scroll.x, m_scroll.y});
}

void CQbListSameFolderInitializer::SaveSelection()
{
    m_nodes = m_view.GetSelection();
}

void CQbListSameFolderInitializer::RestoreSelection()
{
    m_view.Select(m_nodes, FALSE);
}

void CQbListDifferentFolderInitializer::ResetSort()
{
    m_view.m_comparator = CQbObjectColumnComparator(0, false);
    m_view.m_sortMark.ClearSortMark();
}

CQbListView::CQbListView()
    : m_autoScroller(new CListScrollTarget(&CListView::GetListCtrl()))
{
    m_headerMenu.AddHeaderListener(this);
}

CQbListView::~CQbListView()
{
    Detach();
}

void CQbListView::Detach()
{
    if (m_listened)
        m_listened->RemoveDocumentListener(this);
    m_listened = nullptr;
    // The buffer names its source view; a cut mark is never cleared on a
    // view that is gone.
    CObjectClipboard::Instance().ReleaseSource(this);
}

LRESULT CQbListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        Detach();
    return CListView::WindowProc(message, wParam, lParam);
}

void CQbListView::OnInitialUpdate()
{
    CListView::OnInitialUpdate();
    CListCtrl& list = GetListCtrl();
    list.ModifyStyle(0, LVS_REPORT | LVS_SHOWSELALWAYS);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    ApplyConfig();
    list.SetImageList(nullptr, LVSIL_SMALL);
    m_images.DeleteImageList();
    // A missing image leaves the list short; the views use what was built.
    CreateObjectImageList(m_images, GetObjectBitmapIDs(), GetOverlayBitmapIDs());
    list.SetImageList(&m_images, LVSIL_SMALL);
    if (!m_listened) {
        m_listened = GetDocument();
        if (m_listened)
            m_listened->AddDocumentListener(this);
    }
    m_dropTarget.Register(this);
    m_sortMark.Attach(list);
    const CQuibelConfig& config = CQuibelConfig::Instance();
    ApplyLayout(GetColumnManager().MakeLayout(config.ColumnIDs, ShownWidths(config.MainList)));
}

CQuibelConfig::WidthMap CQbListView::ShownWidths(const CQuibelConfig::WidthMap& widths) const
{
    // Widths the user left are shown as they are; the design's, which the
    // settings start with, follow the font and show the header texts whole.
    if (widths != GetDefaultMainListWidths())
        return widths;
    const CListCtrl& list = GetListCtrl();
    CQuibelConfig::WidthMap shown;
    for (const auto& [id, width] : widths)
        shown[id] = std::max(ScaleDesignLength(list, width),
            HeaderTextWidth(list, GetColumnManager().GetColumnTitle(id)));
    return shown;
}

void CQbListView::ApplyConfig()
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    CListCtrl& list = GetListCtrl();
    list.ModifyStyle(config.EditLabel ? 0 : LVS_EDITLABELS, config.EditLabel ? LVS_EDITLABELS : 0);
    const DWORD extended = list.GetExtendedStyle() & ~LVS_EX_INFOTIP;
    list.SetExtendedStyle(extended | (config.ShowTitleTip ? LVS_EX_INFOTIP : 0));
}

CQuibelDoc* CQbListView::GetDocument()
{
    return dynamic_cast<CQuibelDoc*>(CView::GetDocument());
}

CQbDoc* CQbListView::GetQbDoc() const
{
    return dynamic_cast<CQbDoc*>(CView::GetDocument());
}

CQbObject* CQbListView::NodeAt(int index) const
{
    return reinterpret_cast<CQbObject*>(GetListCtrl().GetItemData(index));
}

int CQbListView::FindNode(const CQbObject* node) const
{
    return FindNodeItem(GetListCtrl(), node);
}

std::unique_ptr<CQbEventVisitor> CQbListView::CreateEventVisitor()
{
    return std::make_unique<CQbEventVisitor>(this, 0);
}

bool CQbListView::IsShownVirtualFolder() const
{
    return IsVirtualFolder(m_shownFolder);
}

void CQbListView::ShowFolder(CQbObject* folder)
{
    std::unique_ptr<CQbListFolderInitializer> initializer;
    if (folder != m_shownFolder || IsVirtualFolder(folder))
        initializer = std::make_unique<CQbListDifferentFolderInitializer>(*this, folder);
    else
        initializer = std::make_unique<CQbListSameFolderInitializer>(*this, folder);
    initializer->Run();
}

void CQbListView::Refresh()
{
    if (m_shownFolder)
        ShowFolder(m_shownFolder);
}

void CQbListView::FillItems()
{
    GetListCtrl().DeleteAllItems();
    if (!m_shownFolder || !m_shownFolder->GetChildren())
        return;
    const CQbObjectVector children = *m_shownFolder->GetChildren();
    GetListCtrl().SetItemCount(static_cast<int>(children.size()));
    const RowPlan plan = PlanRow(m_layout);
    for (std::size_t index = 0; index < children.size(); ++index)
        AddItem(children[index], static_cast<int>(index), plan);
}

IntVector CQbListView::AddItems(const CQbObjectVector& nodes)
{
    // Found in one pass over the shown folder and added in its order, so
    // that each lands at its own place: item i is child i of the folder.
    const CNodeSet added(nodes.begin(), nodes.end());
    const CQbObjectVector* children = m_shownFolder ? m_shownFolder->GetChildren() : nullptr;
    const RowPlan plan = PlanRow(m_layout);
    GetListCtrl().SetItemCount(GetListCtrl().GetItemCount() + static_cast<int>(nodes.size()));
    IntVector rows;
    rows.reserve(nodes.size());
    for (std::size_t index = 0; children && index < children->size(); ++index) {
        if (added.Contains((*children)[index])) {
            AddItem((*children)[index], static_cast<int>(index), plan);
            rows.push_back(static_cast<int>(index));
        }
    }
    return rows;
}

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

void CQbListView::AddItem(CQbObject* node, int index, const RowPlan& plan)
{
    // The texts are made when the row first shows (OnGetDispInfo): a
    // folder of thousands lists at once, and the rows out of sight cost
    // nothing more.
    UINT mask = LVIF_TEXT | LVIF_PARAM;
    int image = -1;
    UINT overlay = 0;
    if (std::any_of(plan.begin(), plan.end(), [](const CellPlan& cell) { return cell.id == 0; })) {
        CQbIconVisitor icon;
        node->Accept(icon);
        mask |= LVIF_IMAGE | LVIF_STATE;
        image = icon.image;
        overlay = INDEXTOOVERLAYMASK(static_cast<UINT>(icon.overlay));
    }
    GetListCtrl().InsertItem(mask, index, LPSTR_TEXTCALLBACK, overlay, LVIS_OVERLAYMASK, image,
        reinterpret_cast<LPARAM>(node));
}

void CQbListView::OnGetDispInfo(NMLVDISPINFO& info)
{
    const auto* node = reinterpret_cast<const CQbObject*>(info.item.lParam);
    if (!node || !(info.item.mask & LVIF_TEXT))
        return;
    // A layout without columns shows the title in the item's own cell.
    const int id = m_layout.GetSize() == 0 ? 0 : m_layout.GetIDOfSubItem(info.item.iSubItem);
    if (id >= 0)
        info.item.text = GetColumnManager().GetColumnText(node, id);
}

void CQbListView::UpdateItem(CQbObject* node)
{
    if (!node || !m_shownFolder || node->GetParent() != m_shownFolder)
        return;
    const int index = FindNode(node);
    if (index >= 0)
        SetItemTexts(m_layout, node, index);
}

void CQbListView::DeleteItems(const CQbObjectVector& nodes)
{
    // Found first and deleted from the last: the rows' numbers stay known.
    const IntVector indices = FindNodeItems(GetListCtrl(), nodes);
    CListCtrl& list = GetListCtrl();
    for (auto index = indices.rbegin(); index != indices.rend(); ++index)
        list.DeleteItem(*index);
}

void CQbListView::OnObjectsRemoved(const CQbObjectVector&, const CQbObjectVector& nodes)
{
    DeleteItems(nodes);
}

void CQbListView::OnObjectsInserted(const CQbObjectVector& nodes)
{
    if (nodes.empty() || !m_shownFolder)
        return;
    for (CQbObject* node : nodes) {
        if (node->GetParent() != m_shownFolder || FindNode(node) >= 0)
            return;
    }
    SelectAdded(nodes, AddItems(nodes));
}

void CQbListView::OnObjectsMoved(CQbObject*, const CQbObjectVector& nodes)
{
    if (nodes.empty())
        return;
    DeleteItems(nodes);
    if (m_shownFolder && nodes.front()->GetParent() == m_shownFolder)
        SelectAdded(nodes, AddItems(nodes));
}

void CQbListView::OnObjectChanged(CQbObject* node)
{
    if (node && node == m_shownFolder && IsShownVirtualFolder())
        OnFolderUpdated(node);
    UpdateItem(node);
}

void CQbListView::OnFolderSorted(CQbObject* folder)
{
    if (folder && folder == m_shownFolder)
        Refresh();
}

void CQbListView::OnFolderUpdated(CQbObject* folder)
{
    if (!folder || folder != m_shownFolder)
        return;
    Refresh();
    EnsureSelection();
}

void CQbListView::OnFolderSelected(CQbObject* folder)
{
    if (folder != m_shownFolder)
        ShowFolder(folder);
}

void CQbListView::OpenFocusedObject()
{
    CQbObject* node = GetFocused();
    CQbObject* target = node ? node->GetTarget() : nullptr;
    if (!target)
        return;
    if (target->GetChildren()) {
        ShowFolder(target);
        Notify(target, LIST_NOTIFY_OPENED);
        GetListCtrl().SetFocus();
        EnsureSelection();
        return;
    }
    if (CQbEditor* editor = GetViewEditor(this))
        editor->Browse();
}

void CQbListView::SaveLayoutToConfig()
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    RECT client;
    CWnd::GetClientRect(&client);
    config.ListViewWidth = client.right - client.left;
    SyncLayoutFromControl();
    for (int position = 0; position < m_layout.GetSize(); ++position) {
        const CColumnRecord& record = m_layout.GetAt(position);
        config.SetMainListWidth(record.id, record.width);
    }
    config.ColumnIDs = m_layout.GetColumnIDs();
}

void CQbListView::AutoSizeColumns()
{
    CListCtrl& list = GetListCtrl();
    for (int column = 0; column < list.GetColumnCount(); ++column)
        list.SetColumnWidth(column, LVSCW_AUTOSIZE);
}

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
    if (IsNewlySelected(GetListCtrl(), change) || GainsFocusWhileSelected(GetListCtrl(), change))
        NoteSelected(change.iItem);
}

void CQbListView::NoteSelected(int item)
{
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

void CQbListView::OnColumnClick(int subItem)
{
    CWaitCursor wait;
    CQbEditor* editor = GetViewEditor(this);
    if (!editor || !editor->CanSort())
        return;
    if (!SortBySubItem(subItem, m_comparator, m_sortMark))
        return;
    // The sort's notification lists the folder again, keeping the scroll
    // position and the selection.
    editor->Sort();
}

void CQbListView::OnBeginDrag(int)
{
    CQbEditor* editor = GetViewEditor(this);
    if (editor && editor->CanDrag())
        editor->Drag();
}

BOOL CQbListView::OnBeginLabelEdit(int)
{
    return FALSE;
}

BOOL CQbListView::OnEndLabelEdit(int item, LPCSTR text)
{
    CQbObject* node = item >= 0 && item < GetListCtrl().GetItemCount() ? NodeAt(item) : nullptr;
    CQuibelDoc* document = GetDocument();
    // A label left as it was is no edit.
    if (!node || !text || !*text || !document || GetListCtrl().GetItemText(item, 0) == text)
        return FALSE;
    CQbObject* modified = node->CloneShallow();
    modified->SetTitle(text);
    // The change's notification shows the new title.
    document->Modify(node, modified);
    return FALSE;
}

LRESULT CQbListView::OnCustomDraw(NMLVCUSTOMDRAW& draw)
{
    if (draw.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    CQbObject* node = reinterpret_cast<CQbObject*>(draw.lItemlParam);
    if (!node)
        return CDRF_DODEFAULT;
    if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
        CQbObject* target = node->GetTarget();
        if (target && target->GetType() == OBJECT_TYPE_SEPARATOR) {
            draw.clrText = WindowTextColor();
            draw.clrTextBk = CQuibelConfig::Instance().SeparatorColor;
            return CDRF_DODEFAULT;
        }
        return CDRF_NOTIFYSUBITEMDRAW;
    }
    if (draw.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        draw.clrText = WindowTextColor();
        // The score column alone shows the score's colour.
        draw.clrTextBk = m_layout.GetIDOfSubItem(draw.iSubItem) == 9
            ? GetScoreColor(node->GetScore())
            : GetSysColor(COLOR_WINDOW);
    }
    return CDRF_DODEFAULT;
}

void CQbListView::OnNotifyDblClk(int)
{
    OpenFocusedObject();
}

void CQbListView::OnContextMenu(POINT screenPoint)
{
    CListCtrl& list = GetListCtrl();
    const POINT at = GetContextMenuPoint(list, m_lastSelectedIndex, screenPoint);
    CWnd* owner = GetParentFrame();
    if (!owner)
        owner = this;
    if (IsCursorOnHeader(list)) {
        CMenu popup;
        if (!popup.CreatePopupMenu())
            return;
        BuildHeaderColumnMenu(popup);
        popup.TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
        return;
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_LIST_POPUP))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
}

BOOL CQbListView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    const int column = static_cast<int>(id) - static_cast<int>(ID_HEADER_COLUMN_FIRST);
    if ((code == CN_COMMAND || code == CN_UPDATE_COMMAND_UI) && IsHeaderMenuColumn(column)) {
        if (handlerInfo) {
            // The title item has no handler, so the class library greys it.
            if (column == 0)
                return FALSE;
            handlerInfo->pTarget = this;
            return TRUE;
        }
        SyncLayoutFromControl();
        const CColumnLayout layout = m_layout;
        return m_headerMenu.OnHeaderCommand(layout, column, id, code,
            code == CN_UPDATE_COMMAND_UI ? static_cast<CCmdUI*>(extra) : nullptr);
    }
    return CListView::OnCmdMsg(id, code, extra, handlerInfo);
}

void CQbListView::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    HandleViewKey(key, GetParentFrame());
    CListView::OnKeyDown(key, repeatCount, flags);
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

void CQbListView::OnConfigChanged(const CQuibelConfig& previous)
{
    ApplyConfig();
    const CQuibelConfig& config = CQuibelConfig::Instance();
    if (config.MinScoreColor != previous.MinScoreColor
        || config.MaxScoreColor != previous.MaxScoreColor
        || config.SeparatorColor != previous.SeparatorColor)
        Refresh();
}

void CQbListView::OnColumnsChanged(const IntVector& ids)
{
    ApplyLayout(
        GetColumnManager().MakeLayout(ids, ShownWidths(CQuibelConfig::Instance().MainList)));
}
