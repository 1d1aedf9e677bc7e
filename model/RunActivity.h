// Link-check and page-save runs hand node pointers to worker threads, so no
// node may be freed while a run that could still use it is active. A run
// driver registers for as long as it exists and says when a run has ended;
// code that would free nodes on its own initiative (the deletion of nodes
// that no undo history needs any more) asks whether a run is active and, if
// so, waits for the end. Used on the user-interface thread only.
#pragma once

#include <memory>

class CRunActivity
{
public:
    virtual ~CRunActivity() = default;
    // True from the start of a run until its workers have ended.
    virtual bool IsRunActive() const = 0;
};

// A driver registers before its first run and unregisters when it goes away;
// registering twice has no further effect.
void AddRunActivity(CRunActivity* run);
void RemoveRunActivity(CRunActivity* run);
// True while a registered driver's run is active.
bool IsAnyRunActive();

// What waits for the end of the runs.
class CRunEndListener
{
public:
    virtual ~CRunEndListener() = default;
    // Called once no registered run is active any more.
    virtual void OnRunsEnded() = 0;
};

void AddRunEndListener(CRunEndListener* listener);
void RemoveRunEndListener(CRunEndListener* listener);

// A driver calls this once its run has ended and its workers are gone (also
// after a forced stop). When no other run is active, the listeners are told.
// Unregistering a driver tells them in the same way.
void NotifyRunEnded();

// Keeps `kept` until no registered run is active, then drops it; drops it at
// once when none is. For what a run's workers were handed and their owner
// no longer needs.
void KeepUntilRunsEnd(std::shared_ptr<void> kept);
