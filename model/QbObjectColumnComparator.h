// The complete order of a list column: kind group, the column, the title,
// then the position in the parent; reversed as a whole when descending.
#pragma once

#include "model/QbObjectComparator.h"

class CQbObjectColumnComparator : public CQbObjectComparator
{
public:
    CQbObjectColumnComparator(std::int32_t column, bool ascending);

    // Asks the chain built for the running Sort; 0 outside a sort.
    int Compare(const CQbObject* a, const CQbObject* b) const override;
    // A sorted copy of the list; the list itself is not changed.
    CQbObjectVector Sort(const CQbObjectVector& nodes);

    std::int32_t GetColumn() const { return column; }
    bool IsAscending() const { return ascending != 0; }

private:
    std::int32_t column;
    std::int32_t ascending;
    CQbObjectComparatorChain chain;
};
