#include "platform/ui/ListCtrl.h"

#include "platform/memory/OpenTable.h"
#include "platform/text/QtText.h"
#include "platform/ui/CellTextPainter.h"
#include "platform/ui/ChildControl.h"
#include "platform/ui/ColumnResizes.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/VirtualKeys.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

Qt::Alignment ColumnAlignment(int format)
{
    return ((format & LVCFMT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// The rows with item data other than 0, found by their data: an open table
// (linear probing) of each row beside its data, so that filling thousands of
// rows allocates nothing per row and a probe reads no row. Rows sharing one
// data sit in one probe run.
class CListDataIndex
{
public:
    // Room for the rows without growing on the way.
    void Reserve(std::size_t rows)
    {
        if (rows * 2 > m_slots.size())
            Rehash(rows * 2);
    }
    void Add(CListCtrl::Row* row)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Rehash(std::max<std::size_t>(16, m_slots.size() * 2));
        Put(Slot {row->data, row});
        ++m_count;
    }
    void Remove(const CListCtrl::Row* row)
    {
        if (m_count == 0)
            return;
        std::size_t slot = Home(row->data);
        while (m_slots[slot].row != row) {
            if (!m_slots[slot].row)
                return;
            slot = Next(slot);
        }
        // Rows after it in the run move back unless that would put them
        // before their own home slot, so that no run has a hole.
        std::size_t hole = slot;
        for (std::size_t next = Next(hole); m_slots[next].row; next = Next(next)) {
            const std::size_t home = Home(m_slots[next].data);
            const bool homeInRun
                = hole <= next ? home > hole && home <= next : home > hole || home <= next;
            if (!homeInRun) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot {};
        --m_count;
    }
    template <typename Visit> void ForEach(DWORD_PTR data, Visit visit) const
    {
        if (m_count == 0)
            return;
        for (std::size_t slot = Home(data); m_slots[slot].row; slot = Next(slot)) {
            if (m_slots[slot].data == data)
                visit(m_slots[slot].row);
        }
    }
    void Clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), Slot {});
        m_count = 0;
    }

private:
    struct Slot
    {
        DWORD_PTR data = 0;
        // Null for a free slot.
        CListCtrl::Row* row = nullptr;
    };

    std::size_t Home(DWORD_PTR data) const { return opentable::Home(data, m_shift); }
    std::size_t Next(std::size_t slot) const { return opentable::Next(slot, m_slots.size()); }
    void Put(const Slot& entry)
    {
        std::size_t slot = Home(entry.data);
        while (m_slots[slot].row)
            slot = Next(slot);
        m_slots[slot] = entry;
    }
    void Rehash(std::size_t size)
    {
        const opentable::CSize shape = opentable::SizeFor(size);
        std::vector<Slot> entries(shape.slots);
        entries.swap(m_slots);
        m_shift = shape.shift;
        for (const Slot& entry : entries) {
            if (entry.row)
                Put(entry);
        }
    }

    // At most half full.
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

// The rows, with a gap at the place of the last insert or delete: a run of
// inserts or deletes that moves one way through thousands of rows (the
// control's users insert in ascending and delete in descending order) moves
// few of them.
class CListRows
{
public:
    CListRows() = default;
    CListRows(const CListRows&) = delete;
    CListRows& operator=(const CListRows&) = delete;
    ~CListRows() { Clear(); }

    int Size() const { return static_cast<int>(m_items.size() - (m_gapEnd - m_gapStart)); }
    CListCtrl::Row* At(int index) const
    {
        const auto place = static_cast<std::size_t>(index);
        return m_items[place < m_gapStart ? place : place + (m_gapEnd - m_gapStart)];
    }
    // Takes the row.
    void Insert(int index, CListCtrl::Row* row)
    {
        if (m_gapStart == m_gapEnd)
            Grow();
        MoveGap(static_cast<std::size_t>(index));
        m_items[m_gapStart++] = row;
    }
    // The row becomes the caller's.
    std::unique_ptr<CListCtrl::Row> Take(int index)
    {
        MoveGap(static_cast<std::size_t>(index));
        return std::unique_ptr<CListCtrl::Row>(m_items[m_gapEnd++]);
    }
    // Room for `rows` rows in all without growing on the way.
    void Reserve(std::size_t rows)
    {
        const std::size_t size = static_cast<std::size_t>(Size());
        if (rows > m_items.size())
            Grow(rows - size);
    }
    void Clear()
    {
        for (int index = 0; index < Size(); ++index)
            delete At(index);
        m_items.clear();
        m_gapStart = m_gapEnd = 0;
    }

private:
    void MoveGap(std::size_t place)
    {
        if (place < m_gapStart) {
            const std::size_t moved = m_gapStart - place;
            std::copy_backward(m_items.begin() + static_cast<std::ptrdiff_t>(place),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapStart),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd));
            m_gapStart -= moved;
            m_gapEnd -= moved;
        } else if (place > m_gapStart) {
            const std::size_t moved = place - m_gapStart;
            std::copy(m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd + moved),
                m_items.begin() + static_cast<std::ptrdiff_t>(m_gapStart));
            m_gapStart += moved;
            m_gapEnd += moved;
        }
    }

    void Grow(std::size_t atLeast = 0)
    {
        const std::size_t size = static_cast<std::size_t>(Size());
        const std::size_t gap = std::max({std::size_t {16}, size, atLeast});
        std::vector<CListCtrl::Row*> items(size + gap, nullptr);
        std::copy(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_gapStart),
            items.begin());
        std::copy(m_items.begin() + static_cast<std::ptrdiff_t>(m_gapEnd), m_items.end(),
            items.begin() + static_cast<std::ptrdiff_t>(m_gapStart + gap));
        m_items.swap(items);
        m_gapEnd = m_gapStart + gap;
    }

    std::vector<CListCtrl::Row*> m_items;
    std::size_t m_gapStart = 0;
    std::size_t m_gapEnd = 0;
};

