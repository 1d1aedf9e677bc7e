// The record of a link-check run (its start and end and every finished check
// with its result) and the summary of a finished run that the check result
// dialog shows.
#pragma once

#include "checker/CheckerListener.h"
#include "model/CheckResult.h"
#include "model/QbObject.h"

#include <cstdint>
#include <utility>
#include <vector>

using CFinishedCheck = std::pair<CQbObject*, CCheckResult>;
using CFinishedChecks = std::vector<CFinishedCheck>;

// Records one run at a time: a new run start empties the record.
class CRecordCheckerListener : public CQbCheckerListener
{
public:
    void OnRunStarted(const CQbObjectVector& items) override;
    void OnItemStarted(CQbObject* item) override;
    void OnItemProgress(CQbObject* item, std::int32_t bytesRead) override;
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override;
    void OnRunEnded(const CQbObjectVector& items, BOOL aborted) override;

    // Seconds since 1970; 0 before the first run.
    std::int32_t runStart = 0;
    std::int32_t runEnd = 0;
    // In the order the results came; the nodes are not owned.
    CFinishedChecks finishedChecks;
};

// The current time as the run records keep it.
std::int32_t GetRunClock();

struct CCheckStatistics
{
    // The entries whose finished check left them in state 1 (更新) now.
    int CountUpdatedItems() const;
    // Their nodes, in the order of the finished checks.
    CQbObjectVector GetUpdatedItems() const;

    // The run's items in queue order; not owned.
    CQbObjectVector targets;
    CFinishedChecks finishedChecks;
    std::int32_t start = 0;
    std::int32_t end = 0;
};
