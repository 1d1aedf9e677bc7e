#include "platform/ui/TreeCtrl.h"

#include "platform/text/QtText.h"
#include "platform/ui/CellTextPainter.h"
#include "platform/ui/ChildControl.h"
#include "platform/ui/ColumnResizes.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TextAdvances.h"
#include "platform/ui/VirtualKeys.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>
#include <unordered_map>
#include <vector>

// One item of the control. The model index of an item points at it.
struct CTreeItemData
{
    std::uintptr_t handle = 0;
    CTreeItemData* parent = nullptr;
    std::vector<std::unique_ptr<CTreeItemData>> children;
    // The item's place among its parent's children.
    int row = 0;
    QString text;
    int image = 0;
    int selectedImage = 0;
    // TVIS_CUT, TVIS_DROPHILITED, TVIS_EXPANDED and the overlay
    // bits; TVIS_SELECTED is the caret's.
    UINT state = 0;
    int cChildren = 0;
    LPARAM data = 0;
    // The label text's width in pixels; -1 until measured.
    mutable int textWidth = -1;
    // The width the column allows for the text: measured, or summed from
    // the advances of its characters; -1 until known.
    mutable int columnWidth = -1;
};

namespace {

constexpr UINT kStoredStates = TVIS_CUT | TVIS_DROPHILITED | TVIS_OVERLAYMASK;
constexpr int kImageSize = 16;
// Room around the label's text, and between the image and the label.
constexpr int kLabelPadding = 2;
constexpr int kImageGap = 3;

// What the mask names of an item record, its state aside.
void TakeFields(CTreeItemData& item, const TVITEM& info)
{
    if (info.mask & TVIF_TEXT) {
        item.text = ToQString(info.text);
        item.textWidth = -1;
        item.columnWidth = -1;
    }
    if (info.mask & TVIF_IMAGE)
        item.image = info.iImage;
    if (info.mask & TVIF_SELECTEDIMAGE)
        item.selectedImage = info.iSelectedImage;
    if (info.mask & TVIF_CHILDREN)
        item.cChildren = info.cChildren;
    if (info.mask & TVIF_PARAM)
        item.data = info.lParam;
}

bool IsDescendant(const CTreeItemData* item, const CTreeItemData* ancestor)
{
    for (const CTreeItemData* up = item; up; up = up->parent) {
        if (up == ancestor)
            return true;
    }
    return false;
}

} // namespace

// The items as Qt sees them: one column; the model index's pointer is the
// item. Each item keeps its row, so finding an index never searches.
class CTreeModel : public QAbstractItemModel
{
public:
    explicit CTreeModel(CTreeCtrl& control)
        : m_control(control)
    {
    }

    CTreeItemData& Root() { return m_root; }
    const CTreeItemData& Root() const { return m_root; }

    CTreeItemData* Find(std::uintptr_t handle) const
    {
        auto found = m_handles.find(handle);
        return found != m_handles.end() ? found->second : nullptr;
    }

    QModelIndex IndexOf(const CTreeItemData* item) const
    {
        if (!item || item == &m_root)
            return QModelIndex();
        return createIndex(item->row, 0, const_cast<CTreeItemData*>(item));
    }

    static CTreeItemData* ItemOf(const QModelIndex& index)
    {
        return static_cast<CTreeItemData*>(index.internalPointer());
    }

    // The items go in at `position` in their order, told to the view as
    // one insertion of rows.
    void Insert(
        CTreeItemData* parent, int position, std::vector<std::unique_ptr<CTreeItemData>>& items)
    {
        if (items.empty())
            return;
        for (auto& item : items) {
            item->handle = m_nextHandle++;
            item->parent = parent;
        }
        const int count = static_cast<int>(items.size());
        beginInsertRows(IndexOf(parent), position, position + count - 1);
        for (const auto& item : items)
            m_handles.emplace(item->handle, item.get());
        parent->children.insert(parent->children.begin() + position,
            std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        Renumber(parent, position);
        endInsertRows();
    }

    void Remove(CTreeItemData* item)
    {
        CTreeItemData* parent = item->parent;
        const int row = item->row;
        beginRemoveRows(IndexOf(parent), row, row);
        Forget(item);
        parent->children.erase(parent->children.begin() + row);
        Renumber(parent, row);
        endRemoveRows();
    }

    void Clear()
    {
        beginResetModel();
        m_root.children.clear();
        m_handles.clear();
        endResetModel();
    }

    void Changed(const CTreeItemData* item)
    {
        const QModelIndex index = IndexOf(item);
        if (index.isValid())
            Q_EMIT dataChanged(index, index);
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        const CTreeItemData* owner = parent.isValid() ? ItemOf(parent) : &m_root;
        if (column != 0 || row < 0 || row >= static_cast<int>(owner->children.size()))
            return QModelIndex();
        return IndexOf(owner->children[static_cast<std::size_t>(row)].get());
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return QModelIndex();
        return IndexOf(ItemOf(child)->parent);
    }

    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.column() > 0)
            return 0;
        const CTreeItemData* owner = parent.isValid() ? ItemOf(parent) : &m_root;
        return static_cast<int>(owner->children.size());
    }

    int columnCount(const QModelIndex&) const override { return 1; }

    bool hasChildren(const QModelIndex& parent) const override
    {
        if (!parent.isValid())
            return !m_root.children.empty();
        if (parent.column() > 0)
            return false;
        const CTreeItemData* item = ItemOf(parent);
        return !item->children.empty() || item->cChildren != 0;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const CTreeItemData* item = ItemOf(index);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return item->text;
        case Qt::DecorationRole: {
            const QPixmap image = m_control.ImageOf(item);
            return image.isNull() ? QVariant() : QVariant(image);
        }
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        if (m_control.GetStyle() & TVS_EDITLABELS)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

private:
    static void Renumber(CTreeItemData* parent, int from)
    {
        for (std::size_t i = static_cast<std::size_t>(from); i < parent->children.size(); ++i)
            parent->children[i]->row = static_cast<int>(i);
    }

    void Forget(const CTreeItemData* item)
    {
        m_handles.erase(item->handle);
        for (const auto& child : item->children)
            Forget(child.get());
    }

    CTreeCtrl& m_control;
    CTreeItemData m_root;
    std::unordered_map<std::uintptr_t, CTreeItemData*> m_handles;
    // Handles are never given twice, so a deleted item's handle stays dead.
    std::uintptr_t m_nextHandle = 1;
};

