// The list control itself: making it, its styles and image list, and its
// items' records (inserting, deleting, reading and changing an item, and
// finding one by its item data), kept in its own rows. Its columns and
// header are ListCtrlColumns', item states and the selection
// ListCtrlSelection's, how the view follows the rows and paints them
// ListCtrlView's, where the rows lie ListCtrlGeometry's, what the user does
// ListCtrlInput's; the rows' storage, the model and the delegate are
// classes of their own.
#include "platform/ui/ListCtrl.h"

#include "platform/ui/ChildControl.h"
#include "platform/ui/ColumnResizes.h"
#include "platform/ui/ListItemDelegate.h"
#include "platform/ui/ListModel.h"
#include "platform/ui/ListRows.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

CListCtrl::CListCtrl()
    : m_header(std::make_unique<CHeaderCtrl>())
    , m_rows(std::make_unique<CListRows>())
    , m_byData(std::make_unique<CListDataIndex>())
    , m_model(std::make_unique<CListModel>(this))
{
    m_header->m_list = this;
    setModel(m_model.get());
    // The header keeps a selection of its own, always empty: with the
    // rows' selection it would walk every selected range for each section
    // it paints, and repaint at every move of the focus.
    header()->setSelectionModel(new QItemSelectionModel(m_model.get(), header()));
    setItemDelegate(new CListItemDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Scroll positions count rows downwards and pixels sideways, whatever
    // the desktop's style prefers.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setMinimumSectionSize(1);
    connect(header(), &QHeaderView::sectionClicked, this,
        [this](int column) { OnColumnClick(column); });
    // A right click on the header asks the list for its menu, as on Windows.
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QPoint global = header()->mapToGlobal(at);
        OnContextMenu(POINT {global.x(), global.y()});
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CListCtrl::OnSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { OnCurrentChanged(current); });
    ApplyStyles();
    m_columnResizes = std::make_unique<CColumnResizes>(*this, [this] { updateGeometries(); });
}

CListCtrl::~CListCtrl()
{
    // The derived objects are gone: only the window is left to destroy.
    DestroyWindow();
    // The view lets go of the rows before they go.
    m_syncing = true;
    QItemSelectionModel* selection = selectionModel();
    setModel(nullptr);
    delete selection;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateChildControl(*this, *this, "SysListView32", style, rect, parent, id))
        return FALSE;
    m_style = style;
    ApplyStyles();
    return TRUE;
}

BOOL CListCtrl::ModifyStyle(DWORD remove, DWORD add)
{
    m_style = (m_style & ~remove) | add;
    ApplyStyles();
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
    const DWORD previous = m_extendedStyle;
    m_extendedStyle = style;
    ApplyStyles();
    return previous;
}

