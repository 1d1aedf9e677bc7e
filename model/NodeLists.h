// Node lists gathered from the tree: a node with its descendants, lists
// expanded by scope, the nodes that data files keep, folders found by ID.
// The nodes are never copied; every function returns a new vector.
//
// Traversal order everywhere: each listed node, then its descendants depth
// first in child order.
#pragma once

#include "model/QbObject.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Asks the processor early for the node that a depth-first walk taking its
// next node from the back of `pending` reaches a few steps on: the nodes of
// a large tree lie all over memory, and a walk that fetches each only as it
// comes to it spends most of its time waiting for them.
inline void PrefetchPendingNode(const CQbObjectVector& pending)
{
    constexpr std::size_t kAhead = 16;
    if (pending.size() > kAhead)
        __builtin_prefetch(pending[pending.size() - 1 - kAhead]);
}

// Every descendant, depth first; empty for a node without a child list.
CQbObjectVector GetDescendants(const CQbObject* node);
// The first descendant, in GetDescendants order, for which `wanted` holds;
// null when none does. The walk ends there, and gathers no list.
CQbObject* FindDescendant(const CQbObject* node, const std::function<bool(CQbObject*)>& wanted);
// The node followed by GetDescendants of it.
CQbObjectVector GetObjectAndDescendants(CQbObject* node);
// Each listed node that is not yet in the result, followed by all its
// descendants. A node already in the result (listed twice, or below an
// earlier listed node) is skipped with its subtree; descendants are appended
// without that test, so a node listed before its ancestor comes twice.
// Null entries are skipped.
CQbObjectVector AppendWithDescendants(const CQbObjectVector& nodes);
// Calls `visit` for each node of AppendWithDescendants, in its order, without
// gathering them: a large subtree is looked at once, while in the cache.
void ForEachWithDescendants(
    const CQbObjectVector& nodes, const std::function<void(CQbObject*)>& visit);
// The same with each node's direct children only.
CQbObjectVector AppendWithChildren(const CQbObjectVector& nodes);
// The same with the descendants a Clone carries: a virtual folder's
// generated results are left out, because its copy has none.
CQbObjectVector AppendWithClonedDescendants(const CQbObjectVector& nodes);

// Selection scopes of the check commands and the search.
constexpr int SCOPE_OBJECTS = 0;
constexpr int SCOPE_CHILDREN = 1;
constexpr int SCOPE_DESCENDANTS = 2;

// Scope 0 a copy of the list, 1 AppendWithChildren, 2 AppendWithDescendants;
// any other scope an empty list.
CQbObjectVector ExpandObjects(const CQbObjectVector& nodes, int scope);

// The children that data files keep, and their number. A node without a
// child list and a virtual folder (whose children are generated) give an
// empty list and the count -1.
void GetPersistentChildren(const CQbObject* node, CQbObjectVector& children, int& count);
CQbObjectVector FilterPersistent(const CQbObjectVector& nodes);

// The first node of the range that is a numbered container with the ID;
// `last` when there is none.
CQbObjectVector::const_iterator FindFolderByID(
    CQbObjectVector::const_iterator first, CQbObjectVector::const_iterator last, std::int32_t id);
CQbObjectVector::const_iterator FindFolderByID(const CQbObjectVector& range, std::int32_t id);

// Null for a null node, a node without a child list or an empty folder.
CQbObject* GetFirstChild(const CQbObject* node);
// True for a generated result: a node whose parent is a virtual folder.
bool IsInVirtualFolder(const CQbObject* node);

// The node's target when that target has an address to open; null otherwise
// (an unlinked alias, a folder, a separator).
CQbObject* GetBrowsableTarget(CQbObject* node);
// The browsable targets of the nodes, in order, each once.
CQbObjectVector GetBrowsableTargets(const CQbObjectVector& nodes);
