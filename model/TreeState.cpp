#include "model/TreeState.h"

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
