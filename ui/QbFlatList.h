// The report list of the check result and search dialogs: nodes from
// anywhere in one document, in rows of their own. Selecting a row shows the
// node in its document window; the row commands act through the document
// window's editing controller; a header click sorts the rows here, never
// the document. While bound, the list follows the document: removed nodes
// leave it and changed ones are redrawn.
#pragma once

#include "document/DocumentListener.h"
#include "model/QbObjectColumnComparator.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "ui/HeaderControls.h"
#include "ui/ListHelper.h"

class CQbDoc;
class CQbEditorFace;
class CQuibelDocCore;

class CQbFlatList : public CListCtrl, public CListHelper<CQbObject>, public CDocumentListener
{
public:
    CQbFlatList();
    // Leaves the document's listeners.
    ~CQbFlatList() override;

    CListCtrl& GetListCtrl() override { return *this; }
    const CListCtrl& GetListCtrl() const override { return *this; }
    // Rebuilds the items from the rows.
    void Refresh() override;

    // Empties the list, sets its styles and images and applies the layout;
    // columns without a stored width share the client width.
    void Init(const CColumnLayout& layout);
    // Binds the list to the controller and its active document; a different
    // controller empties the list first.
    void SetEditor(CQbEditorFace* editor);
    // Leaves the document's listeners and forgets the controller.
    void Detach();
    CQbEditorFace* GetEditor() const { return m_editor; }
    void SetObjects(const CQbObjectVector& nodes);
    const CQbObjectVector& GetObjects() const { return m_rows; }
    // A row below 0 is the node's row; nothing for a node not shown.
    void UpdateRow(CQbObject* node, int row);
    void RemoveRows(const CQbObjectVector& nodes);
    // The first selected row's node is shown in the document window's list
    // and the focus comes back here; FALSE without a selected row.
    BOOL ShowSelectedObject();
    const CQbObjectColumnComparator& GetSortComparator() const { return m_comparator; }

    void OnObjectsRemoved(const CQbObjectVector& parents, const CQbObjectVector& nodes) override;
    void OnObjectsInserted(const CQbObjectVector& nodes) override;
    void OnObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes) override;
    void OnObjectChanged(CQbObject* node) override;
    void OnFolderSorted(CQbObject* folder) override;
    void OnFolderUpdated(CQbObject* folder) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnItemChanged(const NMLISTVIEW& change) override;
    void OnColumnClick(int subItem) override;
    void OnBeginDrag(int item) override;
    void OnLButtonDblClk(POINT point) override;
    void OnContextMenu(POINT screenPoint) override;

private:
    // Whether the row command can run now.
    BOOL CanRunCommand(UINT command);
    void RunCommand(UINT command);

    CQbObjectVector m_rows;
    CImageList m_images;
    CQbEditorFace* m_editor = nullptr;
    // The document the list listens to.
    CQuibelDocCore* m_document = nullptr;
    CQbObjectColumnComparator m_comparator {0, false};
    CSortMarkKeeper m_sortMark;
};
