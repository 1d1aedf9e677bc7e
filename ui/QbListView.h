// The entry list of a document window: the children of one folder (the
// shown folder), one row per child in the folder's own order, in the columns
// the user chose. It follows the folder the tree selects, opens folders,
// edits titles in place, sorts the shown folder in the document by a header
// click, is a source and a target of drag and drop with a mark between rows,
// tells its listeners which entry was selected, and follows every change of
// the document, row by row.
#pragma once

#include "document/DocumentListener.h"
#include "document/QbColumnOwner.h"
#include "document/QbEditable.h"
#include "document/QuibelDoc.h"
#include "document/TreeListener.h"
#include "foundation/ConfigSubject.h"
#include "model/QbListViewFace.h"
#include "platform/afx/ListView.h"
#include "platform/afx/OleDropTarget.h"
#include "platform/ui/ImageList.h"
#include "ui/AutoScroller.h"
#include "ui/DropPosition.h"
#include "ui/HeaderControls.h"
#include "ui/ListHelper.h"
#include "ui/ListInsertMark.h"
#include "ui/ListListener.h"

#include <memory>
#include <optional>
#include <utility>

// The flags of the list's notifications.
constexpr int LIST_NOTIFY_SELECTED = 0;
// A folder was opened from the list; the tree selects it.
constexpr int LIST_NOTIFY_OPENED = 1;

class CQbEventVisitor;
class CQbListFolderInitializer;
class CQbListSameFolderInitializer;
class CQbListDifferentFolderInitializer;

class CQbListView : public CListView,
                    public CListHelper<CQbObject>,
                    public CDocumentListener,
                    public CListListenerSubject<CQbObject>,
                    public CTreeListener<CQbObject>,
                    public CQbEditable,
                    public CQbColumnOwner,
                    public CConfigListener,
                    public CHeaderListener,
                    public CQbListViewFace
{
public:
    CQbListView();
    // Leaves the document's listeners.
    ~CQbListView() override;

    // A different folder, or any virtual folder, is shown afresh: at the
    // top, with nothing selected and the sort mark cleared; the same folder
    // again keeps its scroll position and selected entries.
    void ShowFolder(CQbObject* folder);
    CQbObject* GetShownFolder() const { return m_shownFolder; }
    // The first selected entry: a folder (or an alias of one) is shown and
    // the tree is told to select it; anything else is opened in the browser.
    void OpenFocusedObject();
    // "ListViewWidth", the columns' widths and "ColumnIDs" in display order.
    void SaveLayoutToConfig();
    // The row of a child of the shown folder shows it again.
    virtual void UpdateItem(CQbObject* node);
    // Label editing follows "EditLabel", tips "ShowTitleTip".
    void ApplyConfig();
    // The item under a client point and where a drop there would go.
    std::pair<int, DropPosition> HitTestDrop(POINT point);
    int GetLastSelectedIndex() const { return m_lastSelectedIndex; }
    // While one lives, the entries that become selected are told to the
    // list listeners once, the last of them, when the outermost ends: a
    // selection of thousands of rows changes the status text, the browser
    // pane and the property dialog once, to what each row would have left.
    class CSelectionBatch
    {
    public:
        explicit CSelectionBatch(CQbListView& view);
        ~CSelectionBatch();
        CSelectionBatch(const CSelectionBatch&) = delete;
        CSelectionBatch& operator=(const CSelectionBatch&) = delete;

    private:
        CQbListView& m_view;
    };
    // Tells of the row's entry as of a row that becomes selected (in a batch,
    // as its last): for a command that chooses a row anew that is selected
    // already, without taking it out of the selection and repainting it.
    void NoteSelected(int item);
    const CListInsertMark& GetInsertMark() const { return m_insertMark; }
    CHeaderMenuManager& GetHeaderMenuManager() { return m_headerMenu; }

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The list helper: the list control, and the shown folder again.
    CListCtrl& GetListCtrl() override { return CListView::GetListCtrl(); }
    const CListCtrl& GetListCtrl() const override { return CListView::GetListCtrl(); }
    void Refresh() override;

    // The editable face.
    CQuibelDoc* GetDocument() override;
    CObjectSelection GetDropLocation() override;
    CQbObjectVector GetSelection() override;
    CQbObject* GetFocused() override;
    CQbObject* GetCurrent() override;
    // Only nodes that are all children of the shown folder are selected.
    void Select(const CQbObjectVector& nodes, BOOL scroll) override;
    void Select(CQbObject* node, BOOL scroll) override;
    void ClearCutMark(const CQbObjectVector& nodes) override;
    void SetCutMark(const CQbObjectVector& nodes) override;

    // The columns as the editing controller sees them.
    const CQbObjectColumnComparator& GetSortComparator() override { return m_comparator; }
    void AutoSizeColumns() override;

    void OnObjectsRemoved(const CQbObjectVector& parents, const CQbObjectVector& nodes) override;
    void OnObjectsInserted(const CQbObjectVector& nodes) override;
    void OnObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes) override;
    void OnObjectChanged(CQbObject* node) override;
    void OnFolderSorted(CQbObject* folder) override;
    void OnFolderUpdated(CQbObject* folder) override;

    void OnFolderSelected(CQbObject* folder) override;
    void OnConfigChanged(const CQuibelConfig& previous) override;
    void OnColumnsChanged(const IntVector& ids) override;
    CQbDoc* GetQbDoc() const override;

    // Drops, with points in the coordinates of the list's rows.
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point) override;

