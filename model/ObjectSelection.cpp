/*
 * Stores a folder with an ordered node list, filled from a single node or from a copied vector.
 */
#include "model/ObjectSelection.h"

CObjectSelection::CObjectSelection(CQbObject* folder, CQbObject* node)
    : folder(folder)
{
    // A null node leaves the list empty rather than holding null.
    if (node)
        objects.push_back(node);
}

CObjectSelection::CObjectSelection(CQbObject* folder, const CQbObjectVector& nodes)
    : folder(folder)
    , objects(nodes)
{
}

void CObjectSelection::Assign(CQbObject* newFolder, const CQbObjectVector& nodes)
{
    folder = newFolder;
    objects = nodes;
}

CQbObject* CObjectSelection::GetFirst() const
{
    return objects.empty() ? nullptr : objects.front();
}
