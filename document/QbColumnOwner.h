// The list view's columns as the editing controller sees them: the sort the
// user chose by clicking a header, which the shown folder is sorted by, and
// the command that fits the columns to their contents. The list view
// implements it beside its editable face.
#pragma once

#include "model/QbObjectColumnComparator.h"

class CQbColumnOwner
{
public:
    virtual ~CQbColumnOwner() = default;
    virtual const CQbObjectColumnComparator& GetSortComparator() = 0;
    // Every column takes the width of its contents.
    virtual void AutoSizeColumns() = 0;
};
