// The entry list's own rows: building the view, showing a folder (the same
// folder again keeps its scroll position and selection), one row per child
// with its texts made when it first shows, following each change of the
// document row by row, drawing separators and scores, and the columns' layout
// in the settings. Selecting rows is QbListViewSelection.cpp's, dragging and
// dropping QbListViewDrop.cpp's, the user's clicks, keys and menus
// QbListViewInput.cpp's.
#include "ui/QbListView.h"

#include "document/EditingFunctions.h"
#include "document/ObjectClipboard.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigDefaults.h"
#include "model/NodeSet.h"
#include "model/QbEventVisitor.h"
#include "model/QbIconVisitor.h"
#include "model/QbOperationVisitor.h"
#include "platform/ui/WindowFunctions.h"
#include "ui/ColumnManager.h"
#include "ui/DesignSizes.h"
#include "ui/ObjectImageList.h"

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
