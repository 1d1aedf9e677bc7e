#include "model/TreeEditing.h"

#include "platform/WinTime.h"

#include <unordered_set>

namespace {

// Every node given once, each a child listed by its own parent.
bool AreDistinctAttachedChildren(const CQbObjectVector& nodes)
{
    std::unordered_set<const CQbObject*> seen;
    for (const CQbObject* node : nodes) {
        if (!node || !seen.insert(node).second || node->GetIndex() < 0)
            return false;
    }
    return true;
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
    for (CQbObject* node : nodes) {
        if (!node->GetParent()->RemoveChildren(CQbObjectVector {node}))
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
    for (CQbObject* node : nodes) {
        DeleteDescendants(node);
        delete node;
    }
}
