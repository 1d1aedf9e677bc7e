#include "checker/QbChecker.h"

#include <unordered_set>

CQbChecker::~CQbChecker() = default;

BOOL CQbChecker::Start(const CQbObjectVector& items, Worker* prototype, CCheckerConfig* config)
{
    CQbObjectVector targets;
    std::unordered_set<const CQbObject*> seen;
    for (CQbObject* item : items) {
        CQbObject* target = item ? item->GetTarget() : nullptr;
        if (target && seen.insert(target).second)
            targets.push_back(target);
    }
    return CChecker<CQbObject>::Start(targets, prototype, config);
}

std::unique_ptr<CQbObject> CQbChecker::CopyForWorker(CQbObject& node) const
{
    std::unique_ptr<CQbObject> copy(node.CloneShallow());
    if (copy)
        copy->SetParent(nullptr);
    return copy;
}