// The rows of the control as a flat table for its view.
class CListModel : public QAbstractTableModel
{
public:
    explicit CListModel(CListCtrl* list)
        : m_list(list)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : m_list->m_viewRows;
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : m_list->GetColumnCount();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        CListCtrl::Row* row = m_list->RowAt(index.row());
        const int column = index.column();
        if (!row || column < 0 || column >= m_list->GetColumnCount())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const std::vector<CString>& texts = m_list->TextsOf(row);
            return column < static_cast<int>(texts.size())
                ? ToQString(texts[static_cast<std::size_t>(column)])
                : QString();
        }
        case Qt::DecorationRole:
            return column == 0 ? QVariant(Icon(*row)) : QVariant();
        case Qt::TextAlignmentRole:
            return static_cast<int>(
                ColumnAlignment(m_list->m_columns[static_cast<std::size_t>(column)].format));
        case Qt::ForegroundRole:
        case Qt::BackgroundRole: {
            COLORREF text = CLR_DEFAULT;
            COLORREF back = CLR_DEFAULT;
            m_list->GetCellColors(index.row(), column, text, back);
            const COLORREF colour = role == Qt::ForegroundRole ? text : back;
            return colour == CLR_DEFAULT || colour == CLR_NONE ? QVariant()
                                                               : QVariant(ToQColor(colour));
        }
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_list->GetColumnCount())
            return QVariant();
        const CListCtrl::ColumnState& column = m_list->m_columns[static_cast<std::size_t>(section)];
        switch (role) {
        case Qt::DisplayRole:
            return ToQString(column.title);
        case Qt::TextAlignmentRole:
            // The header's justify bits are those of the column format.
            return static_cast<int>(ColumnAlignment(column.headerFormat & HDF_JUSTIFYMASK));
        case Qt::DecorationRole:
            if ((column.headerFormat & HDF_BITMAP) && column.headerBitmap)
                return QIcon(QPixmap::fromImage(column.headerBitmap->GetImage()));
            return QVariant();
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
        if (index.column() == 0 && (m_list->m_style & LVS_EDITLABELS))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // The announcements the control makes; the counts change between them.
    void BeginInsertRows(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginRemoveRows(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemoveRows() { endRemoveRows(); }
    void BeginInsertColumns(int column) { beginInsertColumns(QModelIndex(), column, column); }
    void EndInsertColumns() { endInsertColumns(); }
    void BeginRemoveColumns(int column) { beginRemoveColumns(QModelIndex(), column, column); }
    void EndRemoveColumns() { endRemoveColumns(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void HeaderChanged(int column) { Q_EMIT headerDataChanged(Qt::Horizontal, column, column); }
    // The rows from `first` to `last` may hold other items; they stay where
    // they are.
    void RowsChanged(int first, int last)
    {
        last = std::min(last, rowCount(QModelIndex()) - 1);
        if (first <= last && columnCount(QModelIndex()) > 0)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount(QModelIndex()) - 1));
    }
    // The rows hold other items: an index kept across the change (the
    // view's anchor of a shift-click, its pressed row) would name another
    // item, so each loses its row, as at a reset.
    void ForgetKeptIndexes()
    {
        const QModelIndexList kept = persistentIndexList();
        if (!kept.isEmpty())
            changePersistentIndexList(kept, QModelIndexList(kept.size()));
    }

private:
    QIcon Icon(const CListCtrl::Row& row) const
    {
        if (!m_list->m_images || row.image < 0)
            return QIcon();
        const int overlay = static_cast<int>((row.state & LVIS_OVERLAYMASK) >> 8);
        QIcon icon = m_list->m_images->GetIcon(row.image, overlay);
        if (row.state & LVIS_CUT) {
            const QPixmap pixmap = m_list->m_images->GetPixmap(row.image, overlay);
            icon = QIcon(icon.pixmap(pixmap.size(), QIcon::Disabled));
        }
        return icon;
    }

    CListCtrl* m_list;
};

// Draws the cells from kept text layouts (drop targets as selected) and
// hands a finished label edit to the control instead of the model.
class CListItemDelegate : public QStyledItemDelegate
{
public:
    explicit CListItemDelegate(CListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QStyleOptionViewItem drawn(option);
        const CListCtrl::Row* row = m_list->RowAt(index.row());
        if (row && (row->state & LVIS_DROPHILITED))
            drawn.state |= QStyle::State_Selected;
        const QColor foreground = Describe(drawn, index);
        m_text.DrawItem(*painter, drawn, foreground);
    }

    // Asked for the first row's cells at every layout of the rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell(option);
        Describe(cell, index);
        return m_text.SizeOf(cell);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_list->EndLabelEdit(FromQString(line->text()).GetString());
    }

private:
    // The cell's option as initStyleOption makes it from the roles the
    // model answers, in one request, but for the text's colour, returned:
    // set in the cell's palette, it would copy the palette at every cell.
    QColor Describe(QStyleOptionViewItem& cell, const QModelIndex& index) const
    {
        std::array<QModelRoleData, 5> roles {QModelRoleData(Qt::DisplayRole),
            QModelRoleData(Qt::DecorationRole), QModelRoleData(Qt::TextAlignmentRole),
            QModelRoleData(Qt::ForegroundRole), QModelRoleData(Qt::BackgroundRole)};
        index.multiData(roles);
        cell.index = index;
        if (const QVariant& alignment = roles[2].data(); alignment.isValid())
            cell.displayAlignment = Qt::Alignment(alignment.toInt());
        if (const QVariant& icon = roles[1].data(); icon.isValid()) {
            cell.features |= QStyleOptionViewItem::HasDecoration;
            cell.icon = qvariant_cast<QIcon>(icon);
            QIcon::Mode mode = QIcon::Normal;
            if (!(cell.state & QStyle::State_Enabled))
                mode = QIcon::Disabled;
            else if (cell.state & QStyle::State_Selected)
                mode = QIcon::Selected;
            const QIcon::State state = (cell.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
            // A larger image for a dense screen is drawn at the size asked.
            cell.decorationSize = cell.decorationSize.boundedTo(
                cell.icon.actualSize(cell.decorationSize, mode, state));
        }
        if (const QVariant& text = roles[0].data(); text.isValid() && !text.isNull()) {
            cell.features |= QStyleOptionViewItem::HasDisplay;
            cell.text = displayText(text, cell.locale);
        }
        cell.backgroundBrush = qvariant_cast<QBrush>(roles[4].data());
        cell.styleObject = nullptr;
        return qvariant_cast<QColor>(roles[3].data());
    }

    CListCtrl* m_list;
    mutable CCellTextPainter m_text;
};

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

int CListCtrl::InsertColumn(int column, const LVCOLUMN& info)
{
    Sync();
    const int count = GetColumnCount();
    column = std::clamp(column, 0, count);
    ColumnState state;
    state.format = (info.mask & LVCF_FMT) ? info.fmt : LVCFMT_LEFT;
    state.headerFormat = HDF_STRING | (state.format & HDF_JUSTIFYMASK);
    if (info.mask & LVCF_TEXT)
        state.title = info.text;
    m_model->BeginInsertColumns(column);
    m_columns.insert(m_columns.begin() + column, state);
    for (int index = 0; index < GetItemCount(); ++index) {
        Row* row = RowAt(index);
        if (row->textsByCallback)
            continue;
        // Without columns the item's own text stood alone; the first column
        // starts empty, as the control's own cells do.
        if (count == 0)
            row->texts.assign(1, CString());
        else
            row->texts.insert(row->texts.begin() + column, CString());
    }
    m_model->EndInsertColumns();
    // The view's selected ranges end at the old last column.
    m_selectionDirty = m_selectionDirty || m_selectedCount > 0;
    header()->resizeSection(column, (info.mask & LVCF_WIDTH) ? std::max(info.cx, 0) : 100);
    for (int i = 0; i <= count; ++i)
        header()->moveSection(header()->visualIndex(i), i);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    const int count = GetColumnCount();
    if (column < 0 || column >= count)
        return FALSE;
    Sync();
    m_model->BeginRemoveColumns(column);
    m_columns.erase(m_columns.begin() + column);
    for (int index = 0; index < GetItemCount(); ++index) {
        Row* row = RowAt(index);
        if (row->textsByCallback)
            continue;
        if (column < static_cast<int>(row->texts.size()))
            row->texts.erase(row->texts.begin() + column);
        if (row->texts.empty())
            row->texts.emplace_back();
    }
    m_model->EndRemoveColumns();
    m_selectionDirty = m_selectionDirty || m_selectedCount > 0;
    for (int i = 0; i + 1 < count; ++i)
        header()->moveSection(header()->visualIndex(i), i);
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
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        LayOutNow();
        int fitted = sizeHintForColumn(column);
        if (width == LVSCW_AUTOSIZE_USEHEADER)
            fitted = std::max(fitted, header()->sectionSizeHint(column));
        width = fitted;
    }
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

int CListCtrl::GetItemImage(int index) const
{
    Row* row = RowAt(index);
    return row ? row->image : -1;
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

void CListCtrl::Sync() const
{
    if (m_syncing || !m_model)
        return;
    m_syncing = true;
    auto* self = const_cast<CListCtrl*>(this);
    bool editEnded = false;
    // The rows were taken anew or added: their layout may show or hide a
    // scroll bar.
    bool rowsLaidOut = false;
    if (m_rowsChanged && m_viewRows == GetItemCount() && !m_editRow && state() != EditingState) {
        // As many rows as the view has (rows deleted and put back): the view
        // keeps its layout and is told of the rows it shows. Laying the rows
        // out again would lay out the scroll bars too, and that repaints
        // them whole with nothing about them changed. The rows are as high
        // as the first, so a new height is told through it and reaches the
        // scroll bars; the rows out of view are asked again when shown.
        m_hoverRow = -1;
        m_rowsChanged = false;
        self->m_model->ForgetKeptIndexes();
        self->m_model->RowsChanged(0, 0);
        const int top = verticalScrollBar()->value();
        const int height = std::max(self->rowHeight(m_model->index(top, 0)), 1);
        self->m_model->RowsChanged(std::max(top, 1), top + viewport()->height() / height + 1);
        // The view's selection and current row are of the rows that were.
        m_selectionDirty = true;
        m_focusDirty = true;
    } else if (m_rowsChanged) {
        // The view takes the rows anew at the same scroll position: telling
        // it of each inserted or deleted row costs more than its whole
        // layout.
        const int sideways = horizontalScrollBar()->value();
        const int downwards = verticalScrollBar()->value();
        editEnded = m_editRow != nullptr;
        rowsLaidOut = true;
        self->m_model->BeginReset();
        m_hoverRow = -1;
        m_viewRows = GetItemCount();
        m_rowsChanged = false;
        self->m_model->EndReset();
        self->executeDelayedItemsLayout();
        horizontalScrollBar()->setValue(sideways);
        verticalScrollBar()->setValue(downwards);
        m_selectionDirty = m_selectionDirty || m_selectedCount > 0;
        m_focusDirty = m_focusDirty || m_focused;
    } else if (m_viewRows < GetItemCount()) {
        self->m_model->BeginInsertRows(m_viewRows, GetItemCount() - 1);
        m_viewRows = GetItemCount();
        self->m_model->EndInsertRows();
        rowsLaidOut = true;
    }
    if (m_selectionDirty) {
        // Runs of selected rows, each one range of the view's selection.
        QItemSelection selection;
        const int last = GetColumnCount() - 1;
        for (int index = 0; index < GetItemCount() && last >= 0; ++index) {
            if (!(m_rows->At(index)->state & LVIS_SELECTED))
                continue;
            int end = index;
            while (end + 1 < GetItemCount() && (m_rows->At(end + 1)->state & LVIS_SELECTED))
                ++end;
            selection.append(
                QItemSelectionRange(m_model->index(index, 0), m_model->index(end, last)));
            index = end;
        }
        {
            // The rows are repainted whole instead of the view working out
            // the region of thousands of ranges.
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        }
        // A repaint of the whole viewport asked since its last paint covers
        // the rows; asking again from inside a paint of the window (where
        // the control's events sync it) would paint them all once more.
        if (!m_repaintAsked)
            viewport()->update();
        m_selectionDirty = false;
    }
    if (m_focusDirty) {
        const QModelIndex current
            = m_focused ? m_model->index(IndexOf(m_focused), 0) : QModelIndex();
        // A focus the owner sets leaves the scrolling to the owner: the view
        // scrolls to its current row only for the user's own moves.
        const bool scrolls = hasAutoScroll();
        self->setAutoScroll(false);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        self->setAutoScroll(scrolls);
        m_focusDirty = false;
    }
    m_syncing = false;
    if (rowsLaidOut && isVisible())
        self->LayOutRowsNow();
    // The new rows closed the label editor: the edit was cancelled.
    if (editEnded)
        self->CancelLabelEdit();
}

void CListCtrl::LayOutRowsNow()
{
    // Laid out before the next paint, not inside it or after it: a scroll
    // bar the new rows bring narrows the viewport (one that rows deleted
    // take away widens it), and a paint before that paints every row at the
    // old width and then again. Qt shows a scroll bar its new range needs
    // only from a queued call; the scroll area lays its scroll bars out at
    // once on request.
    executeDelayedItemsLayout();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    // What that layout posted for the scroll bars, run now so that it lands
    // in the paint that is due: the shown bar's layout asks the scroll area
    // for another, each changed range queues one more, and the bar and its
    // container post their own repaint. Those layouts change nothing but
    // the stacking of the two bars, which repaints both, so a list shown
    // with its rows painted its scroll bars twice. The list's only queued
    // calls are its own Sync and the scroll area's showing of its bars.
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    RepaintShownScrollBarsNow(*this);
}

void CListCtrl::ScheduleSync() const
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QMetaObject::invokeMethod(
        const_cast<CListCtrl*>(this),
        [this] {
            m_syncScheduled = false;
            Sync();
        },
        Qt::QueuedConnection);
}

void CListCtrl::LayOutNow() const
{
    Sync();
    const_cast<CListCtrl*>(this)->executeDelayedItemsLayout();
}

QRect CListCtrl::RowRect(int index) const
{
    if (!RowAt(index) || GetColumnCount() == 0)
        return QRect();
    LayOutNow();
    QRect row = visualRect(m_model->index(index, 0));
    if (row.isEmpty())
        return QRect();
    row.setLeft(-horizontalOffset());
    row.setWidth(header()->length());
    return row;
}

void CListCtrl::RepaintRow(int index) const
{
    // One request until the next paint: thousands of changed rows ask once.
    if (index < m_viewRows && !m_rowsChanged && !m_repaintAsked && isVisible()) {
        m_repaintAsked = true;
        viewport()->update();
    }
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOK)
{
    if (!RowAt(index))
        return FALSE;
    const QRect row = RowRect(index);
    const QRect area = viewport()->rect();
    const bool visible = partialOK ? area.intersects(row) : area.contains(row);
    if (!visible)
        scrollTo(m_model->index(index, 0), QAbstractItemView::EnsureVisible);
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    LayOutNow();
    const QModelIndex top = indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

int CListCtrl::HitTest(POINT point, UINT* flags) const
{
    LayOutNow();
    const QPoint at = ClientToViewport(point);
    const QModelIndex index = viewport()->rect().contains(at) ? indexAt(at) : QModelIndex();
    if (flags) {
        *flags = LVHT_NOWHERE;
        if (index.isValid()) {
            const QRect cell = visualRect(index.sibling(index.row(), 0));
            const bool onIcon = header()->logicalIndexAt(at.x()) == 0
                && at.x() < cell.left() + iconSize().width() + 4 && RowAt(index.row())->image >= 0;
            *flags = onIcon ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
        }
    }
    return index.isValid() ? index.row() : -1;
}

BOOL CListCtrl::GetItemPosition(int index, POINT* point) const
{
    const QRect row = RowRect(index);
    if (row.isEmpty() || !point)
        return FALSE;
    *point = ViewportToClient(row.topLeft());
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect) const
{
    const QRect row = RowRect(index);
    if (row.isEmpty() || !rect)
        return FALSE;
    const POINT topLeft = ViewportToClient(row.topLeft());
    *rect = RECT {topLeft.x, topLeft.y, topLeft.x + row.width(), topLeft.y + row.height()};
    return TRUE;
}

int CListCtrl::GetScrollPos(int bar) const
{
    LayOutNow();
    // SB_HORZ 0, SB_VERT 1; the vertical bar counts whole items.
    return bar == 0 ? horizontalScrollBar()->value() : verticalScrollBar()->value();
}

BOOL CListCtrl::Scroll(SIZE size)
{
    LayOutNow();
    if (size.cx)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + size.cx);
    if (size.cy) {
        const int height = std::max(sizeHintForRow(0), 1);
        const int rows = std::max((std::abs(size.cy) + height / 2) / height, 1);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + Sign(size.cy) * rows);
    }
    return TRUE;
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

void CListCtrl::ScreenToClient(POINT* point) const
{
    if (!point)
        return;
    const QPoint local = mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT {local.x(), local.y()};
}

QPoint CListCtrl::ClientToViewport(POINT point) const
{
    return viewport()->mapFrom(this, QPoint(point.x, point.y));
}

POINT CListCtrl::ViewportToClient(const QPoint& point) const
{
    const QPoint client = viewport()->mapTo(this, point);
    return POINT {client.x(), client.y()};
}

BOOL CListCtrl::EditLabel(int index)
{
    if (!RowAt(index) || !(m_style & LVS_EDITLABELS))
        return FALSE;
    Sync();
    setFocus(Qt::OtherFocusReason);
    return edit(m_model->index(index, 0), QAbstractItemView::AllEditTriggers, nullptr) ? TRUE
                                                                                       : FALSE;
}

bool CListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!(m_style & LVS_EDITLABELS) || !index.isValid() || m_editRow)
        return false;
    // Only the label is edited. A click on the selected item's label starts
    // the edit a moment later (when no double click follows), through the
    // view's own edit of its current item.
    if (trigger == QAbstractItemView::SelectedClicked)
        return index.column() == 0 && QTreeView::edit(index, trigger, event);
    const QModelIndex label = index.sibling(index.row(), 0);
    Row* row = RowAt(label.row());
    if (!row || state() == QAbstractItemView::EditingState)
        return false;
    // The handler is asked only for an edit the view would start.
    if (trigger != QAbstractItemView::AllEditTriggers && !(editTriggers() & trigger))
        return false;
    if (OnBeginLabelEdit(label.row()))
        return false;
    m_editRow = row;
    m_editEnded = false;
    if (!QTreeView::edit(label, trigger, event)) {
        m_editRow = nullptr;
        return false;
    }
    return true;
}

