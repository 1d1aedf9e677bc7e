#include "model/TreeState.h"

#include "model/NodeLists.h"

std::int32_t CTreeState::GetSelectedFolderID() const
{
    return selectedFolder ? selectedFolder->GetID() : -1;
}

IntVector CTreeState::GetExpandedFolderIDs() const
{
    IntVector ids;
    ids.reserve(expandedFolders.size());
    for (const CQbObject* folder : expandedFolders)
        ids.push_back(folder ? folder->GetID() : -1);
    return ids;
}

void CTreeState::SetSelectedFolder(CQbObject* folder)
{
    selectedFolder = folder;
}

void CTreeState::SetExpandedFolders(const CQbObjectVector& folders)
{
    expandedFolders = folders;
}

bool IsValidTreeStateFolder(const CQbObject* node)
{
    return node && node->GetChildren() && node->GetID() >= 0;
}

CTreeState BuildTreeState(
    const CQbObjectVector& roots, std::int32_t selectedID, const IntVector& expandedIDs)
{
    CTreeState state;
    if (roots.size() != 1 || !roots.front())
        return state;
    const CQbObjectVector candidates = GetObjectAndDescendants(roots.front());
    CQbObject* selected = roots.front();
    if (selectedID >= 0) {
        auto found = FindFolderByID(candidates, selectedID);
        if (found != candidates.end())
            selected = *found;
    }
    CQbObjectVector expanded;
    for (std::int32_t id : expandedIDs) {
        auto found = FindFolderByID(candidates, id);
        if (found != candidates.end())
            expanded.push_back(*found);
    }
    if (!expanded.empty()) {
        state.SetSelectedFolder(selected);
        state.SetExpandedFolders(expanded);
    }
    return state;
}