// Draws an item as the system's tree does: the image, then the label, which
// alone takes the selection's colours; a cut item's image is faded. It also
// makes the label's editor, after asking the control.
class CTreeItemDelegate : public QStyledItemDelegate
{
public:
    explicit CTreeItemDelegate(CTreeCtrl& control)
        : QStyledItemDelegate(&control)
        , m_control(control)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const CTreeItemData* item = CTreeModel::ItemOf(index);
        const CTreeCtrl::ItemParts parts = m_control.PartsOf(index, option.rect);
        painter->save();
        const QPixmap image = m_control.ImageOf(item);
        if (!image.isNull() && !parts.icon.isNull()) {
            if (item->state & TVIS_CUT)
                painter->setOpacity(0.5);
            painter->drawPixmap(parts.icon.topLeft(), image);
            painter->setOpacity(1.0);
        }
        const bool focused = m_control.hasFocus();
        const bool caretShown = item == m_control.m_caret && !m_control.m_dropTarget
            && (focused || (m_control.GetStyle() & TVS_SHOWSELALWAYS));
        const bool dropTarget = (item->state & TVIS_DROPHILITED) != 0;
        const QPalette& palette = option.palette;
        QColor text = palette.color(QPalette::Text);
        if (caretShown || dropTarget) {
            const QPalette::ColorGroup group
                = (focused || dropTarget) ? QPalette::Active : QPalette::Inactive;
            painter->fillRect(parts.label, palette.brush(group, QPalette::Highlight));
            text = palette.color(group, QPalette::HighlightedText);
        }
        painter->setPen(text);
        const QRect textRect = parts.label.adjusted(kLabelPadding, 0, -kLabelPadding, 0);
        m_text.DrawText(*painter, textRect, Qt::AlignVCenter | Qt::AlignLeft, item->text,
            Qt::ElideNone, Qt::LeftToRight, textRect);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const CTreeItemData* item = CTreeModel::ItemOf(index);
        const int image = m_control.m_images ? kImageSize + kImageGap : 0;
        return QSize(
            image + m_control.TextWidthOf(item) + 2 * kLabelPadding, m_control.GetItemHeight());
    }

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        CTreeItemData* item = CTreeModel::ItemOf(index);
        NMTVDISPINFO info;
        info.item = m_control.Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT);
        const std::uintptr_t handle = item->handle;
        if (m_control.OnBeginLabelEdit(info) || !m_control.m_model->Find(handle))
            return nullptr;
        m_control.m_editItem = item;
        m_control.m_editCommitted = false;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(true);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(CTreeModel::ItemOf(index)->text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const CString text = FromQString(static_cast<QLineEdit*>(editor)->text());
        m_control.EndLabelEdit(CTreeModel::ItemOf(index), &text);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QRect label = m_control.PartsOf(index, option.rect).label;
        label.setWidth(std::max(label.width() + 20, 100));
        editor->setGeometry(label);
    }

private:
    CTreeCtrl& m_control;
    mutable CCellTextPainter m_text;
};

CTreeCtrl::CTreeCtrl()
    : m_model(std::make_unique<CTreeModel>(*this))
{
    setModel(m_model.get());
    setItemDelegate(new CTreeItemDelegate(*this));
    setHeaderHidden(true);
    // The column is as wide as the widest shown item (ScheduleWidth): Qt's
    // own sizing to the contents measures a thousand rows at every
    // expansion.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAllColumnsShowFocus(false);
    connect(this, &QTreeView::expanded, this,
        [this](const QModelIndex& index) { OnViewExpanded(index, true); });
    connect(this, &QTreeView::collapsed, this,
        [this](const QModelIndex& index) { OnViewExpanded(index, false); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { OnViewCurrentChanged(current); });
    ApplyStyles();
    m_columnResizes = std::make_unique<CColumnResizes>(*this, [this] { updateGeometries(); });
}

CTreeCtrl::~CTreeCtrl()
{
    // The derived objects are gone: no handler may hear of the items going.
    m_caret = nullptr;
    m_dropTarget = nullptr;
    m_insertMark = nullptr;
    m_editItem = nullptr;
    QScopedValueRollback<bool> syncing(m_syncing, true);
    setModel(nullptr);
    m_model.reset();
    DestroyWindow();
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateChildControl(*this, *this, "SysTreeView32", style, rect, parent, id))
        return FALSE;
    m_style = style;
    ApplyStyles();
    return TRUE;
}