void CListCtrl::EndLabelEdit(LPCSTR text)
{
    Row* row = m_editRow;
    if (!row)
        return;
    m_editEnded = true;
    const int index = IndexOf(row);
    if (OnEndLabelEdit(index, text) && RowAt(index) == row)
        SetItemText(index, 0, text);
}

void CListCtrl::CancelLabelEdit()
{
    Row* row = m_editRow;
    m_editRow = nullptr;
    if (row && !m_editEnded) {
        m_editEnded = true;
        OnEndLabelEdit(IndexOf(row), nullptr);
    }
}

void CListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    CancelLabelEdit();
    QTreeView::closeEditor(editor, hint);
}

void CListCtrl::GetCellColors(int index, int subItem, COLORREF& text, COLORREF& back)
{
    text = CLR_DEFAULT;
    back = CLR_DEFAULT;
    NMLVCUSTOMDRAW draw;
    draw.dwDrawStage = CDDS_PREPAINT;
    if (!(OnCustomDraw(draw) & CDRF_NOTIFYITEMDRAW))
        return;
    draw.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.dwItemSpec = static_cast<DWORD_PTR>(index);
    draw.lItemlParam = static_cast<LPARAM>(GetItemData(index));
    const LRESULT answer = OnCustomDraw(draw);
    if (answer & CDRF_NOTIFYSUBITEMDRAW) {
        draw.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.iSubItem = subItem;
        OnCustomDraw(draw);
    }
    text = draw.clrText;
    back = draw.clrTextBk;
}

