/*
 * Keeps the free IDs as a sorted vector of inclusive intervals, starting as the single interval 0
 * to 2147483647. Take hands out the low end of the first interval, and Reserve trims or splits the
 * interval that holds a given ID. Rebuild recomputes every interval from the IDs a tree uses. The
 * free functions at the end clear or renumber IDs and never touch a pool.
 */
#include "model/ObjectIdPool.h"

#include "model/NodeLists.h"
#include "model/QbLink.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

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
    // An interval of one ID, such as {5,5}, goes away; {5,9} becomes {6,9}.
    if (first.first == first.second)
        freeIntervals.erase(freeIntervals.begin());
    else
        ++first.first;
    return id;
}

BOOL CObjectIdPool::Reserve(std::int32_t id)
{
    // The interval that may hold the ID is the last one starting at or below it.
    auto it = std::upper_bound(freeIntervals.begin(), freeIntervals.end(), id,
                               [](std::int32_t value, const Interval& interval) {
                                   return value < interval.first;
                               });
    if (it == freeIntervals.begin())
        return FALSE;
    --it;
    if (id > it->second)
        return FALSE;
    if (it->first == it->second) {
        freeIntervals.erase(it);
    } else if (id == it->first) {
        ++it->first;
    } else if (id == it->second) {
        --it->second;
    } else {
        const Interval below {it->first, id - 1};
        it->first = id + 1;
        // Inserting the lower part before the trimmed interval keeps the vector sorted.
        freeIntervals.insert(it, below);
    }
    return TRUE;
}

BOOL CObjectIdPool::Rebuild(CQbObject* root)
{
    // The IDs are gathered and sorted once, so that opening a file stays
    // linear however many gaps years of deletions left between its IDs.
    std::vector<std::int32_t> used;
    BOOL complete = TRUE;
    auto gather = [&used, &complete](CQbObject* node) {
        const std::int32_t id = node->GetID();
        // Once an ID that is negative but not -1 has been seen, no later ID is gathered.
        if (!complete || id == -1)
            return;
        if (id < 0)
            complete = FALSE;
        else
            used.push_back(id);
    };
    ForEachWithDescendants(CQbObjectVector {root}, gather);
    std::sort(used.begin(), used.end());
    // After sorting, an ID used twice lies beside its twin.
    if (std::adjacent_find(used.begin(), used.end()) != used.end()) {
        // Only the IDs before the first one used twice, in the tree's order,
        // are reserved.
        used.clear();
        complete = TRUE;
        std::unordered_set<std::int32_t> seen;
        ForEachWithDescendants(CQbObjectVector {root}, [&](CQbObject* node) {
            // The first repeated ID clears the flag before gather runs, so neither it nor anything
            // after it is kept, and used holds no duplicates.
            if (complete && node->GetID() >= 0 && !seen.insert(node->GetID()).second)
                complete = FALSE;
            gather(node);
        });
        complete = FALSE;
        std::sort(used.begin(), used.end());
    }
    freeIntervals.clear();
    // The 64-bit counter lets kMaxID + 1 be formed without overflow. For used IDs 0, 1 and 5 the
    // loop yields {2,4} and then {6,MAX}; when kMaxID itself is used, no last interval is added.
    std::int64_t next = 0;
    for (std::int32_t id : used) {
        if (id > next)
            freeIntervals.emplace_back(static_cast<std::int32_t>(next), id - 1);
        next = static_cast<std::int64_t>(id) + 1;
    }
    if (next <= kMaxID)
        freeIntervals.emplace_back(static_cast<std::int32_t>(next), kMaxID);
    return complete;
}

BOOL CObjectIdPool::AssignMissingIDs(const CQbObjectVector& nodes)
{
    for (CQbObject* node : AppendWithDescendants(nodes)) {
        // A node that appears twice in the traversal already has its ID the second time, so it is
        // not numbered again.
        if (node->GetID() != -1)
            continue;
        const std::int32_t id = Take();
        // Returning here leaves every later node at -1.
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
    // Numbering always starts from 0, whatever IDs the nodes had.
    for (CQbObject* node : AppendWithDescendants(nodes)) {
        node->SetID(next++);
        if (IsAlias(node)) {
            if (CQbLink* link = dynamic_cast<CQbLink*>(node))
                aliases.push_back(link);
        }
    }
    // The aliases store their originals' IDs only after every node is numbered, since an original
    // may come later in the traversal than its alias.
    for (CQbLink* link : aliases)
        link->StoreOriginalID();
}

void RenumberIDs(CQbObject* node)
{
    RenumberIDs(CQbObjectVector {node});
}
