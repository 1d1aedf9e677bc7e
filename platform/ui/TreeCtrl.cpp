// The tree control itself: making it, its styles and image list, and its
// items' records (inserting, deleting, reading and changing an item) under
// the handles it gives out. How the items relate and which are open or
// selected is TreeCtrlNavigation's, where they lie on the screen
// TreeCtrlGeometry's, what the user does to them TreeCtrlInput's; the
// items' model and their drawing are classes of their own.
#include "platform/ui/TreeCtrl.h"

#include "platform/text/QtText.h"
#include "platform/ui/ChildControl.h"
#include "platform/ui/ColumnResizes.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeItemDelegate.h"
#include "platform/ui/TreeModel.h"

#include <QHeaderView>
#include <QScopedValueRollback>

#include <vector>

namespace {

// The states an item's record keeps: selection is read from m_caret, and expansion is outside this
// mask, so SetItemState and InsertItems cannot change either.
constexpr UINT kStoredStates = TVIS_CUT | TVIS_DROPHILITED | TVIS_OVERLAYMASK;

// What the mask names of an item record, its state aside.
void TakeFields(CTreeItemData& item, const TVITEM& info)
{
    // A new text marks both cached widths unknown (-1), so both are measured again for it.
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

} // namespace

CTreeCtrl::CTreeCtrl()
    : m_model(std::make_unique<CTreeModel>(*this))
{
    // The model goes in first: selectionModel(), connected below, belongs to the model the view is
    // given.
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
    // With m_style still 0, the root shows no decoration and labels cannot be edited until Create
    // or ModifyStyle sets styles.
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
    // The model's removals move Qt's current row and expansion; with m_syncing set, those changes
    // are not taken as the user's.
    QScopedValueRollback<bool> syncing(m_syncing, true);
    // The view lets go of the model before the model is destroyed on the next line.
    setModel(nullptr);
    m_model.reset();
    DestroyWindow();
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateChildControl(*this, *this, "SysTreeView32", style, rect, parent, id))
        return FALSE;
    // The style is kept only once the child control exists.
    m_style = style;
    ApplyStyles();
    return TRUE;
}

BOOL CTreeCtrl::ModifyStyle(DWORD remove, DWORD add)
{
    // For example, a style of 0x0007 with remove 0x0004 and add 0x0008 becomes 0x000B.
    m_style = (m_style & ~remove) | add;
    ApplyStyles();
    return TRUE;
}

void CTreeCtrl::ApplyStyles()
{
    setRootIsDecorated((m_style & TVS_LINESATROOT) != 0);
    setItemsExpandable(true);
    // Editable labels start on a click on the selected item or the edit key, and on nothing else.
    setEditTriggers((m_style & TVS_EDITLABELS)
            ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
            : QAbstractItemView::NoEditTriggers);
    viewport()->update();
    ScheduleWidth();
}

CImageList* CTreeCtrl::SetImageList(CImageList* images, int kind)
{
    // Other list kinds are refused and the normal list stays as it is.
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
    // A null handle is not looked up; any other is found by its numeric value in the model.
    return item ? m_model->Find(reinterpret_cast<std::uintptr_t>(item)) : nullptr;
}

HTREEITEM CTreeCtrl::HandleOf(const CTreeItemData* item) const
{
    // The model's hidden root has no handle, so it comes back as null.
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
    // An index of another model names no item of this control.
    if (!index.isValid() || index.model() != m_model.get())
        return nullptr;
    return HandleOf(CTreeModel::ItemOf(index));
}

bool CTreeCtrl::IsShown(const CTreeItemData* item) const
{
    // Only the ancestors count: the item's own expansion does not matter, and a top-level item is
    // always shown.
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
    // With no item, only the mask is set and hItem stays null.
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
        // The selected bit comes from the caret, not the stored state; a stateMask of 0xFFFF marks
        // every state bit as filled in.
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
    // TVI_ROOT and null both mean the top level.
    CTreeItemData* parent
        = parentHandle == TVI_ROOT || !parentHandle ? &m_model->Root() : Find(parentHandle);
    if (!parent)
        return FALSE;
    int position = 0;
    // TVI_LAST or null appends and TVI_FIRST keeps 0; any other value must be a child of this
    // parent, and the new items follow it. For example, after the sibling in row 2, three items
    // take rows 3, 4 and 5.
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
    // Read before the insertion, which fills the children.
    const bool firstChildren = parent->children.empty() && count > 0;
    m_model->Insert(parent, position, made);
    inserted.reserve(count);
    // The model gives the handles, so they are read back from the rows the items now fill.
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
    // This also covers a selected item that lies below the deleted one.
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
        // The selection handler may have deleted the item, so its handle is looked up again.
        item = Find(handle);
        if (!item)
            return TRUE;
    }
    DeleteSubtree(item);
    return TRUE;
}

void CTreeCtrl::DeleteSubtree(CTreeItemData* item)
{
    // Every pointer into the subtree is cleared before the records go, so none of them is left
    // pointing at a freed record.
    if (m_caret && IsDescendant(m_caret, item))
        m_caret = nullptr;
    if (m_dropTarget && IsDescendant(m_dropTarget, item))
        m_dropTarget = nullptr;
    if (m_insertMark && IsDescendant(m_insertMark, item)) {
        // Repainted while the item still exists, so that its area can still be found.
        RepaintInsertMark();
        m_insertMark = nullptr;
    }
    if (m_editItem && IsDescendant(m_editItem, item))
        m_editItem = nullptr;
    QScopedValueRollback<bool> syncing(m_syncing, true);
    m_model->Remove(item);
    // Qt's current row is set back to the caret, which may now be null.
    ShowSelection();
    ScheduleWidth();
}

BOOL CTreeCtrl::DeleteAllItems()
{
    // The selection goes without OnSelChanged hearing of it.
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
    // Counts every item below the hidden root, shown or not, with a stack in place of recursion.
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
    // Read before the fields change, so that a gain or loss of the expand button can be seen.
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
    // Describe overwrites the whole record, so the caller's stateMask is saved first. For example,
    // asking for TVIS_SELECTED alone on the caret gives a state of 0x0002.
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
    // Going through SetItem resets the cached widths and schedules the column width.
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
    // For example, a state of TVIS_EXPANDED | TVIS_CUT with both in the mask changes only
    // TVIS_CUT.
    item->state = (item->state & ~mask) | (state & mask);
    // Clearing the drop target's highlight drops m_dropTarget as well, so GetDropHilightItem
    // agrees with the state.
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
    // The selected bit comes from the caret, then the caller's mask is applied.
    return (item->state | (item == m_caret ? TVIS_SELECTED : 0)) & mask;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM handle) const
{
    const CTreeItemData* item = Find(handle);
    return item && HasChildren(item);
}

QPixmap CTreeCtrl::ImageOf(const CTreeItemData* item) const
{
    if (!m_images)
        return QPixmap();
    // The caret shows the selected image. The overlay is bits 8 to 11 of the state: a state of
    // 0x0300 gives overlay 3.
    const int image = item == m_caret ? item->selectedImage : item->image;
    return m_images->GetPixmap(image, static_cast<int>((item->state & TVIS_OVERLAYMASK) >> 8));
}
