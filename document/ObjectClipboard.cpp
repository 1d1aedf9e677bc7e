/*
 * Keeps the single cut/copy buffer as a function-local static that registers itself as an object
 * holder for as long as it exists. Cut and Copy first clear the previous cut's mark. Set then
 * records the view, its document and the nodes, and fills a pointer set so that the holder
 * question is one hash lookup. A cut also marks its nodes in the view. ReleaseSource and Clear
 * drop the view or the whole content.
 */
#include "document/ObjectClipboard.h"

#include "document/QuibelDocCore.h"
#include "model/NodeFactory.h"

CObjectClipboard& CObjectClipboard::Instance()
{
    static CObjectClipboard buffer;
    return buffer;
}

CObjectClipboard::CObjectClipboard()
{
    AddObjectHolder(this);
}

CObjectClipboard::~CObjectClipboard()
{
    RemoveObjectHolder(this);
}

BOOL CObjectClipboard::HasContent() const
{
    // A copy whose view has gone still counts while its document is known, because CopyFor needs
    // only the document; a cut counts only while its view remains.
    const bool sourced = sourceEditable || (mode == MODE_COPY && document);
    return mode != MODE_EMPTY && sourced && !nodes.empty();
}

void CObjectClipboard::Cut(CQbEditable* source, const CQbObjectVector& newNodes)
{
    // The old cut's mark is cleared while mode, view and nodes still describe it, because Set
    // overwrites all three.
    ClearCutMark();
    Set(source, newNodes, MODE_CUT);
    if (source)
        source->SetCutMark(nodes);
}

void CObjectClipboard::Copy(CQbEditable* source, const CQbObjectVector& newNodes)
{
    ClearCutMark();
    Set(source, newNodes, MODE_COPY);
}

void CObjectClipboard::Set(CQbEditable* source, const CQbObjectVector& newNodes, int newMode)
{
    mode = newMode;
    sourceEditable = source;
    document = source ? source->GetDocument() : nullptr;
    nodes = newNodes;
    held = std::unordered_set<const CQbObject*>(nodes.begin(), nodes.end());
}

void CObjectClipboard::ClearCutMark()
{
    if (mode == MODE_CUT && sourceEditable)
        sourceEditable->ClearCutMark(nodes);
}

void CObjectClipboard::Clear()
{
    mode = MODE_EMPTY;
    sourceEditable = nullptr;
    document = nullptr;
    nodes.clear();
    held.clear();
}

void CObjectClipboard::ReleaseSource(const CQbEditable* view)
{
    if (!view || view != sourceEditable)
        return;
    if (mode == MODE_CUT)
        Clear();
    else
        sourceEditable = nullptr;
}

CQbObjectVector CObjectClipboard::MakeAliases() const
{
    return MakeShortcuts(nodes);
}

CQbObjectVector CObjectClipboard::CopyFor(CQbDoc* target) const
{
    return CopyObjects(nodes, document, target);
}

CQuibelDocCore* CObjectClipboard::GetDocument() const
{
    return dynamic_cast<CQuibelDocCore*>(document);
}

bool CObjectClipboard::HoldsObject(const CQbObject* node) const
{
    return held.count(node) != 0;
}
