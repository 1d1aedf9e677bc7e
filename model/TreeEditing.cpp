#include "model/TreeEditing.h"

#include "model/ObjectHolder.h"
#include "platform/WinTime.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Every node given once, each a child listed by its own parent. A few nodes
// are searched for in their parents' lists; for many, each parent's list is
// read once, since a search per node would make a large selection quadratic.
bool AreDistinctAttachedChildren(const CQbObjectVector& nodes)
{
    constexpr std::size_t kSearchLimit = 16;
    std::unordered_set<const CQbObject*> unlisted;
    unlisted.reserve(nodes.size());
    for (const CQbObject* node : nodes) {
        if (!node || !node->GetParent() || !unlisted.insert(node).second)
            return false;
    }
    if (nodes.size() <= kSearchLimit) {
        return std::all_of(nodes.begin(), nodes.end(),
            [](const CQbObject* node) { return node->GetIndex() >= 0; });
    }
    std::unordered_set<const CQbObject*> parents;
    for (const CQbObject* node : nodes)
        parents.insert(node->GetParent());
    for (const CQbObject* parent : parents) {
        const CQbObjectVector* children = parent->GetChildren();
        if (!children)
            return false;
        for (const CQbObject* child : *children) {
            auto found = unlisted.find(child);
            if (found != unlisted.end() && child->GetParent() == parent)
                unlisted.erase(found);
        }
    }
    return unlisted.empty();
}

} // namespace

bool MoveObjects(const CQbObjectVector& nodes, CQbObject* folder, CQbObject* before)
{
    if (nodes.empty() || !folder || !folder->GetChildren())
        return false;
    if (before && before->GetParent() != folder)
        return false;
    if (!AreDistinctAttachedChildren(nodes))
        return false;
    const std::unordered_set<const CQbObject*> moving(nodes.begin(), nodes.end());
    for (const CQbObject* p = folder; p; p = p->GetParent()) {
        if (moving.count(p))
            return false;
    }
    if (before && moving.count(before))
        return false;
    CQbObject* parent = nodes.front()->GetParent();
    for (const CQbObject* node : nodes) {
        if (node->GetParent() != parent)
            return false;
    }

    // With the tests above the insert cannot fail; should it ever, the
    // nodes go back where they were rather than being lost.
    const CQbObjectVector order = *parent->GetChildren();
    if (!parent->RemoveChildren(nodes))
        return false;
    if (folder->InsertChildren(nodes, before))
        return true;
    for (CQbObject* node : nodes)
        parent->InsertChild(node, nullptr);
    parent->ReorderChildren(order);
    return false;
}

bool DetachObjects(const CQbObjectVector& nodes)
{
    // Checked first: a half-detached list would leave nodes out of the tree
    // that no command knows to have removed.
    if (nodes.empty() || !AreDistinctAttachedChildren(nodes))
        return false;
    // One removal per parent: each removal reads the whole child list.
    std::unordered_map<CQbObject*, CQbObjectVector> byParent;
    for (CQbObject* node : nodes)
        byParent[node->GetParent()].push_back(node);
    for (auto& [parent, children] : byParent) {
        if (!parent->RemoveChildren(children))
            return false;
    }
    return true;
}

bool ApplyModification(CQbObject* node, const CQbObject* modified, bool touch)
{
    node->CopyAttributes(modified);
    if (touch)
        node->SetModifyTime(static_cast<std::int32_t>(Time64()));
    return true;
}

void DeleteObjects(const CQbObjectVector& nodes)
{
    ForgetDeletedObjects(nodes);
    for (CQbObject* node : nodes) {
        DeleteDescendants(node);
        delete node;
    }
}
