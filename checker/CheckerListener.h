// What a run of link checks or page saves tells its observers, on the
// user-interface thread, in the order the observers were added.
#pragma once

#include "model/CheckResult.h"
#include "model/QbObject.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

template <typename Item> class CCheckerListener
{
public:
    virtual ~CCheckerListener() = default;
    // `items` is the run's whole item list.
    virtual void OnRunStarted(const std::vector<Item*>& items) = 0;
    virtual void OnItemStarted(Item* item) = 0;
    virtual void OnItemProgress(Item* item, std::int32_t bytesRead) = 0;
    // The result lives for the call only.
    virtual void OnItemFinished(Item* item, const CCheckResult& result) = 0;
    // Not sent when the run was stopped by force.
    virtual void OnRunEnded(const std::vector<Item*>& items, BOOL aborted) = 0;
};

// The kinds of link-check run: what a finished item means to its listeners.
constexpr std::int32_t RUN_CHECK = 0;
constexpr std::int32_t RUN_FETCH_COMMENT = 1;
constexpr std::int32_t RUN_FETCH_TITLE = 2;
constexpr std::int32_t RUN_WIZARD_TEST = 3;
constexpr std::int32_t RUN_VIEW_HEADERS = 4;
constexpr std::int32_t RUN_VIEW_BODY = 5;

// An observer of link-check runs; whoever starts a run sets the run's kind
// on every such observer first.
class CQbCheckerListener : public CCheckerListener<CQbObject>
{
public:
    void SetRunType(std::int32_t type) { runKind = type; }

    std::int32_t runKind = RUN_CHECK;
};
