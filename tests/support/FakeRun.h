// A check or save run as the tests drive it: registered while it lives,
// active or not as the test sets it.
#pragma once

#include "model/RunActivity.h"

class CFakeRun : public CRunActivity
{
public:
    explicit CFakeRun(bool isActive = true)
        : active(isActive)
    {
        AddRunActivity(this);
    }
    ~CFakeRun() override { RemoveRunActivity(this); }
    CFakeRun(const CFakeRun&) = delete;
    CFakeRun& operator=(const CFakeRun&) = delete;

    bool IsRunActive() const override { return active; }

    bool active;
};
