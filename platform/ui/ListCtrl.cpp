#include "platform/ui/ListCtrl.h"

#include "platform/QtText.h"
#include "platform/ui/ChildControl.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/WindowClasses.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <set>

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kOverlayRole = Qt::UserRole + 2;

Qt::Alignment ColumnAlignment(int format)
{
    return ((format & LVCFMT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

CListCtrl::CListCtrl()
    : m_header(std::make_unique<CHeaderCtrl>())
{
    m_header->m_list = this;
    setColumnCount(0);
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
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CListCtrl::OnSelectionChanged);
    ApplyStyles();
}

CListCtrl::~CListCtrl()
{
    // The derived objects are gone: only the window is left to destroy.
    DestroyWindow();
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
    header()->setSectionsMovable((m_extendedStyle & LVS_EX_HEADERDRAGDROP) != 0);
}

CImageList* CListCtrl::SetImageList(CImageList* images, int kind)
{
    if (kind != LVSIL_SMALL)
        return nullptr;
    CImageList* previous = m_images;
    m_images = images;
    for (int i = 0; i < topLevelItemCount(); ++i)
        ShowItemImage(topLevelItem(i));
    return previous;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    return kind == LVSIL_SMALL ? m_images : nullptr;
}

int CListCtrl::InsertColumn(int column, const LVCOLUMN& info)
{
    const int count = GetColumnCount();
    column = std::clamp(column, 0, count);
    // The widths and order by column index before the new one comes in.
    std::vector<int> widths;
    for (int i = 0; i < count; ++i)
        widths.push_back(header()->sectionSize(i));
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << headerItem()->text(i);
    setColumnCount(count + 1);
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        for (int i = count; i > column; --i) {
            item->setText(i, item->text(i - 1));
            item->setTextAlignment(i, Qt::Alignment(item->textAlignment(i - 1)));
        }
        item->setText(column, QString());
    }
    ColumnState state;
    state.format = (info.mask & LVCF_FMT) ? info.fmt : LVCFMT_LEFT;
    state.headerFormat = HDF_STRING | (state.format & HDF_JUSTIFYMASK);
    m_columns.insert(m_columns.begin() + column, state);
    labels.insert(column, (info.mask & LVCF_TEXT) ? ToQString(info.text) : QString());
    widths.insert(widths.begin() + column, (info.mask & LVCF_WIDTH) ? std::max(info.cx, 0) : 100);
    setHeaderLabels(labels);
    for (int i = 0; i <= count; ++i) {
        header()->moveSection(header()->visualIndex(i), i);
        header()->resizeSection(i, widths[static_cast<std::size_t>(i)]);
        ShowHeaderItem(i);
    }
    for (int row = 0; row < topLevelItemCount(); ++row)
        topLevelItem(row)->setTextAlignment(column, ColumnAlignment(state.format));
    return column;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    const int count = GetColumnCount();
    if (column < 0 || column >= count)
        return FALSE;
    std::vector<int> widths;
    QStringList labels;
    for (int i = 0; i < count; ++i) {
        if (i == column)
            continue;
        widths.push_back(header()->sectionSize(i));
        labels << headerItem()->text(i);
    }
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        for (int i = column; i + 1 < count; ++i) {
            item->setText(i, item->text(i + 1));
            item->setTextAlignment(i, Qt::Alignment(item->textAlignment(i + 1)));
        }
    }
    m_columns.erase(m_columns.begin() + column);
    setColumnCount(count - 1);
    setHeaderLabels(labels);
    for (int i = 0; i + 1 < count; ++i) {
        header()->moveSection(header()->visualIndex(i), i);
        header()->resizeSection(i, widths[static_cast<std::size_t>(i)]);
        ShowHeaderItem(i);
    }
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    return static_cast<int>(m_columns.size());
}

int CListCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return header()->sectionSize(column);
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    header()->resizeSection(column, std::max(width, 0));
    return TRUE;
}

std::vector<int> CListCtrl::GetColumnOrderArray() const
{
    std::vector<int> order;
    for (int visual = 0; visual < GetColumnCount(); ++visual)
        order.push_back(header()->logicalIndex(visual));
    return order;
}

BOOL CListCtrl::SetColumnOrderArray(const std::vector<int>& order)
{
    const int count = GetColumnCount();
    const std::set<int> distinct(order.begin(), order.end());
    if (static_cast<int>(order.size()) != count || static_cast<int>(distinct.size()) != count
        || (count > 0 && (*distinct.begin() < 0 || *distinct.rbegin() >= count)))
        return FALSE;
    for (int visual = 0; visual < count; ++visual) {
        const int column = order[static_cast<std::size_t>(visual)];
        header()->moveSection(header()->visualIndex(column), visual);
    }
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return topLevelItemCount();
}

