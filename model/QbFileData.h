// The data set of the data files, the "Quibel" clipboard format and the
// plug-in exchange: a list of root nodes and a saved tree state.
//
// A header block (ROOTOBJECTCOUNT, SELECTEDFOLDERID, EXPANDEDFOLDERIDS)
// comes first, then the record of each root with its descendants.
#pragma once

#include "model/QbData.h"
#include "model/TreeState.h"

class CQbFileData : public CQbData
{
public:
    CQbFileData(const CQbObjectVector& roots, const CTreeState& treeState);

    // TRUE when there are roots.
    BOOL HasObjects() const override;
    // The roots become new nodes that the caller takes from `roots` and
    // owns; the data set never deletes them. Nothing is kept from a load
    // that raises: the nodes read before the error are deleted.
    BOOL Load(CQbStream& stream) override;
    // With renumberOnSave the caller's nodes are renumbered first, each
    // root's tree from 0.
    BOOL Save(CQbStream& stream) override;

    // Set by the user of the data set between construction and the call.
    BOOL renumberOnSave = FALSE;
    BOOL resolveLinksOnLoad = FALSE;
    BOOL clearIdsOnLoad = FALSE;
    CQbObjectVector roots;
    CTreeState treeState;
};