protected:
    void OnItemChanged(const NMLISTVIEW& change) override;
    void OnColumnClick(int subItem) override;
    void OnBeginDrag(int item) override;
    BOOL OnBeginLabelEdit(int item) override;
    BOOL OnEndLabelEdit(int item, LPCSTR text) override;
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) override;
    void OnGetDispInfo(NMLVDISPINFO& info) override;
    void OnNotifyDblClk(int item) override;
    void OnContextMenu(POINT screenPoint) override;
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;

private:
    friend class CQbListFolderInitializer;
    friend class CQbListSameFolderInitializer;
    friend class CQbListDifferentFolderInitializer;

    // The column widths the list shows for the widths of the settings.
    CQuibelConfig::WidthMap ShownWidths(const CQuibelConfig::WidthMap& widths) const;

    CQbObject* NodeAt(int index) const;
    int FindNode(const CQbObject* node) const;
    // What each folder accepts before it is listed.
    std::unique_ptr<CQbEventVisitor> CreateEventVisitor();
    bool IsShownVirtualFolder() const;
    void FillItems();
    // The rows of those of the nodes that are children of the shown folder,
    // each at its node's place; those rows, ascending.
    IntVector AddItems(const CQbObjectVector& nodes);
    // Select(nodes, TRUE) of nodes just given `rows` by AddItems.
    void SelectAdded(const CQbObjectVector& nodes, const IntVector& rows);
    // An item for the node at its index in the shown folder.
    void AddItem(CQbObject* node, int index, const RowPlan& plan);
    void DeleteItems(const CQbObjectVector& nodes);
    void SetCutState(const CQbObjectVector& nodes, UINT state);
    void ShowDropFeedback(POINT point);
    void ClearDropFeedback();
    void SetInsertMark(int index, bool after = false);
    void SetDropHighlight(int index);
    // Leaves the document's listeners; empties the cut buffer when this view
    // is its source.
    void Detach();
    // A point of the rows' area in the list's client coordinates.
    POINT RowsToClient(POINT point) const;

    CQbObject* m_shownFolder = nullptr;
    CImageList m_images;
    CListInsertMark m_insertMark;
    CQbObjectColumnComparator m_comparator {0, true};
    CSortMarkKeeper m_sortMark;
    CAutoScroller m_autoScroller;
    CHeaderMenuManager m_headerMenu;
    COleDropTarget m_dropTarget;
    int m_lastSelectedIndex = -1;
    int m_selectionBatches = 0;
    // The last entry that became selected in the batch, still to be told.
    std::optional<CQbObject*> m_batchSelected;
    // The entry last told chosen left the selection, and no entry has been
    // chosen since.
    bool m_chosenLeft = false;
    // The document whose listener the view is.
    CQuibelDocCore* m_listened = nullptr;
    // Where a drop happens while it is handled: the place the editing
    // controller asks for.
    std::optional<POINT> m_dropPoint;
};

// What showing a folder keeps: the same folder again keeps its scroll
// position and selection, another folder resets the sort.
class CQbListFolderInitializer
{
public:
    CQbListFolderInitializer(CQbListView& view, CQbObject* folder);
    virtual void SaveScroll() = 0;
    virtual void RestoreScroll() = 0;
    virtual void SaveSelection() = 0;
    virtual void RestoreSelection() = 0;
    virtual void ResetSort() = 0;
    virtual ~CQbListFolderInitializer() = default;
    virtual void Run();

protected:
    CQbListView& m_view;
    CQbObject* m_folder;
    POINT m_scroll {0, 0};
    CQbObjectVector m_nodes;
};

class CQbListSameFolderInitializer : public CQbListFolderInitializer
{
public:
    using CQbListFolderInitializer::CQbListFolderInitializer;
    void SaveScroll() override;
    void RestoreScroll() override;
    void SaveSelection() override;
    void RestoreSelection() override;
    void ResetSort() override { }
};

class CQbListDifferentFolderInitializer : public CQbListFolderInitializer
{
public:
    using CQbListFolderInitializer::CQbListFolderInitializer;
    void SaveScroll() override { }
    void RestoreScroll() override { }
    void SaveSelection() override { }
    void RestoreSelection() override { }
    void ResetSort() override;
};
