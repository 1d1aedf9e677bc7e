/*
 * Reduces a run's items to the nodes they stand for, then hands them to the generic checker. Each
 * worker gets its own parentless shallow copy of a node. Before a result is kept, the copy checked
 * is compared with the node as it is now, and a node left unchecked gets a log line.
 */
#include "checker/QbChecker.h"

#include "checker/CheckerLog.h"

#include <unordered_set>

CQbChecker::~CQbChecker() = default;

BOOL CQbChecker::Start(const CQbObjectVector& items, Worker* prototype, CCheckerConfig* config)
{
    CQbObjectVector targets;
    // Keyed by target pointer, so an alias and its original yield one target, kept where first
    // met; a null item or a target-less alias is skipped.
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

bool CQbChecker::IsCheckedAsItIs(const CQbObject& checked, const CQbObject& node) const
{
    // The check URL goes out; the URL decides where the login may go.
    return checked.GetCheckURLOrURL() == node.GetCheckURLOrURL()
        && checked.GetURL() == node.GetURL() && checked.GetMethod() == node.GetMethod()
        && checked.IsNeedAuthentication() == node.IsNeedAuthentication()
        && checked.GetUser() == node.GetUser() && checked.GetPassword() == node.GetPassword();
}

void CQbChecker::OnLeftUnchecked(CQbObject& node)
{
    CString line;
    line.Format("%sはチェック中に変更され続けたため、チェックしませんでした。",
        static_cast<LPCSTR>(node.GetStatusText()));
    WriteCheckerLog(line);
}
