#include "model/QbVirtualFolder.h"

#include "model/LinkManager.h"
#include "model/NodeLists.h"
#include "model/ObjectHolder.h"
#include "model/QbDoc.h"
#include "model/QbLink.h"
#include "model/QbObjectColumnComparator.h"
#include "model/QbVisitor.h"

#include <algorithm>

CQbVirtualFolder::CQbVirtualFolder(const CString& title)
    : CQbFolder(title)
{
}

CQbVirtualFolder::CQbVirtualFolder(const CQbVirtualFolder& other)
    : CQbFolder(other)
    , sortColumn(other.sortColumn)
    , sortOrder(other.sortOrder)
    , limit(other.limit)
{
}

void CQbVirtualFolder::SetParent(CQbObject* node)
{
    if (!node) {
        DropResults();
        parkedDocument = document;
        document = nullptr;
    } else if (!document) {
        document = parkedDocument;
    }
    CQbFolder::SetParent(node);
}

CQbObject* CQbVirtualFolder::Clone() const
{
    // Without a document a refresh would find nothing to show: the copy gets
    // its results when a list view shows it.
    return CloneShallow();
}

CQbObject* CQbVirtualFolder::CloneShallow() const
{
    CQbVirtualFolder* copy = new CQbVirtualFolder(*this);
    copy->SetID(-1);
    return copy;
}

void CQbVirtualFolder::CopyAttributes(const CQbObject* source)
{
    // The document pointers say where a folder lives, not what the user set:
    // taking them from a copy would strip a shown folder of its document, and
    // its results would later be deleted without the link manager knowing.
    const CQbVirtualFolder* folder = dynamic_cast<const CQbVirtualFolder*>(source);
    if (!folder)
        return;
    CQbObject::CopyAttributes(folder);
    sortColumn = folder->sortColumn;
    sortOrder = folder->sortOrder;
    limit = folder->limit;
}

void CQbVirtualFolder::Accept(CQbVisitor& visitor)
{
    visitor.VisitVirtualFolder(*this);
}

std::int32_t CQbVirtualFolder::GetType() const
{
    return OBJECT_TYPE_VIRTUALFOLDER;
}

CString CQbVirtualFolder::GetStatusText() const
{
    return "「" + GetTitle() + "」 ";
}

void CQbVirtualFolder::SortAndLimit(CQbObjectVector& results)
{
    results = CQbObjectColumnComparator(sortColumn, sortOrder == 0).Sort(results);
    std::size_t kept = results.size();
    if (limit < 0)
        kept = 0;
    else if (limit > 0)
        kept = std::min<std::size_t>(kept, static_cast<std::size_t>(limit));
    while (results.size() > kept) {
        delete results.back();
        results.pop_back();
    }
}

void CQbVirtualFolder::SetDocument(CQbDoc* doc)
{
    if (doc == document)
        return;
    DropResults();
    document = doc;
}

void CQbVirtualFolder::Refresh()
{
    if (!document || IsAnyObjectHeld(children))
        return;
    DropResults();
    CQbObjectVector results = CollectResultLinks(document->GetRoot());
    SortAndLimit(results);
    if (results.empty())
        return;
    for (CQbObject* result : results)
        result->SetParent(this);
    children.insert(children.end(), results.begin(), results.end());
    if (CLinkManager* links = document->GetLinkManager())
        links->ObjectsInserted(results, FALSE);
}

void CQbVirtualFolder::DropResults()
{
    if (children.empty())
        return;
    if (document) {
        if (CLinkManager* links = document->GetLinkManager())
            links->ObjectsRemoved(CQbObjectVector(children));
    }
    if (!IsAnyObjectHeld(children)) {
        DeleteDescendants(this);
        return;
    }
    // Results still held stay, and the rest with them, until the folder
    // itself is deleted. Out of the register, they would not hear of their
    // originals' removal, so they stay unlinked until the folder comes back
    // into a tree and the link manager checks them again.
    for (CQbObject* result : children) {
        if (CQbLink* link = dynamic_cast<CQbLink*>(result))
            link->SetLinked(false);
    }
}

CQbObjectVector CollectResultLinks(CQbObject* root)
{
    CQbObjectVector results;
    for (CQbObject* node : GetDescendants(root)) {
        if (node->GetChildren() || IsAlias(node))
            continue;
        CQbLink* link = new CQbLink(BROKEN_LINK_TITLE);
        link->SetOriginal(node);
        link->SetLinked(true);
        results.push_back(link);
    }
    return results;
}

bool AreAllVirtualFolders(const CQbObjectVector& nodes)
{
    return std::all_of(nodes.begin(), nodes.end(),
        [](const CQbObject* node) { return node && node->GetType() == OBJECT_TYPE_VIRTUALFOLDER; });
}
