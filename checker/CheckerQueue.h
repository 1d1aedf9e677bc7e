// The work of one check run, shared by the run driver and its workers: the
// run's items (not owned), the index of the next item to hand out and the
// number of workers inside their item loop, all under one lock.
//
// Handing out an item only advances the index, so the item list always holds
// every item of the run; page-save workers append linked pages under the
// lock while the run goes on.
//
// A thread marked terminated fails its waits at once and may then go on
// without the lock: the worker operations report that and touch nothing.
#pragma once

#include "platform/AfxSync.h"

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T> class CCheckerQueue
{
public:
    CCheckerQueue() = default;
    CCheckerQueue(const CCheckerQueue&) = delete;
    CCheckerQueue& operator=(const CCheckerQueue&) = delete;
    ~CCheckerQueue()
    {
        CSingleLock guard(&lock);
        if (guard.Lock())
            items.clear();
    }

    // The items of a new run; both counters start at 0.
    void SetItems(const std::vector<T*>& runItems)
    {
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return;
        items = runItems;
        next = 0;
        active = 0;
    }

    // A copy of every item of the run.
    std::vector<T*> GetItems()
    {
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return {};
        return items;
    }

    std::int32_t GetItemCount()
    {
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return 0;
        return static_cast<std::int32_t>(items.size());
    }

    // The next item, or null when every item was handed out.
    BOOL TakeNext(T*& item)
    {
        item = nullptr;
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return FALSE;
        if (next >= 0 && static_cast<std::size_t>(next) < items.size())
            item = items[static_cast<std::size_t>(next++)];
        return TRUE;
    }

    BOOL AddActive(std::int32_t delta)
    {
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return FALSE;
        active += delta;
        return TRUE;
    }

    BOOL GetActive(std::int32_t& count)
    {
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return FALSE;
        count = active;
        return TRUE;
    }

    // Whether an item is waiting to be handed out.
    BOOL HasWaitingItems()
    {
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return FALSE;
        return next >= 0 && static_cast<std::size_t>(next) < items.size();
    }

    // Set when a worker that waits for items (page saving appends them while
    // the run goes on) has something to look at: waiting items, or no worker
    // left that could add one. A worker resets it before it looks at the
    // queue, so a signal given after that look is never lost.
    CEvent workChanged {FALSE, TRUE};

    // Read and written only under the lock.
    std::vector<T*> items;
    CMutex lock;
    std::int32_t next = 0;
    std::int32_t active = 0;
};
