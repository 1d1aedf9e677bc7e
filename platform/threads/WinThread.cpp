/*
 * Runs AfxBeginThread's procedures on detached std::threads, each represented by a ThreadObject
 * that becomes signalled when its procedure has returned. The creator inserts the handle, starts
 * the thread and waits until the thread records its id. Only then does the creator mark the object
 * ready. The new thread waits at a gate until it is ready and not suspended, or has been cancelled
 * or terminated. TerminateThread does not stop the thread outright: it marks the context
 * terminated so the thread's blocking platform calls fail, runs its abort handlers, and waits a
 * bounded time for the procedure to return.
 */
#include "platform/threads/WinThread.h"

#include "platform/errors/WinError.h"
#include "platform/threads/SyncCore.h"
#include "platform/threads/WinSync.h"

#include <atomic>
#include <system_error>
#include <thread>

using namespace quibel_platform;

namespace {

struct ThreadObject : KernelObject
{
    std::shared_ptr<ThreadContext> context;
    // Signalled when the thread has recorded its identifier.
    std::condition_variable registered;
    DWORD threadId = 0;
    // The creator has filled in the CWinThread; until then the gate stays
    // closed whatever the suspend count says.
    bool ready = false;
    DWORD suspendCount = 0;
    // Every handle is closed before the thread was ever resumed: nobody can
    // start it any more, so it ends without running.
    bool cancelled = false;
    bool finished = false;
    // Reported by GetExitCodeThread until finished is set.
    DWORD exitCode = STILL_ACTIVE;
    bool terminateRequested = false;
    DWORD terminateCode = 0;
    // Cleared by the CWinThread destructor or when taken for auto-delete, so ThreadMain never
    // deletes an object that is already gone.
    CWinThread* object = nullptr;

    bool IsSignaledFor(const ThreadContext&) const override { return finished; }
    void OnLastHandleClosed() override
    {
        // Only a thread still held at its gate by a suspend count is cancelled. A running thread
        // goes on after its handle is closed.
        if (!finished && suspendCount > 0) {
            cancelled = true;
            context->wake.notify_all();
        }
    }
    bool GateOpen() const
    {
        return cancelled || context->terminated || (ready && suspendCount == 0);
    }
};

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle)
{
    return std::dynamic_pointer_cast<ThreadObject>(LookupHandle(handle));
}

void ThreadMain(std::shared_ptr<ThreadObject> thread, AFX_THREADPROC proc, LPVOID param)
{
    InstallThreadContext(thread->context);
    bool run;
    {
        std::unique_lock<std::mutex> lock(SyncMutex());
        thread->threadId = thread->context->threadId;
        thread->registered.notify_all();
        thread->context->wake.wait(lock, [&] { return thread->GateOpen(); });
        // A thread cancelled or terminated before it passes the gate skips the procedure, and its
        // result is 0 unless a terminate code was given.
        run = !thread->cancelled && !thread->context->terminated;
    }
    UINT result = run ? proc(param) : 0;
    CWinThread* autoDelete = nullptr;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // Mutexes are abandoned before finished is set, so a thread woken by this thread's end
        // already sees them free.
        ReleaseOwnedMutexes(*thread->context);
        thread->finished = true;
        // Example: TerminateThread(h, 5) while the procedure runs and then returns 0 gives exit
        // code 5.
        thread->exitCode = thread->terminateRequested ? thread->terminateCode : result;
        if (thread->object && thread->object->m_bAutoDelete) {
            autoDelete = thread->object;
            thread->object = nullptr;
        }
        WakeWaiters(*thread);
    }
    // Deleted outside the lock because the CWinThread destructor itself takes SyncMutex and closes
    // the handle.
    delete autoDelete;
}

} // namespace

CWinThread::~CWinThread()
{
    if (!m_hThread)
        return;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        // The link is cleared only if it still points at this object.
        if (auto thread = LookupThread(m_hThread); thread && thread->object == this)
            thread->object = nullptr;
    }
    CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD createFlags, LPVOID)
{
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    thread->context = std::make_shared<ThreadContext>();
    // CREATE_SUSPENDED holds the thread at its gate until ResumeThread brings the count to 0.
    thread->suspendCount = (createFlags & CREATE_SUSPENDED) ? 1 : 0;
    auto* object = new CWinThread;
    thread->object = object;
    HANDLE handle;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        handle = InsertHandle(thread);
    }
    object->m_hThread = handle;
    try {
        // The new thread holds its own shared pointer to the ThreadObject, so detaching keeps the
        // object alive.
        std::thread(ThreadMain, thread, proc, param).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> lock(SyncMutex());
            thread->object = nullptr;
            thread->finished = true;
        }
        // The object's destructor closes the handle inserted above.
        delete object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(SyncMutex());
    thread->registered.wait(lock, [&] { return thread->threadId != 0; });
    object->m_nThreadID = thread->threadId;
    // Set only after m_nThreadID is filled in, so the procedure never runs before the CWinThread
    // is complete.
    thread->ready = true;
    thread->context->wake.notify_all();
    return object;
}

DWORD ResumeThread(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto thread = LookupThread(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    // Returns the count before the call. A count of 1 returns 1, drops to 0 and opens the gate; a
    // count of 0 returns 0 and changes nothing.
    DWORD previous = thread->suspendCount;
    if (previous > 0 && --thread->suspendCount == 0)
        thread->context->wake.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode)
{
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto thread = LookupThread(handle);
    if (!thread || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = thread->finished ? thread->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateThread(HANDLE handle, DWORD exitCode)
{
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    std::shared_ptr<ThreadObject> thread;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        thread = LookupThread(handle);
        if (!thread) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // A thread that has already finished keeps its exit code.
        if (thread->finished)
            return TRUE;
        // A thread cannot end itself this way, since waiting for its own end could never succeed.
        if (thread->context == self) {
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
        // The code of the first request is kept; later calls do not replace it.
        if (!thread->terminateRequested) {
            thread->terminateRequested = true;
            thread->terminateCode = exitCode;
        }
        thread->context->terminated = true;
        thread->context->wake.notify_all();
    }
    {
        // Handlers run without SyncMutex held, so a handler may call platform functions that take
        // it.
        std::lock_guard<std::mutex> lock(thread->context->abortMutex);
        for (const auto& entry : thread->context->abortHandlers)
            entry.second();
    }
    std::unique_lock<std::mutex> lock(SyncMutex());
    std::vector<std::shared_ptr<KernelObject>> objects {thread};
    // If the thread does not finish in time, it stays marked terminated and the call fails with
    // ERROR_TIMEOUT.
    if (WaitLocked(lock, objects, false, kTerminateThreadWaitMilliseconds) == WAIT_OBJECT_0)
        return TRUE;
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
}

BOOL IsCurrentThreadTerminated()
{
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    std::lock_guard<std::mutex> lock(SyncMutex());
    return self->terminated ? TRUE : FALSE;
}

int AddThreadAbortHandler(std::function<void()> handler)
{
    // Ids are counted across all threads and start at 1.
    static std::atomic<int> nextId {0};
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    std::lock_guard<std::mutex> lock(self->abortMutex);
    int id = ++nextId;
    self->abortHandlers.emplace_back(id, std::move(handler));
    return id;
}

void RemoveThreadAbortHandler(int id)
{
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    // Only the calling thread's list is searched, so a handler must be removed on the thread that
    // added it; an unknown id does nothing.
    std::lock_guard<std::mutex> lock(self->abortMutex);
    auto& handlers = self->abortHandlers;
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (it->first == id) {
            handlers.erase(it);
            return;
        }
    }
}
