// The saved state of a folder tree: the selected folder and the expanded
// folders. Data files keep their IDs.
#pragma once

#include "foundation/StringUtils.h"
#include "model/QbObject.h"

class CTreeState
{
public:
    // -1 when no folder is selected.
    std::int32_t GetSelectedFolderID() const;
    // The IDs of the expanded folders, in stored order.
    IntVector GetExpandedFolderIDs() const;
    void SetSelectedFolder(CQbObject* folder);
    void SetExpandedFolders(const CQbObjectVector& folders);
    // No selected folder and no expanded folder.
    bool IsEmpty() const { return !selectedFolder && expandedFolders.empty(); }

    CQbObject* selectedFolder = nullptr;
    CQbObjectVector expandedFolders;
};

// True for a node that can stand in a tree state: it holds children and has
// been numbered.
bool IsValidTreeStateFolder(const CQbObject* node);

// The state of a loaded tree from the stored IDs; empty unless `roots` holds
// exactly one node. The selected folder is the numbered container with
// `selectedID` (the root when there is none); the expanded list takes, for
// each ID in order, the first numbered container with that ID. When no
// expanded ID is found the state stays empty, selection included.
// `containers`, when the caller has it, lists every node of the root's tree
// that has a child list, in traversal order; it spares a walk of the tree.
CTreeState BuildTreeState(const CQbObjectVector& roots, std::int32_t selectedID,
    const IntVector& expandedIDs, const CQbObjectVector* containers = nullptr);