void CListCtrl::SetOverlay(COverlay overlay)
{
    m_overlay = std::move(overlay);
    viewport()->update();
}

void CListCtrl::InvalidateRect(const RECT* rect, BOOL)
{
    if (!rect) {
        viewport()->update();
        return;
    }
    const QPoint topLeft = ClientToViewport(POINT {rect->left, rect->top});
    viewport()->update(QRect(topLeft, QSize(rect->right - rect->left, rect->bottom - rect->top)));
}

void CListCtrl::UpdateWindow()
{
    if (isVisible())
        viewport()->repaint();
}

void CListCtrl::paintEvent(QPaintEvent* event)
{
    m_repaintAsked = false;
    QTreeView::paintEvent(event);
    if (m_overlay.polygons.empty() && m_overlay.lines.empty())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    const QPoint offset = ClientToViewport(POINT {0, 0});
    for (const auto& polygon : m_overlay.polygons) {
        QPolygon points;
        for (const POINT& point : polygon)
            points << QPoint(point.x, point.y) + offset;
        painter.drawPolygon(points);
    }
    for (const auto& [from, to] : m_overlay.lines) {
        // The system's lines leave out their end point.
        const QPoint start = QPoint(from.x, from.y) + offset;
        const QPoint end = QPoint(to.x, to.y) + offset;
        const QPoint step(Sign(end.x() - start.x()), Sign(end.y() - start.y()));
        if (start != end)
            painter.drawLine(start, end - step);
    }
}