QTreeWidgetItem* CListCtrl::Item(int index) const
{
    if (index < 0 || index >= topLevelItemCount())
        return nullptr;
    return topLevelItem(index);
}

int CListCtrl::InsertItem(int index, LPCSTR text)
{
    if (index < 0 || index > topLevelItemCount())
        return -1;
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    for (int i = 0; i < GetColumnCount(); ++i)
        item->setTextAlignment(i, ColumnAlignment(m_columns[static_cast<std::size_t>(i)].format));
    item->setText(0, ToQString(text ? text : ""));
    item->setData(0, kImageRole, -1);
    item->setData(0, kOverlayRole, 0);
    insertTopLevelItem(index, item);
    if (m_selectionMark >= index)
        ++m_selectionMark;
    return index;
}

BOOL CListCtrl::DeleteItem(int index)
{
    QTreeWidgetItem* item = Item(index);
    if (!item)
        return FALSE;
    delete item;
    if (m_selectionMark == index)
        m_selectionMark = -1;
    else if (m_selectionMark > index)
        --m_selectionMark;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    clear();
    m_selectionMark = -1;
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM& info)
{
    QTreeWidgetItem* item = Item(info.iItem);
    if (!item || info.iSubItem < 0 || info.iSubItem >= std::max(GetColumnCount(), 1))
        return FALSE;
    if (info.mask & LVIF_TEXT)
        item->setText(info.iSubItem, ToQString(info.text));
    if (info.iSubItem != 0)
        return TRUE;
    if (info.mask & LVIF_PARAM)
        item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(info.lParam));
    if (info.mask & LVIF_IMAGE) {
        item->setData(0, kImageRole, info.iImage);
        ShowItemImage(item);
    }
    if (info.mask & LVIF_STATE)
        SetItemState(info.iItem, info.state, info.stateMask);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text)
{
    LVITEM info;
    info.mask = LVIF_TEXT;
    info.iItem = index;
    info.iSubItem = subItem;
    info.text = text ? text : "";
    return SetItem(info);
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    QTreeWidgetItem* item = Item(index);
    return item ? FromQString(item->text(subItem)) : CString();
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    QTreeWidgetItem* item = Item(index);
    if (!item)
        return FALSE;
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    QTreeWidgetItem* item = Item(index);
    return item ? static_cast<DWORD_PTR>(item->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    QTreeWidgetItem* item = Item(index);
    if (!item)
        return FALSE;
    const QModelIndex modelIndex = indexFromItem(item);
    if (mask & LVIS_SELECTED) {
        selectionModel()->select(modelIndex,
            ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                | QItemSelectionModel::Rows);
    }
    if (mask & LVIS_FOCUSED) {
        if (state & LVIS_FOCUSED)
            selectionModel()->setCurrentIndex(modelIndex, QItemSelectionModel::NoUpdate);
        else if (currentItem() == item)
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    if (mask & LVIS_OVERLAYMASK) {
        item->setData(0, kOverlayRole, static_cast<int>((state & LVIS_OVERLAYMASK) >> 8));
        ShowItemImage(item);
    }
    return TRUE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    QTreeWidgetItem* item = Item(index);
    if (!item)
        return 0;
    UINT state = 0;
    if (item->isSelected())
        state |= LVIS_SELECTED;
    if (currentItem() == item)
        state |= LVIS_FOCUSED;
    state |= INDEXTOOVERLAYMASK(static_cast<UINT>(item->data(0, kOverlayRole).toInt()));
    return state & mask;
}

int CListCtrl::GetItemImage(int index) const
{
    QTreeWidgetItem* item = Item(index);
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void CListCtrl::ShowItemImage(QTreeWidgetItem* item) const
{
    const int image = item->data(0, kImageRole).toInt();
    if (!m_images || image < 0) {
        item->setIcon(0, QIcon());
        return;
    }
    item->setIcon(0, m_images->GetIcon(image, item->data(0, kOverlayRole).toInt()));
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    for (int index = std::max(start + 1, 0); index < topLevelItemCount(); ++index) {
        if (!(flags & LVNI_SELECTED) || topLevelItem(index)->isSelected())
            return index;
    }
    return -1;
}

int CListCtrl::GetSelectedCount() const
{
    int count = 0;
    for (int index = 0; index < topLevelItemCount(); ++index)
        count += topLevelItem(index)->isSelected() ? 1 : 0;
    return count;
}

int CListCtrl::SetSelectionMark(int index)
{
    const int previous = m_selectionMark;
    m_selectionMark = index;
    return previous;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOK)
{
    QTreeWidgetItem* item = Item(index);
    if (!item)
        return FALSE;
    const QRect row = visualItemRect(item);
    const QRect area = viewport()->rect();
    const bool visible = partialOK ? area.intersects(row) : area.contains(row);
    if (!visible)
        scrollToItem(item, QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CListCtrl::GetItemPosition(int index, POINT* point) const
{
    QTreeWidgetItem* item = Item(index);
    if (!item || !point)
        return FALSE;
    const QPoint topLeft = viewport()->mapTo(this, visualItemRect(item).topLeft());
    *point = POINT {topLeft.x(), topLeft.y()};
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect) const
{
    QTreeWidgetItem* item = Item(index);
    if (!item || !rect)
        return FALSE;
    QRect row = visualItemRect(item);
    if (row.isEmpty())
        return FALSE;
    row.moveTopLeft(viewport()->mapTo(this, row.topLeft()));
    *rect = RECT {row.left(), row.top(), row.right() + 1, row.bottom() + 1};
    return TRUE;
}

int CListCtrl::GetScrollPos(int bar) const
{
    // SB_HORZ 0, SB_VERT 1; the vertical bar counts whole items.
    return bar == 0 ? horizontalScrollBar()->value() : verticalScrollBar()->value();
}

void CListCtrl::GetClientRect(LPRECT rect) const
{
    if (!rect)
        return;
    // A list resized while hidden lays out its viewport only when it is
    // shown: until then the area follows from the list's own size.
    const QSize area
        = testAttribute(Qt::WA_PendingResizeEvent) ? maximumViewportSize() : viewport()->size();
    *rect = RECT {0, 0, std::max(area.width(), 0), std::max(area.height(), 0)};
}

int CListCtrl::HeaderHitTest(POINT point) const
{
    const QPoint inHeader = header()->mapFrom(this, QPoint(point.x, point.y));
    if (!header()->rect().contains(inHeader))
        return -1;
    return header()->logicalIndexAt(inHeader.x());
}

void CListCtrl::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    const QPoint global = mapToGlobal(QPoint(point->x, point->y));
    *point = POINT {global.x(), global.y()};
}

void CListCtrl::OnItemChanged(const NMLISTVIEW&) { }
void CListCtrl::OnColumnClick(int) { }
void CListCtrl::OnBeginDrag(int) { }
void CListCtrl::OnLButtonDblClk(POINT) { }
void CListCtrl::OnContextMenu(POINT) { }

void CListCtrl::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    auto rowsOf = [](const QItemSelection& selection) {
        std::set<int> rows;
        for (const QModelIndex& index : selection.indexes())
            rows.insert(index.row());
        return rows;
    };
    for (int row : rowsOf(deselected)) {
        NMLISTVIEW change;
        change.iItem = row;
        change.uOldState = LVIS_SELECTED;
        change.uNewState = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
        OnItemChanged(change);
    }
    for (int row : rowsOf(selected)) {
        NMLISTVIEW change;
        change.iItem = row;
        change.uNewState = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
        OnItemChanged(change);
    }
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    OnLButtonDblClk(POINT {at.x(), at.y()});
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        OnContextMenu(POINT {-1, -1});
        return;
    }
    OnContextMenu(POINT {event->globalPos().x(), event->globalPos().y()});
}

void CListCtrl::startDrag(Qt::DropActions)
{
    // The nodes are dragged by the list's owner, not as Qt items.
    OnBeginDrag(currentItem() ? indexOfTopLevelItem(currentItem()) : -1);
}

void CListCtrl::ShowHeaderItem(int column)
{
    const ColumnState& state = m_columns[static_cast<std::size_t>(column)];
    // The header's justify bits are those of the column format.
    headerItem()->setTextAlignment(column, ColumnAlignment(state.headerFormat & HDF_JUSTIFYMASK));
    QIcon icon;
    if ((state.headerFormat & HDF_BITMAP) && state.headerBitmap)
        icon = QIcon(QPixmap::fromImage(state.headerBitmap->GetImage()));
    headerItem()->setIcon(column, icon);
}

BOOL CHeaderCtrl::SubclassWindow(CListCtrl* list)
{
    if (!list)
        return FALSE;
    m_list = list;
    return TRUE;
}

int CHeaderCtrl::GetItemCount() const
{
    return m_list ? m_list->GetColumnCount() : 0;
}

BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
    if (!m_list || !item || index < 0 || index >= GetItemCount())
        return FALSE;
    const auto& state = m_list->m_columns[static_cast<std::size_t>(index)];
    if (item->mask & HDI_FORMAT)
        item->fmt = state.headerFormat;
    if (item->mask & HDI_BITMAP)
        item->hbm = state.headerBitmap;
    return TRUE;
}

BOOL CHeaderCtrl::SetItem(int index, const HDITEM& item)
{
    if (!m_list || index < 0 || index >= GetItemCount())
        return FALSE;
    auto& state = m_list->m_columns[static_cast<std::size_t>(index)];
    if (item.mask & HDI_FORMAT)
        state.headerFormat = item.fmt;
    if (item.mask & HDI_BITMAP)
        state.headerBitmap = item.hbm;
    m_list->ShowHeaderItem(index);
    return TRUE;
}