BOOL CTreeCtrl::ModifyStyle(DWORD remove, DWORD add)
{
    m_style = (m_style & ~remove) | add;
    ApplyStyles();
    return TRUE;
}

void CTreeCtrl::ApplyStyles()
{
    setRootIsDecorated((m_style & TVS_LINESATROOT) != 0);
    setItemsExpandable(true);
    setEditTriggers((m_style & TVS_EDITLABELS)
            ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
            : QAbstractItemView::NoEditTriggers);
    viewport()->update();
    ScheduleWidth();
}

CImageList* CTreeCtrl::SetImageList(CImageList* images, int kind)
{
    if (kind != TVSIL_NORMAL)
        return nullptr;
    CImageList* previous = m_images;
    m_images = images;
    // The rows' height and the labels' places follow the images.
    scheduleDelayedItemsLayout();
    viewport()->update();
    ScheduleWidth();
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int kind) const
{
    return kind == TVSIL_NORMAL ? m_images : nullptr;
}

CTreeItemData* CTreeCtrl::Find(HTREEITEM item) const
{
    return item ? m_model->Find(reinterpret_cast<std::uintptr_t>(item)) : nullptr;
}

HTREEITEM CTreeCtrl::HandleOf(const CTreeItemData* item) const
{
    return item && item != &m_model->Root() ? reinterpret_cast<HTREEITEM>(item->handle) : nullptr;
}

QModelIndex CTreeCtrl::IndexOf(const CTreeItemData* item) const
{
    return m_model->IndexOf(item);
}

QModelIndex CTreeCtrl::IndexFromItem(HTREEITEM item) const
{
    return IndexOf(Find(item));
}

HTREEITEM CTreeCtrl::ItemFromIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model.get())
        return nullptr;
    return HandleOf(CTreeModel::ItemOf(index));
}

bool CTreeCtrl::IsShown(const CTreeItemData* item) const
{
    for (const CTreeItemData* up = item->parent; up && up != &m_model->Root(); up = up->parent) {
        if (!(up->state & TVIS_EXPANDED))
            return false;
    }
    return true;
}

bool CTreeCtrl::HasChildren(const CTreeItemData* item) const
{
    return !item->children.empty() || item->cChildren != 0;
}

TVITEM CTreeCtrl::Describe(const CTreeItemData* item, UINT mask) const
{
    TVITEM info;
    info.mask = mask;
    if (!item)
        return info;
    info.hItem = HandleOf(item);
    if (mask & TVIF_TEXT)
        info.text = FromQString(item->text);
    if (mask & TVIF_IMAGE)
        info.iImage = item->image;
    if (mask & TVIF_SELECTEDIMAGE)
        info.iSelectedImage = item->selectedImage;
    if (mask & TVIF_STATE) {
        info.state = item->state | (item == m_caret ? TVIS_SELECTED : 0);
        info.stateMask = 0xFFFF;
    }
    if (mask & TVIF_CHILDREN)
        info.cChildren = item->cChildren;
    if (mask & TVIF_PARAM)
        info.lParam = item->data;
    return info;
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT& insert)
{
    std::vector<HTREEITEM> inserted;
    if (!InsertItems(insert.hParent, insert.hInsertAfter, &insert.item, 1, inserted))
        return nullptr;
    return inserted.front();
}

BOOL CTreeCtrl::InsertItems(HTREEITEM parentHandle, HTREEITEM after, const TVITEM* items,
    std::size_t count, std::vector<HTREEITEM>& inserted)
{
    inserted.clear();
    CTreeItemData* parent
        = parentHandle == TVI_ROOT || !parentHandle ? &m_model->Root() : Find(parentHandle);
    if (!parent)
        return FALSE;
    int position = 0;
    if (after == TVI_LAST || !after) {
        position = static_cast<int>(parent->children.size());
    } else if (after != TVI_FIRST) {
        const CTreeItemData* previous = Find(after);
        if (!previous || previous->parent != parent)
            return FALSE;
        position = previous->row + 1;
    }
    std::vector<std::unique_ptr<CTreeItemData>> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TVITEM& info = items[i];
        auto item = std::make_unique<CTreeItemData>();
        TakeFields(*item, info);
        if (info.mask & TVIF_STATE)
            item->state = info.state & info.stateMask & kStoredStates & ~TVIS_DROPHILITED;
        made.push_back(std::move(item));
    }
    const bool firstChildren = parent->children.empty() && count > 0;
    m_model->Insert(parent, position, made);
    inserted.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        inserted.push_back(
            HandleOf(parent->children[static_cast<std::size_t>(position) + i].get()));
    ScheduleWidth();
    // A parent that showed no button shows one now.
    if (firstChildren && parent != &m_model->Root() && parent->cChildren == 0 && IsShown(parent))
        scheduleDelayedItemsLayout();
    return TRUE;
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.text = text ? text : "";
    return InsertItem(insert);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM handle)
{
    if (!handle || handle == TVI_ROOT)
        return DeleteAllItems();
    CTreeItemData* item = Find(handle);
    if (!item)
        return FALSE;
    if (m_caret && IsDescendant(m_caret, item)) {
        // The selection moves on while the item still exists, so that the
        // handler can read what it leaves.
        CTreeItemData* parent = item->parent;
        const std::size_t row = static_cast<std::size_t>(item->row);
        CTreeItemData* next = nullptr;
        if (row + 1 < parent->children.size())
            next = parent->children[row + 1].get();
        else if (parent != &m_model->Root())
            next = parent;
        else if (row > 0)
            next = parent->children[row - 1].get();
        // With nothing left to select the selection just goes, as it goes
        // when every item is deleted.
        if (next)
            ChangeSelection(next, TVC_UNKNOWN);
        item = Find(handle);
        if (!item)
            return TRUE;
    }
    DeleteSubtree(item);
    return TRUE;
}

