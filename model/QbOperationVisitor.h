// Which editing operations a node allows. Each visit sets every flag for the
// visited node. For a selection, let each node accept the same visitor in
// turn and stop at the first node whose flag is 0. canCut, canCopy, canDelete
// and canDrag follow from the node's type and its parent alone, so that a
// selection of siblings of one type asks one of them for those.
#pragma once

#include "model/QbVisitor.h"

#include <cstdint>

class CQbOperationVisitor : public CQbVisitor
{
public:
    void VisitURL(CQbObject& node) override;
    void VisitFolder(CQbObject& node) override;
    void VisitLink(CQbObject& node) override;
    void VisitVirtualFolder(CQbObject& node) override;
    void VisitSeparator(CQbObject& node) override;

    std::int32_t canCut = 0;
    std::int32_t canCopy = 0;
    std::int32_t canDelete = 0;
    // The property dialog and the importance commands.
    std::int32_t canEditProperties = 0;
    std::int32_t canBrowse = 0;
    std::int32_t canDrag = 0;
    // Showing the node an alias or a virtual folder's result stands for.
    std::int32_t canShowTarget = 0;
    std::int32_t hasURL = 0;
    std::int32_t canCheck = 0;
    std::int32_t canCreateShortcut = 0;
    std::int32_t canPasteInto = 0;
    std::int32_t canRefresh = 0;
    std::int32_t canSort = 0;
    std::int32_t canDropInto = 0;
    std::int32_t canCreateInside = 0;

private:
    void SetLeafFlags(const CQbObject& node);
};
