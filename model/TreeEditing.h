// Changes of the tree's structure used by the editing commands: moving and
// detaching groups of siblings, applying a modification, deleting detached
// subtrees. Each change either succeeds or leaves the tree as it was.
#pragma once

#include "model/QbObject.h"

// Moves the sibling nodes, in list order, into `folder` in front of its
// child `before` (at the end when `before` is null). False, with nothing
// changed, when the list is empty or holds a node twice, the nodes are not
// all children of one parent, `folder` has no child list, `before` is not a
// child of `folder` or is one of the nodes, or `folder` is one of the nodes
// or lies below one of them.
bool MoveObjects(const CQbObjectVector& nodes, CQbObject* folder, CQbObject* before);
// Takes each node out of its parent's child list. False, with nothing
// changed, for an empty list, a node without a parent, or a node listed twice.
bool DetachObjects(const CQbObjectVector& nodes);
// Copies the attributes of `modified` onto the node; with `touch` the node's
// modify time becomes now. The only place where an edit stamps that time.
bool ApplyModification(CQbObject* node, const CQbObject* modified, bool touch);
// Deletes each node with its descendants, deepest first; the registered
// node holders hear of it first.
void DeleteObjects(const CQbObjectVector& nodes);
