// The tree control ("SysTreeView32") on a QTreeView over an item model of its
// own: items in a hierarchy, each with a text, an image and a selected image
// from the control's image list, states (selected, cut, drop-highlighted,
// expanded, an overlay image), a child flag that shows the expand button
// before any child item exists, and item data. Items are named by HTREEITEM
// handles that are looked up, never followed: a handle of a deleted item
// names nothing and fails safely.
//
// What Qt's tree lacks is the control's own: the insert mark between items,
// hit tests that tell the button, icon and label apart, and label editing
// that asks before it begins and before the item takes the new text.
//
// Notifications that the control sends to its parent on Windows reach the
// control's own virtual handlers here (the class library's reflected
// notifications): a derived control handles them itself. Coordinates are
// client coordinates: those of the area that shows the items.
#pragma once

#include "platform/text/CString.h"
#include "platform/ui/CommCtrl.h"
#include "platform/window/Wnd.h"

#include <QTreeView>

#include <cstdint>
#include <memory>
#include <vector>

class CColumnResizes;
class CImageList;
class CTextAdvances;
class CTreeModel;
struct CTreeItemData;

struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

// Parents and insert positions that are not items.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST
    = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));

// Styles.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

// What a TVITEM carries.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

// Item states.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;

// Expand.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

// GetNextItem and Select.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// How a selection changed.
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// Hit-test results.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

constexpr int TVSIL_NORMAL = 0;

struct TVITEM
{
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    CString text;
    int iImage = 0;
    int iSelectedImage = 0;
    // Non-zero shows the expand button while the item has no child items.
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCT
{
    HTREEITEM hParent = TVI_ROOT;
    HTREEITEM hInsertAfter = TVI_LAST;
    TVITEM item;
};

// TVN_SELCHANGED, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED and TVN_BEGINDRAG: the
// items carry their handle, state and item data.
struct NMTREEVIEW
{
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag {0, 0};
};

// TVN_BEGINLABELEDIT and TVN_ENDLABELEDIT: the item with its handle and item
// data; at the end of an edit the mask has TVIF_TEXT with the new text
// unless the user cancelled.
struct NMTVDISPINFO
{
    TVITEM item;
};

class CTreeCtrl : public QTreeView, public CWnd
{
public:
    CTreeCtrl();
    ~CTreeCtrl() override;
    QWidget* GetWindowWidget() const override { return const_cast<CTreeCtrl*>(this); }

    // A child of `parent` at `rect` with the identifier `id`; FALSE when the
    // control exists or the parent has no widget.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD GetStyle() const { return m_style; }
    BOOL ModifyStyle(DWORD remove, DWORD add);

    // The previous list; the control does not own it.
    CImageList* SetImageList(CImageList* images, int kind);
    CImageList* GetImageList(int kind) const;

    // The new item; null when the parent or the insert position is not an
    // item of the control (TVI_ROOT, TVI_FIRST and TVI_LAST aside).
    HTREEITEM InsertItem(const TVINSERTSTRUCT& insert);
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // The `count` items under `parent` after `after`, in their order, as
    // InsertItem makes them one by one, but told to the view as one
    // insertion; their handles in `inserted`. FALSE, with nothing inserted,
    // where InsertItem would give null.
    BOOL InsertItems(HTREEITEM parent, HTREEITEM after, const TVITEM* items, std::size_t count,
        std::vector<HTREEITEM>& inserted);
    // Deletes the item with its children; TVI_ROOT or null deletes every
    // item. A selected item hands the selection on first: to its next
    // sibling, else its parent, else its previous sibling (else it just
    // goes, untold).
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    BOOL SetItem(const TVITEM& item);
    // Fills what the mask asks for the item named by hItem.
    BOOL GetItem(TVITEM* item) const;
    BOOL SetItemText(HTREEITEM item, LPCSTR text);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    // TVIS_EXPANDED is changed by Expand only.
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    // Child items, or a non-zero child flag.
    BOOL ItemHasChildren(HTREEITEM item) const;

    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    // The item at the top of the client area.
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    // The next and previous item that expanded parents show, scrolled into
    // view or not; null for an item that a collapsed parent hides.
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const
    {
        return GetNextItem(item, TVGN_NEXTVISIBLE);
    }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const
    {
        return GetNextItem(item, TVGN_PREVIOUSVISIBLE);
    }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }

    // Expands, collapses or toggles the item, telling OnItemExpanding first
    // (which may add the children or refuse) and OnItemExpanded after. FALSE
    // when nothing changed. Collapsing a parent of the selected item selects
    // the parent.
    BOOL Expand(HTREEITEM item, UINT code);
    // While one lives, expansions only record their rows and the tree lays
    // them out once, when the last goes (expand all, a restored tree
    // state): laying out at each of a thousand items costs more than the
    // rest of the work. Outside one, each expansion is laid out at once.
    class CExpansionBatch
    {
    public:
        explicit CExpansionBatch(CTreeCtrl& tree);
        ~CExpansionBatch();
        CExpansionBatch(const CExpansionBatch&) = delete;
        CExpansionBatch& operator=(const CExpansionBatch&) = delete;

    private:
        CTreeCtrl& m_tree;
    };
    // TVGN_CARET selects the item (null: none), expanding its parents and
    // scrolling it into view; TVGN_DROPHILITE moves the drop highlight;
    // TVGN_FIRSTVISIBLE scrolls the item to the top.
    BOOL Select(HTREEITEM item, UINT code);
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    // Expands the item's parents and scrolls it into view.
    BOOL EnsureVisible(HTREEITEM item);

    // The item under the point with where on it (TVHT_*); null with
    // TVHT_NOWHERE below the last item or the flags of a point outside the
    // client area.
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    // The item's whole row, or with `textOnly` its label; FALSE for an item
    // that a collapsed parent hides.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    int GetItemHeight() const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(POINT* point) const;
    void ScreenToClient(POINT* point) const;

    // Shows the insert mark before or after the item; null removes it.
    BOOL SetInsertMark(HTREEITEM item, BOOL after = TRUE);
    // The area the mark covers in client coordinates; FALSE while none shows.
    BOOL GetInsertMarkRect(LPRECT rect) const;

    // Starts editing the item's label (TVS_EDITLABELS only).
    BOOL EditLabel(HTREEITEM item);
    // The item whose label is being edited; null for none.
    HTREEITEM GetEditItem() const;

    // The item as a model index of the control's view, and back.
    QModelIndex IndexFromItem(HTREEITEM item) const;
    HTREEITEM ItemFromIndex(const QModelIndex& index) const;

protected:
    // The reflected notifications; each does nothing here.
    // TVN_SELCHANGED after the selection moved, also when the control takes
    // the focus with nothing selected and selects its first visible item.
    virtual void OnSelChanged(const NMTREEVIEW& change);
    // TVN_ITEMEXPANDING: TRUE keeps the item as it is.
    virtual BOOL OnItemExpanding(const NMTREEVIEW& change);
    virtual void OnItemExpanded(const NMTREEVIEW& change);
    virtual void OnBeginDrag(const NMTREEVIEW& change);
    // TVN_BEGINLABELEDIT: TRUE keeps the label from being edited.
    virtual BOOL OnBeginLabelEdit(const NMTVDISPINFO& info);
    // TVN_ENDLABELEDIT: TRUE lets the item take the new text.
    virtual BOOL OnEndLabelEdit(const NMTVDISPINFO& info);
    // NM_RCLICK when the right button is released over the control.
    virtual BOOL OnRClick();
    // WM_KEYDOWN and WM_CHAR before the control's own handling: TRUE uses
    // the key up.
    virtual BOOL OnKeyDown(UINT key);
    virtual BOOL OnChar(UINT character);
    // WM_RBUTTONDOWN in client coordinates, before the control's handling.
    virtual void OnRButtonDown(POINT point);
    // WM_CONTEXTMENU from the keyboard, at (-1, -1) as Windows gives it.
    virtual void OnContextMenu(POINT screenPoint);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class CTreeModel;
    friend class CTreeItemDelegate;

