/*
 * Walks node trees in traversal order (a node, then each child followed by its own descendants)
 * with an explicit stack, at three depths: children only, all descendants, or all descendants
 * without entering virtual folders. WalkBelow does the walk and can stop early, and VisitBelow and
 * AppendBelow build on it. VisitWith walks a list of nodes and skips any listed node already
 * reached below an earlier one; the Append and ForEach functions expose it. The rest are small
 * lookups and filters on node lists.
 */
#include "model/NodeLists.h"
#include "model/NodeSet.h"
#include "model/QbOperationVisitor.h"

#include <unordered_set>

namespace {

enum class Depth
{
    Children,
    AllDescendants,
    ClonedDescendants,
};

bool Descends(const CQbObject* node, Depth depth)
{
    // Only the cloned depth stops at virtual folders: such a folder is still visited, just not
    // entered.
    return depth != Depth::ClonedDescendants || node->GetType() != OBJECT_TYPE_VIRTUALFOLDER;
}

// Calls `visit` for each descendant of `node`, in traversal order, until it
// answers false; false then. An explicit stack: a deep tree read from a
// damaged file must not exhaust the call stack.
template <typename Visit> bool WalkBelow(const CQbObject* node, Depth depth, Visit& visit)
{
    const CQbObjectVector* children = node->GetChildren();
    if (!children || !Descends(node, depth))
        return true;
    // One level needs no stack: the children are visited in order.
    if (depth == Depth::Children) {
        for (CQbObject* child : *children) {
            if (!visit(child))
                return false;
        }
        return true;
    }
    // Children are pushed in reverse so that the first is popped first: children A and B, with C
    // under A, are visited A, C, B.
    CQbObjectVector pending(children->rbegin(), children->rend());
    while (!pending.empty()) {
        CQbObject* current = pending.back();
        pending.pop_back();
        PrefetchPendingNode(pending);
        if (!visit(current))
            return false;
        const CQbObjectVector* below = current->GetChildren();
        if (below && Descends(current, depth))
            pending.insert(pending.end(), below->rbegin(), below->rend());
    }
    return true;
}

// Calls `visit` for each descendant of `node`, in traversal order.
template <typename Visit> void VisitBelow(const CQbObject* node, Depth depth, Visit& visit)
{
    auto each = [&visit](CQbObject* current) {
        visit(current);
        return true;
    };
    WalkBelow(node, depth, each);
}

void AppendBelow(const CQbObject* node, Depth depth, CQbObjectVector& out)
{
    auto append = [&out](CQbObject* each) { out.push_back(each); };
    VisitBelow(node, depth, append);
}

// True when the walk below one of the `expanded` nodes has reached the node:
// one of them is an ancestor, and the walk down from it reaches the node.
// Looking up the ancestors keeps a large subtree out of any set.
bool IsBelowExpanded(const CQbObject* node, Depth depth, const CNodeSet& expanded)
{
    bool reachable = true;
    // Climbs the ancestors. With Children depth only the parent counts, so the loop ends after one
    // step. An ancestor that the cloned walk would not enter (a virtual folder) cuts the path,
    // even when it is listed.
    for (const CQbObject* p = node->GetParent(); p; p = p->GetParent()) {
        reachable = reachable && Descends(p, depth);
        if (!reachable)
            return false;
        if (expanded.Contains(p))
            return true;
        if (depth == Depth::Children)
            return false;
    }
    return false;
}

// Each listed node that the walk has not reached yet, then the walk below it.
template <typename Visit> void VisitWith(const CQbObjectVector& nodes, Depth depth, Visit& visit)
{
    // The listed nodes visited so far.
    CNodeSet expanded(nodes.size());
    // Whether the walk reached the children of `parent`: the same for a run
    // of siblings, since the nodes expanded on the way are their siblings,
    // never an ancestor of their parent.
    const CQbObject* parent = nullptr;
    bool belowParent = false;
    for (CQbObject* node : nodes) {
        if (!node)
            continue;
        // A node without a parent always recomputes, so two roots in a row are never taken as
        // siblings.
        if (!node->GetParent() || node->GetParent() != parent) {
            parent = node->GetParent();
            belowParent = IsBelowExpanded(node, depth, expanded);
        }
        // A node already reached, or one the set already holds, is skipped so that nothing is
        // visited twice.
        if (belowParent || !expanded.Insert(node))
            continue;
        visit(node);
        VisitBelow(node, depth, visit);
    }
}

CQbObjectVector AppendWith(const CQbObjectVector& nodes, Depth depth)
{
    CQbObjectVector result;
    auto append = [&result](CQbObject* each) { result.push_back(each); };
    VisitWith(nodes, depth, append);
    return result;
}

} // namespace

