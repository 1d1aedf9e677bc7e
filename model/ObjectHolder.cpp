/*
 * Keeps the registered holders in a function-local static vector, made on first use, in the order
 * they registered; every query asks each holder in turn.
 */
#include "model/ObjectHolder.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<CObjectHolder*>& Holders()
{
    static std::vector<CObjectHolder*> holders;
    return holders;
}

} // namespace

void AddObjectHolder(CObjectHolder* holder)
{
    std::vector<CObjectHolder*>& holders = Holders();
    if (holder && std::find(holders.begin(), holders.end(), holder) == holders.end())
        holders.push_back(holder);
}

void RemoveObjectHolder(CObjectHolder* holder)
{
    std::vector<CObjectHolder*>& holders = Holders();
    // Removing a holder that never registered leaves the list as it was.
    holders.erase(std::remove(holders.begin(), holders.end(), holder), holders.end());
}

bool IsObjectHeld(const CQbObject* node)
{
    for (const CObjectHolder* holder : Holders()) {
        if (holder->HoldsObject(node))
            return true;
    }
    return false;
}

void ForgetDeletedObjects(const CQbObjectVector& roots)
{
    // An empty list calls no holder.
    if (roots.empty())
        return;
    for (CObjectHolder* holder : Holders())
        holder->ForgetDeleted(roots);
}

bool IsAnyObjectHeld(const CQbObjectVector& nodes)
{
    // With no holder registered the nodes are not scanned at all.
    if (Holders().empty())
        return false;
    return std::any_of(nodes.begin(), nodes.end(), IsObjectHeld);
}
