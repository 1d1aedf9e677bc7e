// Internal to the platform library: the one lock and the per-thread records
// behind every kernel object, wait, thread and cross-thread message. Keeping a
// single lock makes waits on several objects and the termination of a waiting
// thread simple to get right; the objects are few and the lock is held only
// for bookkeeping, never while user code runs.
#pragma once

#include "platform/WinTypes.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quibel_platform {

using SyncClock = std::chrono::steady_clock;

struct KernelObject;

// One per thread that ever waits, sleeps or sends. Fields are guarded by
// SyncMutex() unless they say otherwise.
struct ThreadContext
{
    DWORD threadId = 0;
    // Waits, sleeps and sends of this thread sleep on it; whoever changes
    // what the thread waits for wakes it.
    std::condition_variable wake;
    // Set by TerminateThread: blocking calls of the thread fail at once.
    bool terminated = false;
    // Mutexes this thread owns; released as abandoned when it ends.
    std::vector<std::shared_ptr<KernelObject>> ownedMutexes;
    // Run by TerminateThread so that calls blocked outside the platform's
    // waits (network transfers) return too. Guarded by abortMutex, which
    // TerminateThread holds while the handlers run, so a handler is never
    // removed (and its state freed) while it runs.
    std::mutex abortMutex;
    std::vector<std::pair<int, std::function<void()>>> abortHandlers;
};

std::mutex& SyncMutex();

// The calling thread's record, created on first use.
std::shared_ptr<ThreadContext> CurrentThreadContext();
// Makes `context` the record of the calling thread (a thread started by the
// platform, whose record exists before the thread runs).
void InstallThreadContext(std::shared_ptr<ThreadContext> context);
// The thread of `context` ends: the mutexes it still owns become abandoned.
// SyncMutex() held.
void ReleaseOwnedMutexes(ThreadContext& context);

// A waitable object. Every member is used with SyncMutex() held.
struct KernelObject : std::enable_shared_from_this<KernelObject>
{
    virtual ~KernelObject() = default;
    virtual bool IsSignaledFor(const ThreadContext& thread) const = 0;
    // Takes a signalled object for `thread` (resets an auto-reset event, owns
    // a mutex); true when the object was an abandoned mutex.
    virtual bool Acquire(ThreadContext& /*thread*/) { return false; }
    virtual void OnLastHandleClosed() { }

    std::vector<ThreadContext*> waiters;
};

// A mutex: owned by one thread at a time, recursively.
struct MutexObject : KernelObject
{
    ThreadContext* owner = nullptr;
    int recursion = 0;
    bool abandoned = false;

    bool IsSignaledFor(const ThreadContext& thread) const override
    {
        return owner == nullptr || owner == &thread;
    }
    bool Acquire(ThreadContext& thread) override
    {
        if (owner == &thread) {
            ++recursion;
            return false;
        }
        owner = &thread;
        recursion = 1;
        thread.ownedMutexes.push_back(shared_from_this());
        bool wasAbandoned = abandoned;
        abandoned = false;
        return wasAbandoned;
    }
    // No thread owns the mutex any more (released or abandoned).
    virtual void OnUnowned() { }
};

// SyncMutex() held for all three.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
void WakeWaiters(KernelObject& object);

// Waits for the objects as WaitForMultipleObjects does; `lock` holds
// SyncMutex() on entry and on return.
DWORD WaitLocked(std::unique_lock<std::mutex>& lock,
    const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds);

} // namespace quibel_platform
