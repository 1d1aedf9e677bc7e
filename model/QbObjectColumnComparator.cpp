/*
 * Sorts a copy of a node list by one column: Sort builds the column's comparator chain, the stable
 * sort asks Compare, which takes the first link that tells the pair apart, and the chain is
 * emptied again afterwards.
 */
#include "model/QbObjectColumnComparator.h"

#include <algorithm>

CQbObjectColumnComparator::CQbObjectColumnComparator(std::int32_t column, bool ascending)
    : column(column)
    , ascending(ascending ? 1 : 0)
{
}

int CQbObjectColumnComparator::Compare(const CQbObject* a, const CQbObject* b) const
{
    for (const auto& comparator : chain) {
        if (const int order = comparator->Compare(a, b))
            return order;
    }
    return 0;
}

CQbObjectVector CQbObjectColumnComparator::Sort(const CQbObjectVector& nodes)
{
    CQbObjectVector sorted = nodes;
    chain = BuildColumnComparatorChain(column);
    // Clears the chain however Sort leaves, an exception included, so Compare outside a sort finds
    // no links and answers 0.
    struct ChainReset
    {
        CQbObjectComparatorChain& chain;
        ~ChainReset() { chain.clear(); }
    } reset {chain};
    std::stable_sort(sorted.begin(), sorted.end(),
        [this](const CQbObject* a, const CQbObject* b) { return Compare(a, b) < 0; });
    // The kind groups turn round with everything else.
    if (!ascending)
        std::reverse(sorted.begin(), sorted.end());
    return sorted;
}