void CTreeCtrl::DeleteSubtree(CTreeItemData* item)
{
    if (m_caret && IsDescendant(m_caret, item))
        m_caret = nullptr;
    if (m_dropTarget && IsDescendant(m_dropTarget, item))
        m_dropTarget = nullptr;
    if (m_insertMark && IsDescendant(m_insertMark, item)) {
        RepaintInsertMark();
        m_insertMark = nullptr;
    }
    if (m_editItem && IsDescendant(m_editItem, item))
        m_editItem = nullptr;
    QScopedValueRollback<bool> syncing(m_syncing, true);
    m_model->Remove(item);
    ShowSelection();
    ScheduleWidth();
}

BOOL CTreeCtrl::DeleteAllItems()
{
    m_caret = nullptr;
    m_dropTarget = nullptr;
    if (m_insertMark)
        RepaintInsertMark();
    m_insertMark = nullptr;
    m_editItem = nullptr;
    QScopedValueRollback<bool> syncing(m_syncing, true);
    m_model->Clear();
    ScheduleWidth();
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    UINT count = 0;
    std::vector<const CTreeItemData*> pending {&m_model->Root()};
    while (!pending.empty()) {
        const CTreeItemData* item = pending.back();
        pending.pop_back();
        for (const auto& child : item->children) {
            ++count;
            pending.push_back(child.get());
        }
    }
    return count;
}

BOOL CTreeCtrl::SetItem(const TVITEM& info)
{
    CTreeItemData* item = Find(info.hItem);
    if (!item)
        return FALSE;
    const bool hadChildren = HasChildren(item);
    TakeFields(*item, info);
    if (info.mask & TVIF_STATE)
        SetItemState(info.hItem, info.state, info.stateMask);
    // Qt learns whether a row has children when it lays the rows out.
    if (hadChildren != HasChildren(item) && IsShown(item))
        scheduleDelayedItemsLayout();
    m_model->Changed(item);
    ScheduleWidth();
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* info) const
{
    const CTreeItemData* item = info ? Find(info->hItem) : nullptr;
    if (!item)
        return FALSE;
    const UINT stateMask = info->stateMask;
    *info = Describe(item, info->mask);
    if (info->mask & TVIF_STATE) {
        info->state &= stateMask;
        info->stateMask = stateMask;
    }
    return TRUE;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM handle, LPCSTR text)
{
    TVITEM info;
    info.mask = TVIF_TEXT;
    info.hItem = handle;
    info.text = text ? text : "";
    return SetItem(info);
}

CString CTreeCtrl::GetItemText(HTREEITEM handle) const
{
    const CTreeItemData* item = Find(handle);
    return item ? FromQString(item->text) : CString();
}

