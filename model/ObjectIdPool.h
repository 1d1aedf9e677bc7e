// Entry IDs: 32-bit numbers, -1 for none. A document's pool knows which IDs
// from 0 to 2147483647 are still free and hands out the lowest; IDs of
// removed nodes stay taken until the pool is rebuilt from the tree.
#pragma once

#include "model/QbObject.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

class CObjectIdPool
{
public:
    using Interval = std::pair<std::int32_t, std::int32_t>;

    CObjectIdPool();

    // The lowest free ID, now taken; -1 when none is left.
    std::int32_t Take();
    // FALSE when the ID is not free (taken, or outside 0 to 2147483647).
    BOOL Reserve(std::int32_t id);
    // The pool becomes the IDs that the tree under the root does not use.
    // FALSE at the first ID used twice or negative other than -1; the IDs
    // after it are then not reserved.
    BOOL Rebuild(CQbObject* root);
    // Numbers every node without an ID, in the list and below it. FALSE when
    // the pool ran out; the nodes after that keep -1.
    BOOL AssignMissingIDs(const CQbObjectVector& nodes);
    // "3-4,6-MAX": the free intervals, a single ID alone.
    void ToString(CString& text) const;

    // Inclusive bounds in ascending order, never overlapping or touching.
    const std::vector<Interval>& GetFreeIntervals() const { return freeIntervals; }

private:
    std::vector<Interval> freeIntervals;
};

// Every node in the list and below it gets the ID -1.
void ClearIDs(const CQbObjectVector& nodes);
// Numbers the nodes 0, 1, 2, ... in traversal order, then lets each linked
// alias store its original's new ID. Touches no pool.
void RenumberIDs(const CQbObjectVector& nodes);
void RenumberIDs(CQbObject* node);
