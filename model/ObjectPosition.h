// Where a node stood in the tree, so that an undone removal or move can put
// it back. Nothing here is owned.
#pragma once

#include "model/QbObject.h"

class CObjectPosition
{
public:
    // Records the node, its parent and the child that follows it there.
    explicit CObjectPosition(CQbObject* node);

    // "m_pObject=..., m_pParent=..., m_pBros=..." with the status texts.
    CString Dump() const;

    CQbObject* m_pObject;
    CQbObject* m_pParent;
    // Null when the node was the last child or had no parent.
    CQbObject* m_pBros;
};