void CListCtrl::ApplyStyles()
{
    setSelectionMode((m_style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                               : QAbstractItemView::ExtendedSelection);
    // A slow second click on the selected item's label, or F2, as on Windows.
    setEditTriggers((m_style & LVS_EDITLABELS)
            ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
            : QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable((m_extendedStyle & LVS_EX_HEADERDRAGDROP) != 0);
}

CImageList* CListCtrl::SetImageList(CImageList* images, int kind)
{
    if (kind != LVSIL_SMALL)
        return nullptr;
    CImageList* previous = m_images;
    m_images = images;
    // The rows' height may follow the images'.
    scheduleDelayedItemsLayout();
    viewport()->update();
    return previous;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    return kind == LVSIL_SMALL ? m_images : nullptr;
}

int CListCtrl::GetItemCount() const
{
    return m_rows->Size();
}

CListCtrl::Row* CListCtrl::RowAt(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_rows->At(index);
}

const std::vector<CString>& CListCtrl::TextsOf(Row* row) const
{
    static const std::vector<CString> none;
    if (!row->textsByCallback)
        return row->texts;
    row->textsByCallback = false;
    row->texts.resize(static_cast<std::size_t>(std::max(GetColumnCount(), 1)));
    auto* self = const_cast<CListCtrl*>(this);
    const int index = IndexOf(row);
    for (std::size_t column = 0; column < row->texts.size(); ++column) {
        NMLVDISPINFO info;
        info.item.mask = LVIF_TEXT;
        info.item.iItem = index;
        info.item.iSubItem = static_cast<int>(column);
        info.item.lParam = static_cast<LPARAM>(row->data);
        self->OnGetDispInfo(info);
        // A handler that deleted the row has nothing more to say of it.
        if (RowAt(index) != row)
            return none;
        row->texts[column] = std::move(info.item.text);
    }
    return row->texts;
}

int CListCtrl::IndexOf(const Row* row) const
{
    if (row->index < m_indexValidUpTo && m_rows->At(row->index) == row)
        return row->index;
    // Numbers the rows after the last change once; later look-ups are direct.
    for (int index = m_indexValidUpTo; index < GetItemCount(); ++index)
        m_rows->At(index)->index = index;
    m_indexValidUpTo = GetItemCount();
    return row->index;
}

void CListCtrl::InvalidateIndicesFrom(int index)
{
    m_indexValidUpTo = std::min(m_indexValidUpTo, index);
}

void CListCtrl::IndexData(Row* row)
{
    if (row->data != 0)
        m_byData->Add(row);
}

void CListCtrl::UnindexData(Row* row)
{
    if (row->data != 0)
        m_byData->Remove(row);
}

int CListCtrl::InsertItem(int index, LPCSTR text)
{
    return InsertItem(LVIF_TEXT, index, text, 0, 0, -1, 0);
}

int CListCtrl::InsertItem(
    UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data)
{
    if (index < 0 || index > GetItemCount())
        return -1;
    auto row = std::make_unique<Row>();
    if ((mask & LVIF_TEXT) && text == LPSTR_TEXTCALLBACK) {
        row->textsByCallback = true;
    } else {
        row->texts.resize(static_cast<std::size_t>(std::max(GetColumnCount(), 1)));
        if (mask & LVIF_TEXT)
            row->texts[0] = text ? text : "";
    }
    if (mask & LVIF_IMAGE)
        row->image = image;
    if (mask & LVIF_PARAM)
        row->data = static_cast<DWORD_PTR>(data);
    // The looks a new row may have; the selection and the focus are set
    // as on any row, telling the owner.
    const UINT looks = LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK;
    if (mask & LVIF_STATE)
        row->state = state & stateMask & looks;
    IndexData(row.get());
    row->index = index;
    m_rows->Insert(index, row.release());
    InvalidateIndicesFrom(index + 1);
    // Told to the view on the next Sync: filling a list is one step for the
    // view, not one per row.
    if (index < m_viewRows)
        m_rowsChanged = true;
    ScheduleSync();
    if (m_selectionMark >= index)
        ++m_selectionMark;
    const UINT selection = stateMask & (LVIS_SELECTED | LVIS_FOCUSED);
    if ((mask & LVIF_STATE) && selection)
        SetItemState(index, state, selection);
    return index;
}

void CListCtrl::SetItemCount(int count)
{
    if (count <= GetItemCount())
        return;
    m_rows->Reserve(static_cast<std::size_t>(count));
    m_byData->Reserve(static_cast<std::size_t>(count));
}

BOOL CListCtrl::DeleteItem(int index)
{
    Row* row = RowAt(index);
    if (!row)
        return FALSE;
    if (row->state & LVIS_SELECTED) {
        --m_selectedCount;
        m_selectionDirty = true;
    }
    if (row == m_focused) {
        m_focused = nullptr;
        m_focusDirty = true;
    }
    // An edit of the row ends without it.
    if (row == m_editRow)
        m_editRow = nullptr;
    UnindexData(row);
    m_rows->Take(index);
    InvalidateIndicesFrom(index);
    if (index < m_viewRows)
        m_rowsChanged = true;
    ScheduleSync();
    if (m_selectionMark == index)
        m_selectionMark = -1;
    else if (m_selectionMark > index)
        --m_selectionMark;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    m_syncing = true;
    m_model->BeginReset();
    m_hoverRow = -1;
    m_rows->Clear();
    m_byData->Clear();
    m_viewRows = 0;
    m_rowsChanged = false;
    m_indexValidUpTo = 0;
    m_model->EndReset();
    // An empty list starts again at its origin.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_syncing = false;
    m_focused = nullptr;
    m_editRow = nullptr;
    m_selectedCount = 0;
    m_selectionDirty = false;
    m_focusDirty = false;
    m_selectionMark = -1;
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM& info)
{
    LVITEM copy = info;
    return SetItem(std::move(copy));
}

BOOL CListCtrl::SetItem(LVITEM&& info)
{
    Row* row = RowAt(info.iItem);
    if (!row || info.iSubItem < 0 || info.iSubItem >= std::max(GetColumnCount(), 1))
        return FALSE;
    if (info.mask & LVIF_TEXT) {
        // The texts the owner was to give come first: this one replaces one
        // of them.
        TextsOf(row);
        row->texts[static_cast<std::size_t>(info.iSubItem)] = std::move(info.text);
    }
    if (info.iSubItem == 0) {
        if (info.mask & LVIF_PARAM) {
            UnindexData(row);
            row->data = static_cast<DWORD_PTR>(info.lParam);
            IndexData(row);
        }
        if (info.mask & LVIF_IMAGE)
            row->image = info.iImage;
        if (info.mask & LVIF_STATE)
            SetItemState(info.iItem, info.state, info.stateMask);
    }
    RepaintRow(info.iItem);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text)
{
    LVITEM info;
    info.mask = LVIF_TEXT;
    info.iItem = index;
    info.iSubItem = subItem;
    info.text = text ? text : "";
    return SetItem(std::move(info));
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    Row* row = RowAt(index);
    if (!row || subItem < 0)
        return CString();
    const std::vector<CString>& texts = TextsOf(row);
    return subItem < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(subItem)]
                                                    : CString();
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    Row* row = RowAt(index);
    if (!row)
        return FALSE;
    UnindexData(row);
    row->data = data;
    IndexData(row);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    Row* row = RowAt(index);
    return row ? row->data : 0;
}

int CListCtrl::GetItemImage(int index) const
{
    Row* row = RowAt(index);
    return row ? row->image : -1;
}

int CListCtrl::FindItem(const LVFINDINFO& info, int start) const
{
    if (!(info.flags & LVFI_PARAM))
        return -1;
    const auto data = static_cast<DWORD_PTR>(info.lParam);
    if (data == 0) {
        for (int index = std::max(start + 1, 0); index < GetItemCount(); ++index) {
            if (m_rows->At(index)->data == 0)
                return index;
        }
        return -1;
    }
    int found = -1;
    m_byData->ForEach(data, [&](const Row* row) {
        const int index = IndexOf(row);
        if (index > start && (found < 0 || index < found))
            found = index;
    });
    return found;
}
