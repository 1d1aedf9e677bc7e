/*
 * Keeps two process-wide lists in function-local statics: registered run drivers and end
 * listeners. IsAnyRunActive asks every driver, and NotifyRunEnded tells the listeners only when
 * none is active; RemoveRunActivity calls it after unregistering. KeepUntilRunsEnd parks an object
 * in a self-deleting listener that releases it on that notice.
 */
#include "model/RunActivity.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Null and an item already listed are ignored, so registering twice leaves one entry.
template <typename T> void AddOnce(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

template <typename T> void RemoveAll(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

std::vector<CRunActivity*>& Runs()
{
    static std::vector<CRunActivity*> runs;
    return runs;
}

std::vector<CRunEndListener*>& EndListeners()
{
    static std::vector<CRunEndListener*> listeners;
    return listeners;
}

// Holds what a run may still read, and goes with it once the runs have ended.
class CRunEndKeeper : public CRunEndListener
{
public:
    explicit CRunEndKeeper(std::shared_ptr<void> kept)
        : m_kept(std::move(kept))
    {
        AddRunEndListener(this);
    }
    ~CRunEndKeeper() override { RemoveRunEndListener(this); }
    // Deleting runs the destructor, which unregisters this keeper and releases m_kept;
    // NotifyRunEnded walks a copy, so this is allowed mid-notice.
    void OnRunsEnded() override { delete this; }

private:
    std::shared_ptr<void> m_kept;
};

} // namespace

void AddRunActivity(CRunActivity* run)
{
    AddOnce(Runs(), run);
}

void RemoveRunActivity(CRunActivity* run)
{
    RemoveAll(Runs(), run);
    NotifyRunEnded();
}

bool IsAnyRunActive()
{
    const std::vector<CRunActivity*>& runs = Runs();
    return std::any_of(
        runs.begin(), runs.end(), [](const CRunActivity* run) { return run->IsRunActive(); });
}

void AddRunEndListener(CRunEndListener* listener)
{
    AddOnce(EndListeners(), listener);
}

void RemoveRunEndListener(CRunEndListener* listener)
{
    RemoveAll(EndListeners(), listener);
}

void NotifyRunEnded()
{
    if (IsAnyRunActive())
        return;
    // A listener may unregister itself while it is told.
    const std::vector<CRunEndListener*> listeners = EndListeners();
    for (CRunEndListener* listener : listeners) {
        const std::vector<CRunEndListener*>& current = EndListeners();
        // A listener unregistered by an earlier one in this pass is skipped rather than called.
        if (std::find(current.begin(), current.end(), listener) != current.end())
            listener->OnRunsEnded();
    }
}

void KeepUntilRunsEnd(std::shared_ptr<void> kept)
{
    // With kept null or no run active, no keeper is made and this call's reference is dropped on
    // return.
    if (kept && IsAnyRunActive())
        new CRunEndKeeper(std::move(kept));
}