    CTreeItemData* Find(HTREEITEM item) const;
    HTREEITEM HandleOf(const CTreeItemData* item) const;
    QModelIndex IndexOf(const CTreeItemData* item) const;
    // Every parent expanded.
    bool IsShown(const CTreeItemData* item) const;
    bool HasChildren(const CTreeItemData* item) const;
    TVITEM Describe(const CTreeItemData* item, UINT mask) const;
    void ApplyStyles();
    void RepaintInsertMark();

    // The caret moves to the item (null: none) and OnSelChanged hears of it.
    void ChangeSelection(CTreeItemData* item, UINT action);
    // The caret as Qt's current and selected row.
    void ShowSelection();
    BOOL ChangeExpansion(CTreeItemData* item, UINT code);
    // The item takes the state that Qt's view shows already (the change's
    // action), the selection leaves the children it hides, and
    // OnItemExpanded hears of it.
    void FinishExpansion(CTreeItemData* item, NMTREEVIEW& change);
    // Qt expanded or collapsed a row by itself (the button, the keys).
    void OnViewExpanded(const QModelIndex& index, bool expanded);
    void OnViewCurrentChanged(const QModelIndex& current);
    void DeleteSubtree(CTreeItemData* item);
    // The geometry of a shown row's parts, in client coordinates.
    struct ItemParts
    {
        QRect row;
        QRect cell;
        QRect icon;
        QRect label;
    };
    ItemParts PartsOf(const QModelIndex& index) const;
    // The same for a row whose cell lies at `cell`.
    ItemParts PartsOf(const QModelIndex& index, const QRect& cell) const;
    // Measured once per text.
    int TextWidthOf(const CTreeItemData* item) const;
    // The width the column allows for the item's text: estimated from the
    // advances of its characters where that is its shaped width, else
    // measured.
    int ColumnWidthOf(const CTreeItemData* item);
    // The column takes the width of the widest shown item (at least the
    // client's) once the current changes are done.
    void ScheduleWidth();
    void UpdateWidth();
    // The widest shown item: its width in the column, and its text's.
    struct Widest
    {
        int width = 0;
        const CTreeItemData* item = nullptr;
        int text = 0;
    };
    Widest WidestShown();
    // The widths the column took; with `measured`, the measured ones too
    // (a new font).
    void ForgetColumnWidths(bool measured);
    // The label's text: the editor's at the end of an edit.
    void EndLabelEdit(CTreeItemData* item, const CString* text);
    QPixmap ImageOf(const CTreeItemData* item) const;

    std::unique_ptr<CTreeModel> m_model;
    DWORD m_style = 0;
    CImageList* m_images = nullptr;
    CTreeItemData* m_caret = nullptr;
    CTreeItemData* m_dropTarget = nullptr;
    CTreeItemData* m_insertMark = nullptr;
    bool m_insertMarkAfter = true;
    CTreeItemData* m_editItem = nullptr;
    bool m_editCommitted = false;
    // Set while the control itself moves Qt's selection or expansion, so
    // that only the user's changes reach the handlers as such.
    bool m_syncing = false;
    int m_expansionBatches = 0;
    bool m_widthPending = false;
    // For the current font; null until needed, or when the font's shaping
    // proved not to follow the estimates.
    std::shared_ptr<CTextAdvances> m_advances;
    bool m_estimatesFail = false;
    // The input being handled (TVC_BYMOUSE, TVC_BYKEYBOARD); TVC_UNKNOWN
    // outside the input handlers.
    UINT m_inputAction = TVC_UNKNOWN;
    QPoint m_pressPoint;
    std::unique_ptr<CColumnResizes> m_columnResizes;
};
