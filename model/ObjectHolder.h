// Parts outside the tree that keep node pointers for a while (the internal
// cut/copy buffer, an open property dialog) register here, so that code which
// would delete nodes on its own initiative can leave alone the ones still
// held. Used on the user-interface thread only.
#pragma once

#include "model/QbObject.h"

class CObjectHolder
{
public:
    virtual ~CObjectHolder() = default;
    // True while the holder keeps a pointer to the node.
    virtual bool HoldsObject(const CQbObject* node) const = 0;
    // The nodes, each with everything below it, are about to be deleted: a
    // pointer kept to one of them is dropped, since a node made later may
    // take its address and would be taken for it.
    virtual void ForgetDeleted(const CQbObjectVector& roots) { static_cast<void>(roots); }
};

// A holder registers before it takes a pointer and unregisters before it goes
// away; registering twice has no further effect.
void AddObjectHolder(CObjectHolder* holder);
void RemoveObjectHolder(CObjectHolder* holder);
// True when a registered holder keeps the node.
bool IsObjectHeld(const CQbObject* node);
// True when a registered holder keeps one of the nodes.
bool IsAnyObjectHeld(const CQbObjectVector& nodes);
// Tells every registered holder that the nodes and their subtrees are about
// to be deleted.
void ForgetDeletedObjects(const CQbObjectVector& roots);
