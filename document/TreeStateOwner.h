// What the document asks of the document window that shows it when it is
// saved: the state of the window's folder tree (the selected folder and the
// expanded folders), which the data file keeps. The document window
// implements it.
#pragma once

#include "model/TreeState.h"

class CTreeStateOwner
{
public:
    virtual ~CTreeStateOwner() = default;
    virtual CTreeState GetTreeState() const = 0;
};