void CListCtrl::drawRow(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view's own painting of a row, each cell's selection taken from
    // the row's state (the same as the view's once it has synced).
    const Row* row = RowAt(index.row());
    const bool selected = row && (row->state & LVIS_SELECTED);
    const QHeaderView* columns = header();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    const bool isCurrentRow = current.isValid() && current.row() == index.row();
    // An editor with the focus keeps its row painted active.
    bool editorHasFocus = false;
    if (isCurrentRow && state() == QAbstractItemView::EditingState) {
        const QWidget* focus = QApplication::focusWidget();
        for (int column = 0; column < columns->count() && !editorHasFocus; ++column) {
            const QWidget* editor = indexWidget(m_model->index(index.row(), column));
            editorHasFocus = editor && focus && (editor == focus || editor->isAncestorOf(focus));
        }
    }
    // Whole rows show the focus with one frame around the row.
    const bool rowHasFocus = allColumnsShowFocus() && focused && isCurrentRow;

    QStyleOptionViewItem cell = option;
    cell.showDecorationSelected
        = (selectionBehavior() & QAbstractItemView::SelectRows) || option.showDecorationSelected;
    const int y = option.rect.y();
    const int height = option.rect.height();
    const QRect shown = viewport()->rect();

    // The shown columns in display order, for each cell's place in the row.
    std::vector<int> order;
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int column = columns->logicalIndex(visual);
        if (!columns->isSectionHidden(column))
            order.push_back(column);
    }
    for (std::size_t place = 0; place < order.size(); ++place) {
        const int column = order[place];
        const int x = columnViewportPosition(column);
        const int width = columns->sectionSize(column);
        if (x + width <= shown.left() || x > shown.right())
            continue;
        const int previous = place > 0 ? order[place - 1] : -1;
        const int next = place + 1 < order.size() ? order[place + 1] : -1;
        if (columns->count() == 1 || (next == 0 && previous == -1) || (column == 0 && next == -1))
            cell.viewItemPosition = QStyleOptionViewItem::OnlyOne;
        else if (column == 0 || previous == -1)
            cell.viewItemPosition = QStyleOptionViewItem::Beginning;
        else if (next == 0 || next == -1)
            cell.viewItemPosition = QStyleOptionViewItem::End;
        else
            cell.viewItemPosition = QStyleOptionViewItem::Middle;

        const QModelIndex at = m_model->index(index.row(), column);
        cell.state = option.state;
        if (editorHasFocus)
            cell.state |= QStyle::State_Active;
        if (selected)
            cell.state |= QStyle::State_Selected;
        if (focused && at == current && !allColumnsShowFocus())
            cell.state |= QStyle::State_HasFocus;
        // The control selects whole rows: the whole row under the mouse.
        cell.state.setFlag(QStyle::State_MouseOver, index.row() == m_hoverRow);
        if (option.state & QStyle::State_Enabled) {
            QPalette::ColorGroup group = QPalette::Inactive;
            if (!(m_model->flags(at) & Qt::ItemIsEnabled)) {
                cell.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            } else if (cell.state & QStyle::State_Active) {
                group = QPalette::Active;
            }
            cell.palette.setCurrentColorGroup(group);
        }
        if (alternatingRowColors())
            cell.features.setFlag(QStyleOptionViewItem::Alternate, index.row() & 1);
        // The row's own background (the alternate colour) under the cell;
        // the delegate paints the selection.
        cell.rect = QRect(x, y, width, height);
        const QStyle::State cellState = cell.state;
        cell.state &= ~QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, painter, this);
        cell.state = cellState;
        itemDelegateForIndex(at)->paint(painter, cell, at);
    }

    if (rowHasFocus) {
        QStyleOptionFocusRect frame;
        frame.QStyleOption::operator=(option);
        frame.state |= QStyle::State_KeyboardFocusChange;
        const QPalette::ColorGroup group
            = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        frame.backgroundColor
            = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        const int x = option.showDecorationSelected ? 0 : columns->sectionPosition(0);
        const QRect area(x - columns->offset(), y, columns->length() - x, height);
        frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(), area);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter);
    }
}

