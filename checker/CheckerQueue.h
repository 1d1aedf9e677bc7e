// The work of one check run, shared by the run driver and its workers: the
// run's items (not owned), the index of the next item to hand out and the
// number of workers inside their item loop, all under one lock.
//
// Handing out an item only advances the index, so the item list always holds
// every item of the run; page-save workers append linked pages under the
// lock while the run goes on.
//
// The user-interface thread may change an item while a worker checks it (a
// bookmark edited during a link check). Such an item is queued with a copy
// of what its worker reads, taken on that thread when the run starts and
// taken again there when the item's check starts, so that an edit made
// meanwhile is checked; the worker reads only the copy, and the run's
// listeners get the item itself. An item changed during its own check is
// handed out once more with a fresh copy (CheckAgain).
//
// A thread marked terminated fails its waits at once and may then go on
// without the lock: the worker operations report that and touch nothing.
#pragma once

#include "platform/threads/AfxSync.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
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

    // The items of a new run; both counters start at 0. `copies[i]`, where
    // there is one, is what a worker checks in place of `runItems[i]`. The
    // previous run's copies go, so no worker of it may still run.
    void SetItems(const std::vector<T*>& runItems, std::vector<std::unique_ptr<T>> copies = {})
    {
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return;
        items = runItems;
        workCopies = std::move(copies);
        again.clear();
        checksAgain.clear();
        next = 0;
        active = 0;
    }

    // The run's workers have ended: nothing reads the copies any more.
    void ReleaseWorkCopies()
    {
        CSingleLock guard(&lock);
        if (guard.Lock())
            workCopies.clear();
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

    // The next item and its place in the run, or a null item when every
    // item was handed out. An item to be checked again comes first.
    BOOL TakeNext(T*& item, std::size_t& slot)
    {
        item = nullptr;
        slot = 0;
        CSingleLock guard(&lock);
        if (!guard.Lock())
            return FALSE;
        if (!again.empty()) {
            slot = again.front();
            again.erase(again.begin());
            item = items[slot];
            return TRUE;
        }
        if (next < 0 || static_cast<std::size_t>(next) >= items.size())
            return TRUE;
        slot = static_cast<std::size_t>(next++);
        item = items[slot];
        return TRUE;
    }

    // What the worker given the slot read for its check, when the slot holds
    // this item and a copy: null otherwise or when the lock was refused.
    // Only the user-interface thread, which renews copies, may keep it.
    const T* GetWorkCopy(std::size_t slot, const T* item)
    {
        CSingleLock guard(&lock);
        if (!guard.Lock() || slot >= workCopies.size() || items[slot] != item)
            return nullptr;
        return workCopies[slot].get();
    }

    // Hands the slot's item out once more, with a fresh copy, unless it was
    // handed out again `mostAgain` times already; FALSE then, or when the
    // slot does not hold the item. Its worker waits for the report of the
    // check just done, so it reads no copy while this one is replaced.
    BOOL CheckAgain(std::size_t slot, const T* item, std::unique_ptr<T> copy, int mostAgain)
    {
        CSingleLock guard(&lock);
        if (!copy || !guard.Lock() || slot >= workCopies.size() || !workCopies[slot]
            || items[slot] != item)
            return FALSE;
        if (checksAgain.size() < workCopies.size())
            checksAgain.resize(workCopies.size(), 0);
        if (checksAgain[slot] >= mostAgain)
            return FALSE;
        ++checksAgain[slot];
        workCopies[slot] = std::move(copy);
        again.push_back(slot);
        return TRUE;
    }

    // What the worker given the slot checks: its copy, or the item itself
    // when it has none; null when the lock was refused.
    T* GetChecked(std::size_t slot)
    {
        CSingleLock guard(&lock);
        if (!guard.Lock() || slot >= items.size())
            return nullptr;
        if (slot < workCopies.size() && workCopies[slot])
            return workCopies[slot].get();
        return items[slot];
    }

    // TRUE when the slot holds this item and a copy for its worker.
    BOOL HasWorkCopy(std::size_t slot, const T* item)
    {
        CSingleLock guard(&lock);
        return guard.Lock() && slot < workCopies.size() && workCopies[slot] && items[slot] == item;
    }

    // A fresher copy for the slot, taken while its worker waits for the
    // start of its check to be told and so reads none.
    void RenewWorkCopy(std::size_t slot, const T* item, std::unique_ptr<T> copy)
    {
        CSingleLock guard(&lock);
        if (copy && guard.Lock() && slot < workCopies.size() && workCopies[slot]
            && items[slot] == item)
            workCopies[slot] = std::move(copy);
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
        return !again.empty() || (next >= 0 && static_cast<std::size_t>(next) < items.size());
    }

    // Set when a worker that waits for items (page saving appends them while
    // the run goes on) has something to look at: waiting items, or no worker
    // left that could add one. A worker resets it before it looks at the
    // queue, so a signal given after that look is never lost.
    CEvent workChanged {FALSE, TRUE};

    // Read and written only under the lock.
    std::vector<T*> items;
    // Owned, until the run's workers have ended; as many as the run started
    // with at most: the items appended during the run belong to its workers
    // and have none.
    std::vector<std::unique_ptr<T>> workCopies;
    // The places of items to be handed out again, in the order they came,
    // and how often each place was.
    std::vector<std::size_t> again;
    std::vector<int> checksAgain;
    CMutex lock;
    std::int32_t next = 0;
    std::int32_t active = 0;
};
