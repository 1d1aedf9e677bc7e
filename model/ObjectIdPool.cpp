#include "model/ObjectIdPool.h"

#include "model/NodeLists.h"
#include "model/QbLink.h"

#include <limits>

namespace {

constexpr std::int32_t kMaxID = std::numeric_limits<std::int32_t>::max();

} // namespace

CObjectIdPool::CObjectIdPool()
    : freeIntervals {{0, kMaxID}}
{
}

std::int32_t CObjectIdPool::Take()
{
    if (freeIntervals.empty())
        return -1;
    Interval& first = freeIntervals.front();
    const std::int32_t id = first.first;
    if (first.first == first.second)
        freeIntervals.erase(freeIntervals.begin());
    else
        ++first.first;
    return id;
}

BOOL CObjectIdPool::Reserve(std::int32_t id)
{
    for (auto it = freeIntervals.begin(); it != freeIntervals.end(); ++it) {
        if (id < it->first || id > it->second)
            continue;
        if (it->first == it->second) {
            freeIntervals.erase(it);
        } else if (id == it->first) {
            ++it->first;
        } else if (id == it->second) {
            --it->second;
        } else {
            const Interval below {it->first, id - 1};
            it->first = id + 1;
            freeIntervals.insert(it, below);
        }
        return TRUE;
    }
    return FALSE;
}

BOOL CObjectIdPool::Rebuild(CQbObject* root)
{
    freeIntervals.assign(1, Interval {0, kMaxID});
    for (const CQbObject* node : GetObjectAndDescendants(root)) {
        const std::int32_t id = node->GetID();
        if (id != -1 && !Reserve(id))
            return FALSE;
    }
    return TRUE;
}

BOOL CObjectIdPool::AssignMissingIDs(const CQbObjectVector& nodes)
{
    for (CQbObject* node : AppendWithDescendants(nodes)) {
        if (node->GetID() != -1)
            continue;
        const std::int32_t id = Take();
        if (id == -1)
            return FALSE;
        node->SetID(id);
    }
    return TRUE;
}

void CObjectIdPool::ToString(CString& text) const
{
    auto bound = [](std::int32_t value) {
        CString part;
        if (value == kMaxID)
            part = "MAX";
        else
            part.Format("%d", value);
        return part;
    };
    text.Empty();
    for (const Interval& interval : freeIntervals) {
        if (!text.IsEmpty())
            text += ",";
        text += bound(interval.first);
        if (interval.first != interval.second)
            text += "-" + bound(interval.second);
    }
}

void ClearIDs(const CQbObjectVector& nodes)
{
    for (CQbObject* node : AppendWithDescendants(nodes))
        node->SetID(-1);
}

void RenumberIDs(const CQbObjectVector& nodes)
{
    std::int32_t next = 0;
    std::vector<CQbLink*> aliases;
    for (CQbObject* node : AppendWithDescendants(nodes)) {
        node->SetID(next++);
        if (IsAlias(node)) {
            if (CQbLink* link = dynamic_cast<CQbLink*>(node))
                aliases.push_back(link);
        }
    }
    for (CQbLink* link : aliases)
        link->StoreOriginalID();
}

void RenumberIDs(CQbObject* node)
{
    RenumberIDs(CQbObjectVector {node});
}
