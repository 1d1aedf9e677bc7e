// A folder whose children are generated: linked aliases of every favorite
// and separator of its document, ordered by one column and cut to a number
// of entries (the ten latest updates, say). The results are rebuilt when the
// list view shows the folder and are never stored; data files keep only the
// column, the order and the limit.
#pragma once

#include "model/QbFolder.h"

#include <cstdint>

class CQbDoc;

class CQbVirtualFolder : public CQbFolder
{
public:
    explicit CQbVirtualFolder(const CString& title = "");

    // Leaving a tree deletes the results and parks the document; entering
    // one takes the parked document back. The results come again only when
    // the list view shows the folder.
    void SetParent(CQbObject* node) override;
    // A copy has every setting but no document (the source's may be closed
    // by the time the copy is used) and therefore no results.
    CQbObject* Clone() const override;
    CQbObject* CloneShallow() const override;
    // From another virtual folder: the attributes and the sort settings.
    // The document stays this folder's own. From any other kind: nothing.
    void CopyAttributes(const CQbObject* source) override;
    void Accept(CQbVisitor& visitor) override;
    std::int32_t GetType() const override;
    // "「title」 " without counts or URL.
    CString GetStatusText() const override;
    // Orders the results by the sort settings and deletes those beyond the
    // limit.
    virtual void SortAndLimit(CQbObjectVector& results);

    // Rebuilds the results from the document's tree. Does nothing without a
    // document, and nothing while a registered holder (the cut/copy buffer,
    // an open property dialog) keeps one of the current results.
    void Refresh();

    CQbDoc* GetDocument() const { return document; }
    // A new document (none included) first takes the current results away
    // from the old one's link manager, so none of them outlives its register
    // entry.
    void SetDocument(CQbDoc* doc);
    CQbDoc* GetParkedDocument() const { return parkedDocument; }
    // A column id of the list.
    std::int32_t GetSortColumn() const { return sortColumn; }
    void SetSortColumn(std::int32_t column) { sortColumn = column; }
    // 0 ascending, 1 descending.
    std::int32_t GetSortOrder() const { return sortOrder; }
    void SetSortOrder(std::int32_t order) { sortOrder = order; }
    // Above 0 that many results, 0 all, below 0 none.
    std::int32_t GetLimit() const { return limit; }
    void SetLimit(std::int32_t value) { limit = value; }

protected:
    CQbVirtualFolder(const CQbVirtualFolder& other);

private:
    // Hands the results to the link manager as removed and deletes them,
    // unless a holder keeps one of them.
    void DropResults();

    CQbDoc* document = nullptr;
    CQbDoc* parkedDocument = nullptr;
    std::int32_t sortColumn = 0;
    std::int32_t sortOrder = 1;
    std::int32_t limit = 10;
};

// A new linked alias of every node under root that holds no children and is
// no alias (favorites and separators), depth first.
CQbObjectVector CollectResultLinks(CQbObject* root);
// True when every node is a virtual folder; true for an empty list.
bool AreAllVirtualFolders(const CQbObjectVector& nodes);
