// The list control in report style ("SysListView32") on a Qt tree view, and
// its header control: items in rows, each with one text per column
// (sub-item), a number of item data and an image; columns with a width, an
// alignment and a display order of their own that the user may change by
// dragging.
//
// The control keeps its rows itself and shows them through a flat item model
// of its own, so that inserting, deleting, finding and selecting items stay
// cheap with thousands of rows: the item states live in the rows, and the
// view learns of the rows and of the selection in one step before it next
// paints or takes input (appended rows as such, other changes as a new set
// of rows at the same scroll position), however many items changed.
//
// Notifications that the control sends to its parent on Windows reach the
// control's own virtual handlers here (the class library's reflected
// notifications): a derived list handles them itself.
#pragma once

#include "platform/afx/AfxRes.h"
#include "platform/text/CString.h"
#include "platform/ui/CommCtrl.h"
#include "platform/window/WinGdiTypes.h"
#include "platform/window/Wnd.h"

#include <QTreeView>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CBitmap;
class CColumnResizes;
class CHeaderCtrl;
class CImageList;
class CListDataIndex;
class CListModel;
class CListRows;
class QKeyEvent;

// Styles of the control.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_EDITLABELS = 0x0200;
// Extended styles.
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
// A tip shows an item's whole text where its column cuts it.
constexpr DWORD LVS_EX_INFOTIP = 0x0400;

// Item states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
// The look of an item in the cut buffer: its image greyed.
constexpr UINT LVIS_CUT = 0x0004;
// The look of a drop target: drawn as if selected.
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;

// What LVITEM and LVCOLUMN carry.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
// SetColumnWidth: the width of the column's contents, or of its contents and
// its header text.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// GetNextItem.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;

// FindItem: by item data.
constexpr UINT LVFI_PARAM = 0x0001;

// HitTest.
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEM = 0x000E;

constexpr int LVSIL_SMALL = 1;

// Custom drawing: the stages the control asks about and the answers.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;

struct LVITEM
{
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    CString text;
    int iImage = 0;
    LPARAM lParam = 0;
};

struct LVCOLUMN
{
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    CString text;
};

// The text of an inserted item that the control asks its owner for when it
// first needs it (LVN_GETDISPINFO), for every column: filling thousands of
// rows then makes the texts of those that show only.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(-1);

// LVN_GETDISPINFO: the item and sub-item whose text the control needs; the
// handler sets the text.
struct NMLVDISPINFO
{
    LVITEM item;
};

struct LVFINDINFO
{
    UINT flags = 0;
    LPARAM lParam = 0;
};

// LVN_ITEMCHANGED: the item whose states changed, with its old and new ones.
struct NMLISTVIEW
{
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = LVIF_STATE;
};

// NM_CUSTOMDRAW: the stage, the item with its data and sub-item, and the
// colours the handler may change (CLR_DEFAULT: the control's own).
struct NMLVCUSTOMDRAW
{
    DWORD dwDrawStage = CDDS_PREPAINT;
    DWORD_PTR dwItemSpec = 0;
    LPARAM lItemlParam = 0;
    int iSubItem = 0;
    COLORREF clrText = CLR_DEFAULT;
    COLORREF clrTextBk = CLR_DEFAULT;
};

// Header item formats.
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_STRING = 0x4000;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_BITMAP = 0x0010;

struct HDITEM
{
    UINT mask = 0;
    int fmt = 0;
    // Not owned; the header draws it while the format has HDF_BITMAP.
    const CBitmap* hbm = nullptr;
};

class CListCtrl : public QTreeView, public CWnd
{
public:
    CListCtrl();
    ~CListCtrl() override;
    QWidget* GetWindowWidget() const override { return const_cast<CListCtrl*>(this); }
    using QTreeView::edit;

    // A child of `parent` at `rect` with the identifier `id`; FALSE when the
    // control exists or the parent has no widget.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD GetStyle() const { return m_style; }
    // Single selection follows LVS_SINGLESEL, label editing LVS_EDITLABELS.
    BOOL ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExtendedStyle() const { return m_extendedStyle; }
    // Column dragging follows LVS_EX_HEADERDRAGDROP, tips LVS_EX_INFOTIP.
    DWORD SetExtendedStyle(DWORD style);

    // The previous list; the control does not own it.
    CImageList* SetImageList(CImageList* images, int kind);
    CImageList* GetImageList(int kind) const;

    // Columns. A new column goes to display position `column` as well.
    int InsertColumn(int column, const LVCOLUMN& info);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    // A width, LVSCW_AUTOSIZE or LVSCW_AUTOSIZE_USEHEADER.
    BOOL SetColumnWidth(int column, int width);
    // The column indices in display order.
    std::vector<int> GetColumnOrderArray() const;
    // FALSE unless the order holds each column exactly once.
    BOOL SetColumnOrderArray(const std::vector<int>& order);
    CHeaderCtrl* GetHeaderCtrl() { return m_header.get(); }

