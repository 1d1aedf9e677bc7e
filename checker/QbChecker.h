// The driver of link-check runs; the main window keeps one.
#pragma once

#include "checker/Checker.h"
#include "model/QbObject.h"

class CQbChecker : public CChecker<CQbObject>
{
public:
    CQbChecker() = default;
    ~CQbChecker() override;

    // Each item is checked as the node it stands for (an alias as its
    // original) and once, in the order first met; an alias without original
    // has nothing to check. Two workers never check one node at the same
    // time, and the results reach the node that keeps them.
    BOOL Start(const CQbObjectVector& items, Worker* prototype, CCheckerConfig* config) override;

protected:
    // The user-interface thread edits nodes during a check (importance, the
    // property dialog, a label), which replaces their texts: a worker reads
    // a copy of the node of its own, outside every tree.
    std::unique_ptr<CQbObject> CopyForWorker(CQbObject& node) const override;
    // The address checked, the requests sent and the login given are what
    // the node holds now. Its title, place and other attributes may have
    // changed: renaming or moving an entry leaves its result good.
    bool IsCheckedAsItIs(const CQbObject& checked, const CQbObject& node) const override;
    // Says so in the log.
    void OnLeftUnchecked(CQbObject& node) override;
};
