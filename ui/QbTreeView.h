// The folder tree of a document window: the document's folders and virtual
// folders under its root. The folder selected here is the one the list shows
// and new entries go into. The tree keeps a back-and-forward history of the
// folders selected, renames folders in place through the document, takes
// and gives drags (with an insert mark, automatic scrolling and expanding),
// offers its editable face to the editing controller and follows every
// change of the document, touching only the items the change concerns.
//
// Items are made lazily: a folder's sub-folder items come when it is first
// expanded or something inside it is shown, so a large collection opens at
// once.
#pragma once

#include "document/DocumentListener.h"
#include "document/QbEditable.h"
#include "document/QuibelDoc.h"
#include "document/ZqCommandManager.h"
#include "foundation/ConfigSubject.h"
#include "platform/afx/OleDropTarget.h"
#include "platform/afx/TreeView.h"
#include "platform/ui/ImageList.h"
#include "ui/AutoExpander.h"
#include "ui/AutoScroller.h"
#include "ui/DropPosition.h"
#include "ui/ListListener.h"
#include "ui/TreeHelper.h"

#include <optional>

class CQbTreeView : public CTreeView,
                    public CDocumentListener,
                    public CQbTreeHelper,
                    public CListListener<CQbObject>,
                    public CQbTreeEditable,
                    public CConfigListener
{
public:
    static constexpr int kHistoryLimit = 10;

    CQbTreeView();
    // Leaves the document's listeners and, when the cut/copy buffer came
    // from this view, empties it.
    ~CQbTreeView() override;

    // The document as the editor's document; null without one.
    CQuibelDoc* GetDocument() override;
    CTreeCtrl& GetTreeCtrl() override { return CTreeView::GetTreeCtrl(); }

    // The folder history (the document window's Back and Forward).
    void GoBack();
    void GoForward();
    BOOL CanGoBack();
    BOOL CanGoForward();
    // The focused folder and every folder below it expand or collapse; the
    // focused folder is then brought into view.
    void ExpandAll();
    void CollapseAll();
    // The folders whose items are expanded, in no order the user sees.
    CQbObjectVector GetExpandedFolders();
    // The window's width becomes "TreeViewWidth".
    void SaveWidthToConfig();
    // Selects the folder's item, making it (and its parents' items) first.
    void SelectFolder(CQbObject* folder);
    // Label editing follows "EditLabel".
    void ApplyConfig();

    // Where a drop at the client point lands: the item and how.
    DropPosition HitTestDrop(POINT point, HTREEITEM* item);
    void ClearDropFeedback();
    // The "TreePopup" menu at the screen point, owned by the frame; only
    // while a folder is focused.
    void ShowContextMenu(POINT screenPoint);
    // The node's item takes the node's title, icons and child flag.
    void UpdateFolderItem(CQbObject* node);
    // The items of the nodes (and of everything below them) go.
    void DeleteFolderItem(CQbObject* node);
    void DeleteFolderItems(const CQbObjectVector& nodes);

    // CView
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point) override;

    // CDocumentListener
    void OnObjectsRemoved(const CQbObjectVector& parents, const CQbObjectVector& nodes) override;
    void OnObjectsInserted(const CQbObjectVector& nodes) override;
    void OnObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes) override;
    void OnObjectChanged(CQbObject* node) override;
    void OnFolderSorted(CQbObject* folder) override;
    void OnFolderUpdated(CQbObject* folder) override;

    // CListListener: an entry opened in the list (flag 1) is selected here.
    void OnListNotify(CQbObject* node, int flag) override;

    // CQbEditable
    CObjectSelection GetDropLocation() override;
    CQbObjectVector GetSelection() override;
    CQbObject* GetFocused() override;
    void Select(const CQbObjectVector& nodes, BOOL scroll) override;
    void Select(CQbObject* node, BOOL scroll) override;
    CQbObjectVector GetDragObjects() override;
    void ClearCutMark(const CQbObjectVector& nodes) override;
    void SetCutMark(const CQbObjectVector& nodes) override;

    // CConfigListener
    void OnConfigChanged(const CQuibelConfig& previous) override;

protected:
    // CTreeView
    void OnSelChanged(const NMTREEVIEW& change) override;
    BOOL OnItemExpanding(const NMTREEVIEW& change) override;
    void OnBeginDrag(const NMTREEVIEW& change) override;
    BOOL OnEndLabelEdit(const NMTVDISPINFO& info) override;
    BOOL OnKeyDown(UINT key) override;
    BOOL OnChar(UINT character) override;
    void OnRButtonDown(POINT point) override;
    BOOL OnRClick() override;
    void OnContextMenu(POINT screenPoint) override;

private:
    static CQbObject* NodeOf(const TVITEM& item);
    CQbObject* NodeOf(HTREEITEM item);
    // Stops following the document.
    void Detach();
    void ExpandOrCollapseAll(UINT code);
    // Selects the folder, keeping the history out of it.
    void Navigate(bool back);
    // The folder became the selected one: the history records the step from
    // the previous folder (a first selection records nothing) and the
    // listeners hear of it.
    void FolderSelected(CQbObject* folder, CQbObject* previous);

    CImageList m_images;
    COleDropTarget m_dropTarget;
    CAutoScroller m_autoScroller;
    CAutoExpander m_autoExpander;
    // The node picked up when a drag began here.
    CQbObjectVector m_dragList;
    CZqCommandManager m_history {kHistoryLimit};
    bool m_navigating = false;
    // Set while moved folders get new items: the selection's passing changes
    // are not the user's.
    bool m_keepingFocus = false;
    // The document this view follows; null before the initial update.
    CQuibelDoc* m_listenedDocument = nullptr;
    // While a drop is handled, where it landed: the cursor's place then.
    std::optional<POINT> m_dropPoint;
};