    // Items.
    int GetItemCount() const;
    // The new item's index; -1 for an index outside 0 to the count (the end
    // is the count). LPSTR_TEXTCALLBACK leaves every text of the item to the
    // owner, asked once for each when it is first needed and kept (as the
    // system's control keeps a text its handler marks LVIF_DI_SETITEM).
    int InsertItem(int index, LPCSTR text);
    // The same with what the mask names of the item's image (LVIF_IMAGE),
    // states (LVIF_STATE) and item data (LVIF_PARAM) set at once, as the
    // class library's form of the insert.
    int InsertItem(
        UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data);
    // Room for `count` items in all, so that adding that many grows the
    // control's tables once; the items themselves stay as they are.
    void SetItemCount(int count);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    // Text, image, item data and state of the item (sub-item 0) or the text
    // of a sub-item.
    BOOL SetItem(const LVITEM& item);
    // The same, taking the text over.
    BOOL SetItem(LVITEM&& item);
    BOOL SetItemText(int index, int subItem, LPCSTR text);
    CString GetItemText(int index, int subItem) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // The LVIS_* states and the overlay bits; index -1 sets them on every
    // item.
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    int GetItemImage(int index) const;
    // The next item after `start` (-1: from the first) with the flags; -1
    // for none.
    int GetNextItem(int start, UINT flags) const;
    int GetSelectedCount() const;
    // The item data of each selected item, first to last, in one pass over
    // the rows that ends at the last selected one.
    void ForEachSelectedItem(const std::function<void(DWORD_PTR)>& visit) const;
    int GetSelectionMark() const { return m_selectionMark; }
    int SetSelectionMark(int index);
    // The first item after `start` (-1: from the first) whose item data is
    // the info's (LVFI_PARAM); -1 for none.
    int FindItem(const LVFINDINFO& info, int start = -1) const;
    BOOL EnsureVisible(int index, BOOL partialOK);
    // The first item shown at the top; 0 for an empty list.
    int GetTopIndex() const;
    // The item under a point in client coordinates, -1 for none; `flags`
    // (may be null) gets LVHT_ONITEMICON, LVHT_ONITEMLABEL or LVHT_NOWHERE.
    int HitTest(POINT point, UINT* flags = nullptr) const;
    // The item's top left corner in client coordinates.
    BOOL GetItemPosition(int index, POINT* point) const;
    // The item's whole row in client coordinates.
    BOOL GetItemRect(int index, LPRECT rect) const;
    // Scroll positions: pixels sideways, items downwards.
    int GetScrollPos(int bar) const;
    // Scrolls by pixels sideways and, downwards, by the nearest whole number
    // of rows (at least one for any movement).
    BOOL Scroll(SIZE size);
    // The area that shows the items, in client coordinates of the control.
    void GetClientRect(LPRECT rect) const;
    // The header item under a point in client coordinates; -1 for none.
    int HeaderHitTest(POINT point) const;
    void ClientToScreen(POINT* point) const;
    void ScreenToClient(POINT* point) const;

    // Starts editing the item's label (LVS_EDITLABELS); FALSE when it does
    // not start.
    BOOL EditLabel(int index);

    // Drawing over the items, in client coordinates, that stays until it is
    // replaced (what a device context of the window leaves on the control):
    // polygons outlined with a black pen and filled white, and lines of one
    // black pixel that leave out their end point.
    struct COverlay
    {
        std::vector<std::vector<POINT>> polygons;
        std::vector<std::pair<POINT, POINT>> lines;
    };
    void SetOverlay(COverlay overlay);
    const COverlay& GetOverlay() const { return m_overlay; }
    // Repaints a rectangle in client coordinates (null: everything) when the
    // control next paints, or at once with UpdateWindow.
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();

protected:
    // The reflected notifications; each does nothing here.
    virtual void OnItemChanged(const NMLISTVIEW& change);
    virtual void OnColumnClick(int subItem);
    virtual void OnBeginDrag(int item);
    // LVN_BEGINLABELEDIT: TRUE keeps the edit from starting.
    virtual BOOL OnBeginLabelEdit(int item);
    // LVN_ENDLABELEDIT: the new text, null when the edit was cancelled; TRUE
    // lets the control take the text. The default refuses it.
    virtual BOOL OnEndLabelEdit(int item, LPCSTR text);
    // NM_CUSTOMDRAW for each stage; the default paints as the control does.
    virtual LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw);
    // LVN_GETDISPINFO for a text left to the owner; the default leaves it
    // empty.
    virtual void OnGetDispInfo(NMLVDISPINFO& info);
    // NM_DBLCLK, after the control's own handling: the item under the point,
    // -1 for none.
    virtual void OnNotifyDblClk(int item);
    // WM_LBUTTONDBLCLK before the control's own handling.
    virtual void OnLButtonDblClk(POINT point);
    // WM_CONTEXTMENU from a right click on the rows or the header; (-1, -1)
    // when the keyboard asked for it.
    virtual void OnContextMenu(POINT screenPoint);
    // WM_KEYDOWN with the virtual key; the default is the control's own
    // handling, which leaves Tab alone.
    virtual void OnKeyDown(UINT key, UINT repeatCount, UINT flags);

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Paints a row with the selection its item state holds: asking the
    // view's selection model cell by cell walks all its ranges each time.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

    // A client point as a point of the viewport that shows the items.
    QPoint ClientToViewport(POINT point) const;
    POINT ViewportToClient(const QPoint& point) const;