void CListCtrl::OnItemChanged(const NMLISTVIEW&) { }
void CListCtrl::OnColumnClick(int) { }
void CListCtrl::OnBeginDrag(int) { }
BOOL CListCtrl::OnBeginLabelEdit(int)
{
    return FALSE;
}
BOOL CListCtrl::OnEndLabelEdit(int, LPCSTR)
{
    return FALSE;
}
LRESULT CListCtrl::OnCustomDraw(NMLVCUSTOMDRAW&)
{
    return CDRF_DODEFAULT;
}
void CListCtrl::OnGetDispInfo(NMLVDISPINFO&) { }
void CListCtrl::OnNotifyDblClk(int) { }
void CListCtrl::OnLButtonDblClk(POINT) { }
void CListCtrl::OnContextMenu(POINT) { }

void CListCtrl::OnKeyDown(UINT key, UINT, UINT)
{
    // The control has no use for Tab (in a dialog it moves the focus).
    if (!m_keyEvent || key == VK_TAB)
        return;
    QTreeView::keyPressEvent(m_keyEvent);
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

bool CListCtrl::event(QEvent* event)
{
    Sync();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsContextMenuKey(*key)) {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
            contextMenuEvent(&menu);
            return true;
        }
        // Tab reaches the control as a key, as on Windows, not as a move of
        // the focus.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

bool CListCtrl::viewportEvent(QEvent* event)
{
    Sync();
    switch (event->type()) {
    case QEvent::ToolTip:
        ShowTip(static_cast<QHelpEvent*>(event));
        return true;
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const QModelIndex under = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        m_hoverRow = under.isValid() ? under.row() : -1;
        break;
    }
    case QEvent::HoverLeave:
        m_hoverRow = -1;
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void CListCtrl::ShowTip(QHelpEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!(m_extendedStyle & LVS_EX_INFOTIP) || !index.isValid()) {
        QToolTip::hideText();
        return;
    }
    // The whole text of a cell its column cuts short.
    const QRect cell = visualRect(index);
    const QString text = index.data(Qt::DisplayRole).toString();
    int room
        = cell.width() - 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) - 2;
    if (index.column() == 0 && !index.data(Qt::DecorationRole).value<QIcon>().isNull())
        room -= iconSize().width() + 4;
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= room) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPos(), text, viewport(), cell);
}

void CListCtrl::keyPressEvent(QKeyEvent* event)
{
    QKeyEvent* outer = m_keyEvent;
    m_keyEvent = event;
    const int key = event->key() == Qt::Key_Backtab ? Qt::Key_Tab : event->key();
    OnKeyDown(QtKeyToVirtualKey(key), static_cast<UINT>(event->count()),
        event->isAutoRepeat() ? 0x4000 : 0);
    m_keyEvent = outer;
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    OnLButtonDblClk(ViewportToClient(at));
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(at);
        OnNotifyDblClk(index.isValid() ? index.row() : -1);
    }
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
    OnBeginDrag(currentIndex().isValid() ? currentIndex().row() : -1);
}

void CListCtrl::ShowHeaderItem(int column)
{
    m_model->HeaderChanged(column);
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
