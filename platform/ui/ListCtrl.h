// The list control in report style ("SysListView32") on QTreeWidget, and its
// header control: items in rows, each with one text per column (sub-item),
// a number of item data and an image; columns with a width, an alignment and
// a display order of their own that the user may change by dragging.
//
// Notifications that the control sends to its parent on Windows reach the
// control's own virtual handlers here (the class library's reflected
// notifications): a derived list handles them itself.
#pragma once

#include "platform/CString.h"
#include "platform/Wnd.h"
#include "platform/afx/AfxRes.h"
#include "platform/ui/CommCtrl.h"

#include <QTreeWidget>

#include <memory>
#include <vector>

class CBitmap;
class CHeaderCtrl;
class CImageList;

// Styles of the control.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
// Extended styles.
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

// Item states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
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

// GetNextItem.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_SELECTED = 0x0002;

constexpr int LVSIL_SMALL = 1;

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

// LVN_ITEMCHANGED: the item whose states changed, with its old and new ones.
struct NMLISTVIEW
{
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = LVIF_STATE;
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

class CListCtrl : public QTreeWidget, public CWnd
{
public:
    CListCtrl();
    ~CListCtrl() override;
    QWidget* GetWindowWidget() const override { return const_cast<CListCtrl*>(this); }

    // A child of `parent` at `rect` with the identifier `id`; FALSE when the
    // control exists or the parent has no widget.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD GetStyle() const { return m_style; }
    // Single selection follows LVS_SINGLESEL.
    BOOL ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExtendedStyle() const { return m_extendedStyle; }
    // Column dragging follows LVS_EX_HEADERDRAGDROP.
    DWORD SetExtendedStyle(DWORD style);

    // The previous list; the control does not own it.
    CImageList* SetImageList(CImageList* images, int kind);
    CImageList* GetImageList(int kind) const;

    // Columns. A new column goes to display position `column` as well.
    int InsertColumn(int column, const LVCOLUMN& info);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    // The column indices in display order.
    std::vector<int> GetColumnOrderArray() const;
    // FALSE unless the order holds each column exactly once.
    BOOL SetColumnOrderArray(const std::vector<int>& order);
    CHeaderCtrl* GetHeaderCtrl() { return m_header.get(); }

    // Items.
    int GetItemCount() const;
    // The new item's index; -1 for an index outside 0 to the count (the end
    // is the count).
    int InsertItem(int index, LPCSTR text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    // Text, image, item data and state of the item (sub-item 0) or the text
    // of a sub-item.
    BOOL SetItem(const LVITEM& item);
    BOOL SetItemText(int index, int subItem, LPCSTR text);
    CString GetItemText(int index, int subItem) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // Only LVIS_SELECTED, LVIS_FOCUSED and the overlay bits.
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;
    int GetItemImage(int index) const;
    // The next item after `start` (-1: from the first) with the flags; -1
    // for none.
    int GetNextItem(int start, UINT flags) const;
    int GetSelectedCount() const;
    int GetSelectionMark() const { return m_selectionMark; }
    int SetSelectionMark(int index);
    BOOL EnsureVisible(int index, BOOL partialOK);
    // The item's top left corner in client coordinates.
    BOOL GetItemPosition(int index, POINT* point) const;
    // The item's whole row in client coordinates.
    BOOL GetItemRect(int index, LPRECT rect) const;
    // Scroll positions: pixels sideways, items downwards.
    int GetScrollPos(int bar) const;
    // The area that shows the items, in client coordinates of the control.
    void GetClientRect(LPRECT rect) const;
    // The header item under a point in client coordinates; -1 for none.
    int HeaderHitTest(POINT point) const;
    void ClientToScreen(POINT* point) const;

protected:
    // The reflected notifications; each does nothing here.
    virtual void OnItemChanged(const NMLISTVIEW& change);
    virtual void OnColumnClick(int subItem);
    virtual void OnBeginDrag(int item);
    // WM_LBUTTONDBLCLK before the control's own handling.
    virtual void OnLButtonDblClk(POINT point);
    // WM_CONTEXTMENU; (-1, -1) when the keyboard asked for it.
    virtual void OnContextMenu(POINT screenPoint);

    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions actions) override;

private:
    friend class CHeaderCtrl;

    void ApplyStyles();
    QTreeWidgetItem* Item(int index) const;
    void ShowItemImage(QTreeWidgetItem* item) const;
    // Tells OnItemChanged of every selection change.
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    // What the control keeps of each column, by column index.
    struct ColumnState
    {
        int format = LVCFMT_LEFT;
        int headerFormat = HDF_STRING;
        const CBitmap* headerBitmap = nullptr;
    };

    void ShowHeaderItem(int column);

    DWORD m_style = LVS_REPORT;
    DWORD m_extendedStyle = 0;
    CImageList* m_images = nullptr;
    std::unique_ptr<CHeaderCtrl> m_header;
    std::vector<ColumnState> m_columns;
    int m_selectionMark = -1;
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