CQbObject* FindDescendant(const CQbObject* node, const std::function<bool(CQbObject*)>& wanted)
{
    CQbObject* found = nullptr;
    // Answering false once a node matches stops the walk at the first match in traversal order.
    auto look = [&](CQbObject* current) {
        if (wanted(current))
            found = current;
        return !found;
    };
    // A null node or one without children gives null; the node itself is never tested.
    if (node)
        WalkBelow(node, Depth::AllDescendants, look);
    return found;
}

CQbObjectVector GetDescendants(const CQbObject* node)
{
    CQbObjectVector result;
    if (node)
        AppendBelow(node, Depth::AllDescendants, result);
    return result;
}

CQbObjectVector GetObjectAndDescendants(CQbObject* node)
{
    CQbObjectVector result;
    if (!node)
        return result;
    result.push_back(node);
    AppendBelow(node, Depth::AllDescendants, result);
    return result;
}

CQbObjectVector AppendWithDescendants(const CQbObjectVector& nodes)
{
    return AppendWith(nodes, Depth::AllDescendants);
}

void ForEachWithDescendants(
    const CQbObjectVector& nodes, const std::function<void(CQbObject*)>& visit)
{
    VisitWith(nodes, Depth::AllDescendants, visit);
}

CQbObjectVector AppendWithChildren(const CQbObjectVector& nodes)
{
    return AppendWith(nodes, Depth::Children);
}

CQbObjectVector AppendWithClonedDescendants(const CQbObjectVector& nodes)
{
    return AppendWith(nodes, Depth::ClonedDescendants);
}

CQbObjectVector ExpandObjects(const CQbObjectVector& nodes, int scope)
{
    switch (scope) {
    case SCOPE_OBJECTS:
        return nodes;
    case SCOPE_CHILDREN:
        return AppendWithChildren(nodes);
    case SCOPE_DESCENDANTS:
        return AppendWithDescendants(nodes);
    // An unknown scope gives an empty list.
    default:
        return {};
    }
}

void GetPersistentChildren(const CQbObject* node, CQbObjectVector& children, int& count)
{
    children.clear();
    count = -1;
    const CQbObjectVector* all = node ? node->GetChildren() : nullptr;
    // count stays -1 for a null node, a node without a child list, or a virtual folder. Otherwise
    // it is the number of persistent children, possibly 0.
    if (!all || node->GetType() == OBJECT_TYPE_VIRTUALFOLDER)
        return;
    children = FilterPersistent(*all);
    count = static_cast<int>(children.size());
}

CQbObjectVector FilterPersistent(const CQbObjectVector& nodes)
{
    CQbObjectVector result;
    for (CQbObject* node : nodes) {
        if (node && node->IsPersistent())
            result.push_back(node);
    }
    return result;
}

CQbObjectVector::const_iterator FindFolderByID(
    CQbObjectVector::const_iterator first, CQbObjectVector::const_iterator last, std::int32_t id)
{
    for (; first != last; ++first) {
        const CQbObject* node = *first;
        // Only a node with a child list and a non-negative ID matches, so the ID -1 never finds
        // anything.
        if (node && node->GetID() == id && node->GetChildren() && id >= 0)
            return first;
    }
    return last;
}

CQbObjectVector::const_iterator FindFolderByID(const CQbObjectVector& range, std::int32_t id)
{
    return FindFolderByID(range.begin(), range.end(), id);
}

CQbObject* GetFirstChild(const CQbObject* node)
{
    const CQbObjectVector* children = node ? node->GetChildren() : nullptr;
    if (!children || children->empty())
        return nullptr;
    return children->front();
}

bool IsInVirtualFolder(const CQbObject* node)
{
    const CQbObject* parent = node ? node->GetParent() : nullptr;
    return parent && parent->GetType() == OBJECT_TYPE_VIRTUALFOLDER;
}

CQbObject* GetBrowsableTarget(CQbObject* node)
{
    CQbObject* target = node ? node->GetTarget() : nullptr;
    if (!target)
        return nullptr;
    CQbOperationVisitor operations;
    target->Accept(operations);
    // A target without a URL, by the visitor's answer, gives null.
    return operations.hasURL ? target : nullptr;
}

CQbObjectVector GetBrowsableTargets(const CQbObjectVector& nodes)
{
    CQbObjectVector targets;
    // Each target is kept once, at its first place, when several nodes or aliases share it.
    std::unordered_set<const CQbObject*> seen;
    for (CQbObject* node : nodes) {
        CQbObject* target = GetBrowsableTarget(node);
        if (target && seen.insert(target).second)
            targets.push_back(target);
    }
    return targets;
}
