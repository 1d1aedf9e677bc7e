// How the views and result lists follow every change of a document's tree.
// The document calls its listeners in registration order, on the
// user-interface thread, after the change.
#pragma once

#include "model/QbObject.h"

class CDocumentListener
{
public:
    virtual ~CDocumentListener() = default;
    // The nodes left the tree; `parents` are the folders they left.
    virtual void OnObjectsRemoved(const CQbObjectVector& parents, const CQbObjectVector& nodes) = 0;
    virtual void OnObjectsInserted(const CQbObjectVector& nodes) = 0;
    // The nodes left `folder` for another place of the tree.
    virtual void OnObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes) = 0;
    virtual void OnObjectChanged(CQbObject* node) = 0;
    virtual void OnFolderSorted(CQbObject* folder) = 0;
    // A virtual folder's results were rebuilt.
    virtual void OnFolderUpdated(CQbObject* folder) = 0;
};
