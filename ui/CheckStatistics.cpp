/*
 * Records a checker run through CRecordCheckerListener. A run start empties the finished checks
 * and stamps runStart, each finished item appends its node and result, and the run end stamps
 * runEnd. CCheckStatistics derives the updated entries from its own copy of such pairs.
 */
#include "ui/CheckStatistics.h"

#include "platform/time/WinTime.h"

std::int32_t GetRunClock()
{
    // The 64-bit time is narrowed to the 32 bits the records keep.
    return static_cast<std::int32_t>(Time64());
}

void CRecordCheckerListener::OnRunStarted(const CQbObjectVector&)
{
    finishedChecks.clear();
    runStart = GetRunClock();
}

void CRecordCheckerListener::OnItemStarted(CQbObject*) { }

void CRecordCheckerListener::OnItemProgress(CQbObject*, std::int32_t) { }

void CRecordCheckerListener::OnItemFinished(CQbObject* item, const CCheckResult& result)
{
    finishedChecks.emplace_back(item, result);
}

void CRecordCheckerListener::OnRunEnded(const CQbObjectVector&, BOOL)
{
    runEnd = GetRunClock();
}

int CCheckStatistics::CountUpdatedItems() const
{
    return static_cast<int>(GetUpdatedItems().size());
}

CQbObjectVector CCheckStatistics::GetUpdatedItems() const
{
    CQbObjectVector updated;
    for (const CFinishedCheck& check : finishedChecks) {
        // Null nodes are skipped; only state 1 counts, read now rather than when the check
        // finished.
        if (check.first && check.first->GetState() == 1)
            updated.push_back(check.first);
    }
    return updated;
}