private:
    friend class CHeaderCtrl;
    friend class CListModel;
    friend class CListRows;
    friend class CListDataIndex;
    friend class CListItemDelegate;

    struct Row
    {
        std::vector<CString> texts;
        DWORD_PTR data = 0;
        int image = -1;
        // LVIS_SELECTED, LVIS_CUT, LVIS_DROPHILITED and the overlay bits.
        UINT state = 0;
        // Right while below m_indexValidUpTo.
        int index = 0;
        // The texts are still to be asked of the owner; until then the row
        // keeps none.
        bool textsByCallback = false;
    };

    // What the control keeps of each column, by column index.
    struct ColumnState
    {
        int format = LVCFMT_LEFT;
        int headerFormat = HDF_STRING;
        const CBitmap* headerBitmap = nullptr;
        CString title;
    };

    void ApplyStyles();
    Row* RowAt(int index) const;
    // The row's texts, asked of the owner first when they are left to it.
    const std::vector<CString>& TextsOf(Row* row) const;
    int IndexOf(const Row* row) const;
    void InvalidateIndicesFrom(int index);
    void IndexData(Row* row);
    void UnindexData(Row* row);
    // Selects the row or takes it out of the selection and tells so, with
    // the row's focus before (`focusedBefore` the row focused then) and now.
    void SetRowSelected(int index, Row* row, bool selected, const Row* focusedBefore);
    // Tells that the row lost or gained the focus, its selection unchanged.
    void TellFocus(Row* row, bool gained);
    // Tells that the focus moved from `previous` to `now` (either null).
    void TellFocusMoved(Row* previous, Row* now);
    // Brings the view up to the rows: appended rows, the selection and the
    // focused item.
    void Sync() const;
    // A Sync when control returns to the event loop.
    void ScheduleSync() const;
    void LayOutNow() const;
    // Rows appended to a shown list or taken anew, and their scroll bars,
    // laid out now, with what that layout posts.
    void LayOutRowsNow();
    QRect RowRect(int index) const;
    void RepaintRow(int index) const;
    // The colours of a cell as the custom-draw handler chooses them.
    void GetCellColors(int index, int subItem, COLORREF& text, COLORREF& back);
    // Tells OnItemChanged of every selection and focus the user changed.
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnCurrentChanged(const QModelIndex& current);
    void EndLabelEdit(LPCSTR text);
    // Tells the handler that the edit ended without a text, once.
    void CancelLabelEdit();
    void ShowHeaderItem(int column);
    void ShowTip(QHelpEvent* event);

    DWORD m_style = LVS_REPORT;
    DWORD m_extendedStyle = 0;
    CImageList* m_images = nullptr;
    std::unique_ptr<CHeaderCtrl> m_header;
    std::vector<ColumnState> m_columns;
    std::unique_ptr<CListRows> m_rows;
    // Rows with item data other than 0, by their data.
    std::unique_ptr<CListDataIndex> m_byData;
    mutable int m_indexValidUpTo = 0;
    // The number of rows the view knows. Rows appended since reach it on
    // the next Sync; after any other change it takes the rows anew.
    mutable int m_viewRows = 0;
    mutable bool m_rowsChanged = false;
    mutable bool m_selectionDirty = false;
    mutable bool m_focusDirty = false;
    // While the control updates the view itself, the view's changes are not
    // the user's.
    mutable bool m_syncing = false;
    mutable bool m_syncScheduled = false;
    mutable bool m_repaintAsked = false;
    // The row under the mouse, -1 for none, painted as the view's hover.
    mutable int m_hoverRow = -1;
    Row* m_focused = nullptr;
    int m_selectedCount = 0;
    int m_selectionMark = -1;
    // The row whose label is being edited, and whether its edit ended with
    // a text.
    Row* m_editRow = nullptr;
    bool m_editEnded = false;
    QKeyEvent* m_keyEvent = nullptr;
    COverlay m_overlay;
    std::unique_ptr<CListModel> m_model;
    std::unique_ptr<CColumnResizes> m_columnResizes;
};

// The header of a list control: its items are the list's columns.
class CHeaderCtrl
{
public:
    CHeaderCtrl() = default;
    virtual ~CHeaderCtrl() = default;
    CHeaderCtrl(const CHeaderCtrl&) = delete;
    CHeaderCtrl& operator=(const CHeaderCtrl&) = delete;

    // Takes over the header of the list (the class library's subclassing);
    // FALSE when the list is null.
    BOOL SubclassWindow(CListCtrl* list);
    CListCtrl* GetListCtrl() const { return m_list; }
    int GetItemCount() const;
    // FALSE for an item outside the header.
    BOOL GetItem(int index, HDITEM* item) const;
    BOOL SetItem(int index, const HDITEM& item);

private:
    friend class CListCtrl;
    CListCtrl* m_list = nullptr;
};
