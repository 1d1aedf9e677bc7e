// A folder with an ordered list of its nodes. As an insert place the first
// node is the child before which new nodes go; without one they go at the
// end.
#pragma once

#include "model/QbObject.h"

class CObjectSelection
{
public:
    CObjectSelection() = default;
    // The list holds the node when it is not null.
    CObjectSelection(CQbObject* folder, CQbObject* node);
    CObjectSelection(CQbObject* folder, const CQbObjectVector& nodes);

    void Assign(CQbObject* folder, const CQbObjectVector& nodes);
    // Null for an empty list.
    CQbObject* GetFirst() const;

    CQbObject* folder = nullptr;
    CQbObjectVector objects;
};
