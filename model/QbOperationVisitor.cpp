#include "model/QbOperationVisitor.h"

#include "model/QbObject.h"

namespace {

// A node whose parent is a virtual folder is a generated result: it can be
// copied, but cutting, deleting, dragging or aliasing it would act on a node
// that the folder rebuilds at will.
std::int32_t UnlessGenerated(const CQbObject& node)
{
    const CQbObject* parent = node.GetParent();
    return (parent && parent->GetType() == OBJECT_TYPE_VIRTUALFOLDER) ? 0 : 1;
}

std::int32_t HasAddress(const CQbObject& node)
{
    return node.HasCheckURLOrURL() ? 1 : 0;
}

} // namespace

void CQbOperationVisitor::SetLeafFlags(const CQbObject& node)
{
    canCut = 1;
    canCopy = 1;
    canDelete = 1;
    canEditProperties = 1;
    canBrowse = 1;
    canDrag = 1;
    canShowTarget = 0;
    hasURL = HasAddress(node);
    canCheck = 1;
    canCreateShortcut = 1;
    canPasteInto = 0;
    canRefresh = 0;
    canSort = 0;
    canDropInto = 0;
    canCreateInside = 0;
}

void CQbOperationVisitor::VisitURL(CQbObject& node)
{
    SetLeafFlags(node);
}

void CQbOperationVisitor::VisitSeparator(CQbObject& node)
{
    SetLeafFlags(node);
}

void CQbOperationVisitor::VisitFolder(CQbObject& node)
{
    // The root folder can be neither taken out of its document nor aliased.
    const std::int32_t movable = node.GetParent() ? 1 : 0;
    canCut = movable;
    canCopy = movable;
    canDelete = movable;
    canEditProperties = 1;
    canBrowse = 1;
    canDrag = movable;
    canShowTarget = 0;
    hasURL = HasAddress(node);
    canCheck = 1;
    canCreateShortcut = movable;
    canPasteInto = 1;
    canRefresh = 0;
    canSort = 1;
    canDropInto = 1;
    canCreateInside = 1;
}

void CQbOperationVisitor::VisitLink(CQbObject& node)
{
    const std::int32_t linked = node.GetTarget() ? 1 : 0;
    const std::int32_t own = UnlessGenerated(node);
    canCut = own;
    canCopy = 1;
    canDelete = own;
    canEditProperties = linked;
    canBrowse = linked;
    canDrag = own;
    canShowTarget = linked;
    hasURL = linked ? HasAddress(node) : 0;
    canCheck = linked;
    canCreateShortcut = own;
    canPasteInto = 0;
    canRefresh = 0;
    canSort = 0;
    canDropInto = 0;
    canCreateInside = 0;
}

void CQbOperationVisitor::VisitVirtualFolder(CQbObject& /*node*/)
{
    canCut = 1;
    canCopy = 1;
    canDelete = 1;
    canEditProperties = 1;
    canBrowse = 0;
    canDrag = 1;
    canShowTarget = 1;
    hasURL = 0;
    canCheck = 0;
    canCreateShortcut = 1;
    canPasteInto = 0;
    canRefresh = 1;
    canSort = 0;
    canDropInto = 0;
    canCreateInside = 0;
}
