#include "model/TreeState.h"

#include <unordered_map>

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

CTreeState BuildTreeState(const CQbObjectVector& roots, std::int32_t selectedID,
    const IntVector& expandedIDs, const CQbObjectVector* containers)
{
    CTreeState state;
    // Without an expanded folder the state stays empty, selection included.
    if (roots.size() != 1 || !roots.front() || expandedIDs.empty())
        return state;
    // The first numbered container with each ID in traversal order (depth
    // first, children in order), found in one pass: a large tree with many
    // expanded folders is not walked once per folder.
    std::unordered_map<std::int32_t, CQbObject*> folders;
    auto take = [&folders](CQbObject* node) {
        if (IsValidTreeStateFolder(node))
            folders.emplace(node->GetID(), node);
    };
    if (containers) {
        for (CQbObject* node : *containers)
            take(node);
    } else {
        // Only containers go on the stack; they keep their traversal order.
        CQbObjectVector pending;
        if (roots.front()->GetChildren())
            pending.push_back(roots.front());
        while (!pending.empty()) {
            CQbObject* node = pending.back();
            pending.pop_back();
            take(node);
            const CQbObjectVector& children = *node->GetChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                if ((*it)->GetChildren())
                    pending.push_back(*it);
            }
        }
    }
    CQbObject* selected = roots.front();
    if (selectedID >= 0) {
        auto found = folders.find(selectedID);
        if (found != folders.end())
            selected = found->second;
    }
    CQbObjectVector expanded;
    for (std::int32_t id : expandedIDs) {
        auto found = folders.find(id);
        if (found != folders.end())
            expanded.push_back(found->second);
    }
    if (!expanded.empty()) {
        state.SetSelectedFolder(selected);
        state.SetExpandedFolders(expanded);
    }
    return state;
}
