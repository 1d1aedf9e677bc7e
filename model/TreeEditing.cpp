#include "model/TreeEditing.h"

#include "model/NodeSet.h"
#include "model/ObjectHolder.h"
#include "platform/time/WinTime.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Every node given once, each a child listed by its own parent. A few nodes
// are searched for in their parents' lists; for many, each parent's list is
// read once, since a search per node would make a large selection quadratic.
// The parent every node shares; null when they have none in common or the
// list is empty.
CQbObject* SharedParent(const CQbObjectVector& nodes)
{
    CQbObject* parent = nodes.empty() || !nodes.front() ? nullptr : nodes.front()->GetParent();
    for (const CQbObject* node : nodes) {
        if (!node || node->GetParent() != parent)
            return nullptr;
    }
    return parent;
}

bool AreDistinctAttachedChildren(const CQbObjectVector& nodes)
{
    constexpr std::size_t kSearchLimit = 16;
    // Siblings in their folder's order, as a selection comes as a rule.
    if (const CQbObject* parent = SharedParent(nodes)) {
        const CQbObjectVector* children = parent->GetChildren();
        if (children && IsInListOrder(*children, nodes))
            return true;
    }
    // Each given node with whether its parent lists it.
    CNodeMap<bool> listed(nodes.size());
    for (const CQbObject* node : nodes) {
        if (!node || !node->GetParent() || !listed.Emplace(node, false).second)
            return false;
    }
    if (nodes.size() <= kSearchLimit) {
        return std::all_of(nodes.begin(), nodes.end(),
            [](const CQbObject* node) { return node->GetIndex() >= 0; });
    }
    CNodeSet parents;
    std::size_t found = 0;
    for (const CQbObject* node : nodes) {
        const CQbObject* parent = node->GetParent();
        if (!parents.Insert(parent))
            continue;
        const CQbObjectVector* children = parent->GetChildren();
        if (!children)
            return false;
        for (const CQbObject* child : *children) {
            bool* seen = listed.Find(child);
            if (seen && !*seen && child->GetParent() == parent) {
                *seen = true;
                ++found;
            }
        }
    }
    return found == nodes.size();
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
    const CNodeSet moving(nodes.begin(), nodes.end());
    for (const CQbObject* p = folder; p; p = p->GetParent()) {
        if (moving.Contains(p))
            return false;
    }
    if (before && moving.Contains(before))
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
    if (CQbObject* parent = SharedParent(nodes))
        return parent->RemoveChildren(nodes);
    // One removal per parent: each removal reads the whole child list.
    CNodeMap<std::size_t> groupOf;
    std::vector<std::pair<CQbObject*, CQbObjectVector>> groups;
    for (CQbObject* node : nodes) {
        CQbObject* parent = node->GetParent();
        const auto [group, added] = groupOf.Emplace(parent, groups.size());
        if (added)
            groups.emplace_back(parent, CQbObjectVector());
        groups[*group].second.push_back(node);
    }
    for (auto& [parent, children] : groups) {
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
