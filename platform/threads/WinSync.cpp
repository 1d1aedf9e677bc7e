/*
 * Implements handles, events, mutexes, sleeps and waits with one process-wide std::mutex
 * (SyncMutex) and one condition variable per thread. Objects live in a table keyed by tagged
 * integers, and every call looks its handle up under that lock. A wait puts the thread's record on
 * each object's waiter list and sleeps on the thread's own condition variable. SetEvent,
 * ReleaseMutex and a thread's end wake the waiters of the changed object, and each woken waiter
 * retries its whole wait. Mutex ownership is kept both in the object and in the owner's record, so
 * an ending thread can abandon what it holds.
 */
#include "platform/threads/WinSync.h"

#include "platform/errors/WinError.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/threads/SyncCore.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace quibel_platform {

namespace {

// Kernel handles carry a tag in their high bits so that a global memory or
// module handle passed by mistake is not found here.
constexpr std::uintptr_t kHandleTag = std::uintptr_t(0x4B) << 40;

// Maps handle values to objects. next only increases, so a closed handle's value is not handed out
// again.
struct HandleTable
{
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t next = 1;
};

// Never destroyed: threads may still wait while the process exits.
HandleTable& Handles()
{
    static HandleTable* table = new HandleTable;
    return *table;
}

// Releases the abandoned mutexes of a thread that was not started by the
// platform when that thread ends.
struct ContextHolder
{
    std::shared_ptr<ThreadContext> context;
    ~ContextHolder()
    {
        if (context) {
            std::lock_guard<std::mutex> lock(SyncMutex());
            ReleaseOwnedMutexes(*context);
        }
    }
};

// Its destructor runs at thread exit. For a thread the platform started, ThreadMain has already
// released and cleared the list, so this second pass finds nothing.
thread_local ContextHolder t_context;

DWORD CurrentLinuxThreadId()
{
    // gettid is called once per thread; later calls return the cached value.
    thread_local DWORD id = static_cast<DWORD>(gettid());
    return id;
}

// An auto-reset event is consumed by the first waiter whose Acquire runs. Other woken waiters then
// find it unsignalled and sleep again.
struct EventObject : KernelObject
{
    bool manualReset = false;
    bool signaled = false;

    bool IsSignaledFor(const ThreadContext&) const override { return signaled; }
    bool Acquire(ThreadContext&) override
    {
        if (!manualReset)
            signaled = false;
        return false;
    }
};

// A null or empty name means an unnamed object.
bool IsNamed(LPCSTR name)
{
    return name && *name;
}

// The dynamic cast makes a handle of another kind, such as a thread handle given to SetEvent, look
// like an unknown handle.
template <class T> std::shared_ptr<T> Lookup(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Takes what the wait asks for when it can be had now.
bool TrySatisfy(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll,
    ThreadContext& self, DWORD* result)
{
    // Every object is checked before any is acquired, so a wait for all takes nothing unless it
    // can take everything. Example: with three handles and an abandoned mutex at index 2, the
    // result is WAIT_ABANDONED_0 + 2.
    if (waitAll) {
        for (const auto& object : objects) {
            if (!object->IsSignaledFor(self))
                return false;
        }
        DWORD abandonedIndex = 0;
        bool abandoned = false;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->Acquire(self) && !abandoned) {
                abandoned = true;
                abandonedIndex = static_cast<DWORD>(i);
            }
        }
        *result = abandoned ? WAIT_ABANDONED_0 + abandonedIndex : WAIT_OBJECT_0;
        return true;
    }
    // A wait for any takes only the first signalled object in array order. If objects 0 and 1 are
    // both signalled, only 0 is acquired.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignaledFor(self)) {
            bool abandoned = objects[i]->Acquire(self);
            *result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

} // namespace