BOOL CTreeCtrl::SetItemData(HTREEITEM handle, DWORD_PTR data)
{
    CTreeItemData* item = Find(handle);
    if (!item)
        return FALSE;
    item->data = static_cast<LPARAM>(data);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM handle) const
{
    const CTreeItemData* item = Find(handle);
    return item ? static_cast<DWORD_PTR>(item->data) : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM handle, UINT state, UINT mask)
{
    CTreeItemData* item = Find(handle);
    if (!item)
        return FALSE;
    mask &= kStoredStates;
    item->state = (item->state & ~mask) | (state & mask);
    if ((mask & TVIS_DROPHILITED) && !(state & TVIS_DROPHILITED) && item == m_dropTarget)
        m_dropTarget = nullptr;
    m_model->Changed(item);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM handle, UINT mask) const
{
    const CTreeItemData* item = Find(handle);
    if (!item)
        return 0;
    return (item->state | (item == m_caret ? TVIS_SELECTED : 0)) & mask;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM handle) const
{
    const CTreeItemData* item = Find(handle);
    return item && HasChildren(item);
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM handle, UINT code) const
{
    const CTreeItemData& root = m_model->Root();
    switch (code) {
    case TVGN_ROOT:
        return root.children.empty() ? nullptr : HandleOf(root.children.front().get());
    case TVGN_CARET:
        return HandleOf(m_caret);
    case TVGN_DROPHILITE:
        return HandleOf(m_dropTarget);
    case TVGN_FIRSTVISIBLE:
        return ItemFromIndex(indexAt(QPoint(0, 0)));
    case TVGN_LASTVISIBLE: {
        const CTreeItemData* last = nullptr;
        for (const CTreeItemData* level = &root; !level->children.empty();) {
            last = level->children.back().get();
            if (!(last->state & TVIS_EXPANDED))
                break;
            level = last;
        }
        return HandleOf(last);
    }
    default:
        break;
    }
    const CTreeItemData* item = Find(handle);
    if (!item)
        return nullptr;
    const CTreeItemData* parent = item->parent;
    const auto row = static_cast<std::size_t>(item->row);
    switch (code) {
    case TVGN_NEXT:
        return row + 1 < parent->children.size() ? HandleOf(parent->children[row + 1].get())
                                                 : nullptr;
    case TVGN_PREVIOUS:
        return row > 0 ? HandleOf(parent->children[row - 1].get()) : nullptr;
    case TVGN_PARENT:
        return HandleOf(parent);
    case TVGN_CHILD:
        return item->children.empty() ? nullptr : HandleOf(item->children.front().get());
    case TVGN_NEXTVISIBLE: {
        if (!IsShown(item))
            return nullptr;
        if ((item->state & TVIS_EXPANDED) && !item->children.empty())
            return HandleOf(item->children.front().get());
        for (const CTreeItemData* up = item; up && up != &root; up = up->parent) {
            const auto& siblings = up->parent->children;
            if (static_cast<std::size_t>(up->row) + 1 < siblings.size())
                return HandleOf(siblings[static_cast<std::size_t>(up->row) + 1].get());
        }
        return nullptr;
    }
    case TVGN_PREVIOUSVISIBLE: {
        if (!IsShown(item))
            return nullptr;
        if (row == 0)
            return HandleOf(parent);
        const CTreeItemData* previous = parent->children[row - 1].get();
        while ((previous->state & TVIS_EXPANDED) && !previous->children.empty())
            previous = previous->children.back().get();
        return HandleOf(previous);
    }
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::Expand(HTREEITEM handle, UINT code)
{
    CTreeItemData* item = Find(handle);
    return item ? ChangeExpansion(item, code) : FALSE;
}

BOOL CTreeCtrl::ChangeExpansion(CTreeItemData* item, UINT code)
{
    const bool isExpanded = (item->state & TVIS_EXPANDED) != 0;
    if (code == TVE_TOGGLE)
        code = isExpanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (code != TVE_EXPAND && code != TVE_COLLAPSE)
        return FALSE;
    const bool expand = code == TVE_EXPAND;
    if (expand == isExpanded || (expand && !HasChildren(item)))
        return FALSE;
    const HTREEITEM handle = HandleOf(item);
    NMTREEVIEW change;
    change.action = code;
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    if (OnItemExpanding(change))
        return FALSE;
    // The handler may have deleted the item, or changed it.
    item = Find(handle);
    if (!item || ((item->state & TVIS_EXPANDED) != 0) == expand)
        return FALSE;
    {
        QScopedValueRollback<bool> syncing(m_syncing, true);
        // Qt lays a shown item's rows out at once only when no layout is
        // pending (the children just inserted leave one): an expansion is
        // laid out before it returns, so that the scroll bars hold its rows,
        // except within a batch, which lays out once at its end, and in a
        // tree not shown yet, laid out when it paints or is asked where a
        // row is (a document's tree expands its root before it shows, and
        // often expands more before the first paint).
        const bool deferLayout = m_expansionBatches > 0 || !isVisible();
        if (deferLayout)
            scheduleDelayedItemsLayout();
        if (expand)
            QTreeView::expand(IndexOf(item));
        else
            QTreeView::collapse(IndexOf(item));
        if (!deferLayout)
            executeDelayedItemsLayout();
    }
    FinishExpansion(item, change);
    return TRUE;
}

CTreeCtrl::CExpansionBatch::CExpansionBatch(CTreeCtrl& tree)
    : m_tree(tree)
{
    ++m_tree.m_expansionBatches;
}

CTreeCtrl::CExpansionBatch::~CExpansionBatch()
{
    if (--m_tree.m_expansionBatches == 0)
        m_tree.executeDelayedItemsLayout();
}

void CTreeCtrl::FinishExpansion(CTreeItemData* item, NMTREEVIEW& change)
{
    const HTREEITEM handle = HandleOf(item);
    const bool expand = change.action == TVE_EXPAND;
    if (expand)
        item->state |= TVIS_EXPANDED;
    else
        item->state &= ~TVIS_EXPANDED;
    ScheduleWidth();
    if (!expand && m_caret && m_caret != item && IsDescendant(m_caret, item))
        ChangeSelection(item, TVC_UNKNOWN);
    if ((item = Find(handle)) != nullptr) {
        change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
        OnItemExpanded(change);
    }
}

void CTreeCtrl::OnViewExpanded(const QModelIndex& index, bool expanded)
{
    if (m_syncing)
        return;
    CTreeItemData* item = Find(ItemFromIndex(index));
    if (!item || ((item->state & TVIS_EXPANDED) != 0) == expanded)
        return;
    const HTREEITEM handle = HandleOf(item);
    NMTREEVIEW change;
    change.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    const BOOL refused = OnItemExpanding(change);
    item = Find(handle);
    if (!item)
        return;
    if (refused) {
        QScopedValueRollback<bool> syncing(m_syncing, true);
        if (expanded)
            QTreeView::collapse(IndexOf(item));
        else
            QTreeView::expand(IndexOf(item));
        return;
    }
    FinishExpansion(item, change);
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM handle)
{
    CTreeItemData* item = Find(handle);
    if (!item)
        return FALSE;
    std::vector<CTreeItemData*> parents;
    for (CTreeItemData* up = item->parent; up && up != &m_model->Root(); up = up->parent)
        parents.push_back(up);
    for (auto up = parents.rbegin(); up != parents.rend(); ++up) {
        if (!((*up)->state & TVIS_EXPANDED))
            ChangeExpansion(*up, TVE_EXPAND);
    }
    item = Find(handle);
    if (!item || !IsShown(item))
        return FALSE;
    scrollTo(IndexOf(item), QAbstractItemView::EnsureVisible);
    return TRUE;
}

BOOL CTreeCtrl::Select(HTREEITEM handle, UINT code)
{
    CTreeItemData* item = Find(handle);
    if (handle && !item)
        return FALSE;
    switch (code) {
    case TVGN_CARET:
        if (item)
            EnsureVisible(handle);
        item = Find(handle);
        if (handle && !item)
            return FALSE;
        ChangeSelection(item, TVC_UNKNOWN);
        return TRUE;
    case TVGN_DROPHILITE:
        if (m_dropTarget && m_dropTarget != item) {
            m_dropTarget->state &= ~TVIS_DROPHILITED;
            m_model->Changed(m_dropTarget);
        }
        m_dropTarget = item;
        if (item) {
            item->state |= TVIS_DROPHILITED;
            m_model->Changed(item);
        }
        // The caret's look depends on whether a drop target shows.
        if (m_caret)
            m_model->Changed(m_caret);
        return TRUE;
    case TVGN_FIRSTVISIBLE:
        if (!item || !IsShown(item))
            return FALSE;
        scrollTo(IndexOf(item), QAbstractItemView::PositionAtTop);
        return TRUE;
    default:
        return FALSE;
    }
}

void CTreeCtrl::ChangeSelection(CTreeItemData* item, UINT action)
{
    CTreeItemData* previous = m_caret;
    if (previous == item)
        return;
    NMTREEVIEW change;
    change.action = action;
    change.itemOld = Describe(previous, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    m_caret = item;
    ShowSelection();
    if (previous)
        m_model->Changed(previous);
    if (item)
        m_model->Changed(item);
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    OnSelChanged(change);
}

void CTreeCtrl::ShowSelection()
{
    QScopedValueRollback<bool> syncing(m_syncing, true);
    const QModelIndex index = IndexOf(m_caret);
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
}

void CTreeCtrl::OnViewCurrentChanged(const QModelIndex& current)
{
    if (m_syncing)
        return;
    CTreeItemData* item = Find(ItemFromIndex(current));
    // Only the user moves the selection: a current row that Qt picks by
    // itself (on gaining the focus, on removing rows) gives way to the caret.
    if (!item || m_inputAction == TVC_UNKNOWN) {
        ShowSelection();
        return;
    }
    ChangeSelection(item, m_inputAction);
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    UINT where = 0;
    const QRect client = viewport()->rect();
    if (point.x < client.left())
        where |= TVHT_TOLEFT;
    else if (point.x > client.right())
        where |= TVHT_TORIGHT;
    if (point.y < client.top())
        where |= TVHT_ABOVE;
    else if (point.y > client.bottom())
        where |= TVHT_BELOW;
    CTreeItemData* item = nullptr;
    if (!where) {
        // The row at the point, whatever the point's place across it.
        const QModelIndex index = indexAt(QPoint(0, point.y));
        item = index.isValid() ? CTreeModel::ItemOf(index) : nullptr;
        if (!item) {
            where = TVHT_NOWHERE;
        } else {
            const ItemParts parts = PartsOf(index);
            if (point.x < parts.cell.left()) {
                const bool onButton = point.x >= parts.cell.left() - indentation()
                    && (m_style & TVS_HASBUTTONS) && HasChildren(item)
                    && (item->parent != &m_model->Root() || rootIsDecorated());
                where = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
            } else if (point.x < parts.label.left()) {
                where = TVHT_ONITEMICON;
            } else if (point.x <= parts.label.right()) {
                where = TVHT_ONITEMLABEL;
            } else {
                where = TVHT_ONITEMRIGHT;
            }
        }
    }
    if (flags)
        *flags = where;
    return HandleOf(item);
}

int CTreeCtrl::TextWidthOf(const CTreeItemData* item) const
{
    if (item->textWidth < 0)
        item->textWidth = fontMetrics().horizontalAdvance(item->text);
    return item->textWidth;
}

void CTreeCtrl::ScheduleWidth()
{
    if (m_widthPending)
        return;
    m_widthPending = true;
    // Posted, not timed: timers run after the paint already due, which
    // would paint the labels once at the old width and then again.
    QMetaObject::invokeMethod(
        this, [this] { UpdateWidth(); }, Qt::QueuedConnection);
}

int CTreeCtrl::ColumnWidthOf(const CTreeItemData* item)
{
    if (item->textWidth >= 0)
        return item->textWidth;
    if (item->columnWidth < 0) {
        if (!m_advances && !m_estimatesFail)
            m_advances = CTextAdvances::Of(*this);
        item->columnWidth = m_advances ? m_advances->Estimate(item->text) : -1;
        if (item->columnWidth < 0)
            item->columnWidth = TextWidthOf(item);
    }
    return item->columnWidth;
}

CTreeCtrl::Widest CTreeCtrl::WidestShown()
{
    const int image = m_images ? kImageSize + kImageGap : 0;
    Widest widest;
    std::vector<std::pair<const CTreeItemData*, int>> pending;
    for (const auto& child : m_model->Root().children)
        pending.emplace_back(child.get(), rootIsDecorated() ? indentation() : 0);
    while (!pending.empty()) {
        const auto [item, indent] = pending.back();
        pending.pop_back();
        const int text = ColumnWidthOf(item);
        const int width = indent + image + text + 2 * kLabelPadding;
        if (width > widest.width)
            widest = Widest {width, item, text};
        if (item->state & TVIS_EXPANDED) {
            for (const auto& child : item->children)
                pending.emplace_back(child.get(), indent + indentation());
        }
    }
    return widest;
}

void CTreeCtrl::UpdateWidth()
{
    m_widthPending = false;
    // Shaping a thousand folder names is what showing a large tree would
    // cost: the widths come from the characters' advances, and the widest
    // item's text is measured to confirm them for this font.
    Widest widest = WidestShown();
    if (widest.item && TextWidthOf(widest.item) != widest.text) {
        // Measured whole from now on.
        m_estimatesFail = true;
        m_advances.reset();
        ForgetColumnWidths(false);
        widest = WidestShown();
    }
    const int width = std::max(widest.width, viewport()->width());
    if (header()->sectionSize(0) != width)
        header()->resizeSection(0, width);
}

void CTreeCtrl::ForgetColumnWidths(bool measured)
{
    std::vector<CTreeItemData*> pending {&m_model->Root()};
    while (!pending.empty()) {
        CTreeItemData* item = pending.back();
        pending.pop_back();
        item->columnWidth = -1;
        if (measured)
            item->textWidth = -1;
        for (const auto& child : item->children)
            pending.push_back(child.get());
    }
}

void CTreeCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        ForgetColumnWidths(true);
        m_advances.reset();
        m_estimatesFail = false;
        ScheduleWidth();
    }
    QTreeView::changeEvent(event);
}

bool CTreeCtrl::viewportEvent(QEvent* event)
{
    // At once: a scroll bar shown or hidden resizes the viewport inside the
    // pass of the event loop that paints it, and a column fitted only after
    // that paint would paint the labels again and flip the other scroll bar.
    if (event->type() == QEvent::Resize)
        UpdateWidth();
    return QTreeView::viewportEvent(event);
}

CTreeCtrl::ItemParts CTreeCtrl::PartsOf(const QModelIndex& index) const
{
    return PartsOf(index, visualRect(index));
}

CTreeCtrl::ItemParts CTreeCtrl::PartsOf(const QModelIndex& index, const QRect& cell) const
{
    const CTreeItemData* item = CTreeModel::ItemOf(index);
    ItemParts parts;
    parts.cell = cell;
    parts.row = QRect(0, cell.top(), viewport()->width(), cell.height());
    int labelLeft = cell.left();
    if (m_images) {
        parts.icon = QRect(
            cell.left(), cell.top() + (cell.height() - kImageSize) / 2, kImageSize, kImageSize);
        labelLeft = parts.icon.right() + 1 + kImageGap;
    }
    parts.label
        = QRect(labelLeft, cell.top(), TextWidthOf(item) + 2 * kLabelPadding, cell.height());
    return parts;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM handle, LPRECT rect, BOOL textOnly) const
{
    const CTreeItemData* item = Find(handle);
    if (!item || !rect || !IsShown(item))
        return FALSE;
    const QModelIndex index = IndexOf(item);
    const ItemParts parts = PartsOf(index);
    if (parts.cell.height() <= 0)
        return FALSE;
    const QRect area = textOnly ? parts.label : parts.row;
    *rect = RECT {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    return TRUE;
}

int CTreeCtrl::GetItemHeight() const
{
    const int image = m_images ? kImageSize : 0;
    return std::max(image, fontMetrics().height()) + 2;
}

void CTreeCtrl::GetClientRect(LPRECT rect) const
{
    if (rect)
        *rect = RECT {0, 0, viewport()->width(), viewport()->height()};
}

void CTreeCtrl::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    const QPoint global = viewport()->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT {global.x(), global.y()};
}

void CTreeCtrl::ScreenToClient(POINT* point) const
{
    if (!point)
        return;
    const QPoint local = viewport()->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT {local.x(), local.y()};
}

BOOL CTreeCtrl::SetInsertMark(HTREEITEM handle, BOOL after)
{
    CTreeItemData* item = Find(handle);
    if (handle && !item)
        return FALSE;
    if (item == m_insertMark && (!item || m_insertMarkAfter == (after != FALSE)))
        return TRUE;
    RepaintInsertMark();
    m_insertMark = item;
    m_insertMarkAfter = after != FALSE;
    RepaintInsertMark();
    return TRUE;
}

BOOL CTreeCtrl::GetInsertMarkRect(LPRECT rect) const
{
    if (!m_insertMark || !rect || !IsShown(m_insertMark))
        return FALSE;
    const ItemParts parts = PartsOf(IndexOf(m_insertMark));
    if (parts.cell.height() <= 0)
        return FALSE;
    // A line across the row from where the item's image begins, with a
    // small bar at each end, as the list's insert mark looks.
    const int x = parts.cell.left();
    const int width = viewport()->width() - x;
    const int y = (m_insertMarkAfter ? parts.row.bottom() + 1 : parts.row.top()) - 1;
    *rect = RECT {x, y - 3, x + width, y + 4};
    return TRUE;
}

void CTreeCtrl::RepaintInsertMark()
{
    RECT area;
    if (GetInsertMarkRect(&area))
        viewport()->update(
            QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

BOOL CTreeCtrl::EditLabel(HTREEITEM handle)
{
    if (!(m_style & TVS_EDITLABELS) || !Find(handle) || !EnsureVisible(handle))
        return FALSE;
    const QModelIndex index = IndexFromItem(handle);
    if (!index.isValid())
        return FALSE;
    QTreeView::edit(index);
    return m_editItem && HandleOf(m_editItem) == handle;
}

HTREEITEM CTreeCtrl::GetEditItem() const
{
    return HandleOf(m_editItem);
}

void CTreeCtrl::EndLabelEdit(CTreeItemData* item, const CString* text)
{
    if (item != m_editItem || !item)
        return;
    m_editCommitted = true;
    const HTREEITEM handle = HandleOf(item);
    NMTVDISPINFO info;
    info.item = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    if (text) {
        info.item.mask |= TVIF_TEXT;
        info.item.text = *text;
    }
    const BOOL take = OnEndLabelEdit(info);
    if (take && text && Find(handle))
        SetItemText(handle, *text);
}

void CTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // An edit that ends without its text (Escape) is a cancelled one.
    if (m_editItem && !m_editCommitted)
        EndLabelEdit(m_editItem, nullptr);
    m_editItem = nullptr;
    QTreeView::closeEditor(editor, hint);
}

QPixmap CTreeCtrl::ImageOf(const CTreeItemData* item) const
{
    if (!m_images)
        return QPixmap();
    const int image = item == m_caret ? item->selectedImage : item->image;
    return m_images->GetPixmap(image, static_cast<int>((item->state & TVIS_OVERLAYMASK) >> 8));
}

void CTreeCtrl::OnSelChanged(const NMTREEVIEW&) { }
BOOL CTreeCtrl::OnItemExpanding(const NMTREEVIEW&)
{
    return FALSE;
}
void CTreeCtrl::OnItemExpanded(const NMTREEVIEW&) { }
void CTreeCtrl::OnBeginDrag(const NMTREEVIEW&) { }
BOOL CTreeCtrl::OnBeginLabelEdit(const NMTVDISPINFO&)
{
    return FALSE;
}
BOOL CTreeCtrl::OnEndLabelEdit(const NMTVDISPINFO&)
{
    return FALSE;
}
BOOL CTreeCtrl::OnRClick()
{
    return FALSE;
}
BOOL CTreeCtrl::OnKeyDown(UINT)
{
    return FALSE;
}
BOOL CTreeCtrl::OnChar(UINT)
{
    return FALSE;
}
void CTreeCtrl::OnRButtonDown(POINT) { }
void CTreeCtrl::OnContextMenu(POINT) { }

bool CTreeCtrl::event(QEvent* event)
{
    // Tab belongs to the control's key handler, as the system's tree
    // receives it, not to Qt's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
        if (IsContextMenuKey(*key)) {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
            contextMenuEvent(&menu);
            return true;
        }
    }
    return QTreeView::event(event);
}

void CTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYKEYBOARD);
    const UINT key = event->key() == Qt::Key_Backtab ? VK_TAB : QtKeyToVirtualKey(event->key());
    if (key && OnKeyDown(key)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && OnChar(text.at(0).unicode())) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CTreeCtrl::focusInEvent(QFocusEvent* event)
{
    // The system's tree never holds the focus without a selection: it
    // selects its first visible item, and the owner hears of it as of any
    // other selection. Qt's own pick of a current row would go untold.
    if (!m_caret) {
        if (CTreeItemData* first = Find(GetFirstVisibleItem()))
            ChangeSelection(first, TVC_UNKNOWN);
    }
    QTreeView::focusInEvent(event);
}

void CTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    m_pressPoint = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // The system's tree selects nothing by itself on the right button.
        OnRButtonDown(POINT {m_pressPoint.x(), m_pressPoint.y()});
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    if (event->button() == Qt::RightButton) {
        OnRClick();
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void CTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu is NM_RCLICK's; only the keyboard's comes here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        OnContextMenu(POINT {-1, -1});
    event->accept();
}

void CTreeCtrl::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    RECT area;
    if (!GetInsertMarkRect(&area))
        return;
    const int x = area.left;
    const int y = area.top + 3;
    const int xr = area.right - 2;
    QPainter painter(viewport());
    const QColor colour = palette().color(QPalette::WindowText);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(
        QPolygon({QPoint(x, y - 2), QPoint(x, y + 3), QPoint(x + 2, y + 1), QPoint(x + 2, y)}));
    painter.drawPolygon(
        QPolygon({QPoint(xr, y - 2), QPoint(xr, y + 3), QPoint(xr - 2, y + 1), QPoint(xr - 2, y)}));
    painter.drawLine(x, y, xr, y);
    painter.drawLine(x, y + 1, xr, y + 1);
}

void CTreeCtrl::startDrag(Qt::DropActions)
{
    // The item is dragged by the control's owner, not as Qt's item data.
    CTreeItemData* item = Find(ItemFromIndex(indexAt(QPoint(0, m_pressPoint.y()))));
    if (!item)
        return;
    NMTREEVIEW change;
    change.action = TVC_BYMOUSE;
    change.itemNew = Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    change.ptDrag = POINT {m_pressPoint.x(), m_pressPoint.y()};
    OnBeginDrag(change);
}

void CTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    QTreeView::mouseMoveEvent(event);
}

void CTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QScopedValueRollback<UINT> input(m_inputAction, TVC_BYMOUSE);
    QTreeView::mouseDoubleClickEvent(event);
}