std::mutex& SyncMutex()
{
    // Allocated and never freed, like the handle table, so that a thread locking during process
    // exit still finds a live mutex.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<ThreadContext> CurrentThreadContext()
{
    if (!t_context.context) {
        auto context = std::make_shared<ThreadContext>();
        context->threadId = CurrentLinuxThreadId();
        t_context.context = std::move(context);
    }
    return t_context.context;
}

void InstallThreadContext(std::shared_ptr<ThreadContext> context)
{
    // The starting thread created this record, but only the new thread can read its own id, so the
    // id is filled in here.
    context->threadId = CurrentLinuxThreadId();
    t_context.context = std::move(context);
}

void ReleaseOwnedMutexes(ThreadContext& context)
{
    for (const auto& object : context.ownedMutexes) {
        // Only MutexObject::Acquire adds to ownedMutexes, so each entry is a MutexObject.
        auto* mutex = static_cast<MutexObject*>(object.get());
        mutex->owner = nullptr;
        mutex->recursion = 0;
        // The recursion count is dropped whatever its value, and the flag makes the next Acquire
        // report WAIT_ABANDONED.
        mutex->abandoned = true;
        mutex->OnUnowned();
        WakeWaiters(*mutex);
    }
    context.ownedMutexes.clear();
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& table = Handles();
    // The low two bits are always zero. The first handle is kHandleTag | 4, the second kHandleTag
    // | 8.
    std::uintptr_t value = kHandleTag | (table.next++ << 2);
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    HandleTable& table = Handles();
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

void WakeWaiters(KernelObject& object)
{
    // Changes no state. Each woken thread rechecks its own wait under the lock.
    for (ThreadContext* waiter : object.waiters)
        waiter->wake.notify_all();
}

DWORD WaitLocked(std::unique_lock<std::mutex>& lock,
    const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds)
{
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    // The deadline is fixed once, so a wake that does not satisfy the wait does not extend the
    // time-out. It is ignored for INFINITE.
    const auto deadline = SyncClock::now() + std::chrono::milliseconds(milliseconds);
    bool registered = false;
    DWORD result = WAIT_FAILED;
    for (;;) {
        // The order matters here. An object that can be had now is taken even by a terminated
        // thread or with a zero time-out; only then do termination and time-out fail the wait.
        if (TrySatisfy(objects, waitAll, *self, &result))
            break;
        if (self->terminated) {
            SetLastError(ERROR_OPERATION_ABORTED);
            result = WAIT_FAILED;
            break;
        }
        if (milliseconds == 0 || (milliseconds != INFINITE && SyncClock::now() >= deadline)) {
            result = WAIT_TIMEOUT;
            break;
        }
        // Registration happens under the lock, which is held until wait releases it. A SetEvent
        // between the check and the sleep therefore cannot be missed.
        if (!registered) {
            for (const auto& object : objects)
                object->waiters.push_back(self.get());
            registered = true;
        }
        if (milliseconds == INFINITE)
            self->wake.wait(lock);
        else
            self->wake.wait_until(lock, deadline);
    }
    // A handle given twice to a wait for any was registered twice. It is also removed twice, once
    // per entry in objects.
    if (registered) {
        for (const auto& object : objects) {
            auto& list = object->waiters;
            auto it = std::find(list.begin(), list.end(), self.get());
            if (it != list.end())
                list.erase(it);
        }
    }
    return result;
}

} // namespace quibel_platform

using namespace quibel_platform;

DWORD GetCurrentThreadId()
{
    return CurrentLinuxThreadId();
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

void Sleep(DWORD milliseconds)
{
    // Zero only yields the processor and never takes the lock.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    std::unique_lock<std::mutex> lock(SyncMutex());
    if (milliseconds == INFINITE) {
        // Only termination ends an infinite sleep; wakes for other reasons go back to sleep.
        self->wake.wait(lock, [&] { return self->terminated; });
        return;
    }
    const auto deadline = SyncClock::now() + std::chrono::milliseconds(milliseconds);
    self->wake.wait_until(lock, deadline, [&] { return self->terminated; });
}

HANDLE CreateEventA(LPVOID, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (IsNamed(name)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The event is built outside the lock; only the insertion into the table needs it.
    auto event = std::make_shared<EventObject>();
    event->manualReset = manualReset != FALSE;
    event->signaled = initialState != FALSE;
    std::lock_guard<std::mutex> lock(SyncMutex());
    return InsertHandle(std::move(event));
}

HANDLE CreateMutexA(LPVOID, BOOL initialOwner, LPCSTR name)
{
    if (IsNamed(name))
        return CreateNamedMutex(initialOwner, name);
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    auto mutex = std::make_shared<MutexObject>();
    std::lock_guard<std::mutex> lock(SyncMutex());
    // The calling thread becomes owner with recursion 1, and the mutex is recorded in the thread's
    // ownedMutexes.
    if (initialOwner)
        mutex->Acquire(*self);
    return InsertHandle(std::move(mutex));
}

BOOL SetEvent(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto event = Lookup<EventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->signaled = true;
    // A manual-reset event stays signalled and lets every waiter through; an auto-reset event lets
    // one through.
    WakeWaiters(*event);
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto event = Lookup<EventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // No wake is needed, since no wait is satisfied by an unsignalled event.
    event->signaled = false;
    return TRUE;
}

BOOL ReleaseMutex(HANDLE handle)
{
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto mutex = Lookup<MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (mutex->owner != self.get()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // A mutex taken twice by the same thread needs two releases. The first leaves the recursion at
    // 1; the second frees the mutex and wakes its waiters.
    if (--mutex->recursion == 0) {
        mutex->owner = nullptr;
        auto& owned = self->ownedMutexes;
        owned.erase(std::remove(owned.begin(), owned.end(), mutex), owned.end());
        mutex->OnUnowned();
        WakeWaiters(*mutex);
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        HandleTable& table = Handles();
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        table.objects.erase(it);
        // Runs under the lock; a suspended thread object uses it to cancel its thread.
        object->OnLastHandleClosed();
    }
    // The object itself may go here, outside the lock.
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // A single wait is a wait for any of one handle, so it succeeds with WAIT_OBJECT_0 or
    // WAIT_ABANDONED_0.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> lock(SyncMutex());
    std::vector<std::shared_ptr<KernelObject>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        // Lookup and wait happen under one lock hold, and objects keeps shared pointers. An object
        // whose handle is closed during the wait therefore stays alive until the wait returns.
        auto object = LookupHandle(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Taking the same object twice in a wait for all would acquire it twice, for example
        // resetting an auto-reset event it had just taken.
        if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    return WaitLocked(lock, objects, waitAll != FALSE, milliseconds);
}
