/*
 * Tests the platform thread layer: starting threads through AfxBeginThread, suspend counts, thread
 * ids, automatic deletion of the thread object, and TerminateThread. Begin always starts a thread
 * suspended and turns automatic deletion off before any resume, so the unique_ptr owns the object
 * and its handle stays valid after the thread ends. The termination tests show that it ends
 * blocking waits, sleeps and sends at once, fails with ERROR_TIMEOUT while the thread keeps
 * computing, runs the registered abort handlers, and cannot target the calling thread.
 */
#include "platform/threads/WinThread.h"
#include "platform/errors/WinError.h"
#include "platform/threads/AfxSync.h"
#include "platform/threads/WinSync.h"
#include "platform/window/Wnd.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Runs a function on a platform thread; the function's result is the exit
// code.
struct Job
{
    std::function<UINT()> body;
};

// Thread entry point: param must be a Job that outlives the thread, and its body's result becomes
// the exit code.
UINT RunJob(LPVOID param)
{
    return static_cast<Job*>(param)->body();
}

// A thread object that keeps its handle, as the worker base does: made
// suspended so that automatic deletion is off before the thread can end.
std::unique_ptr<CWinThread> Begin(Job* job, DWORD flags = CREATE_SUSPENDED)
{
    // Always created suspended whatever the flags say, so m_bAutoDelete is cleared before the
    // thread can run and end; flags only decide whether to resume it here.
    std::unique_ptr<CWinThread> thread(
        AfxBeginThread(RunJob, job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (thread) {
        thread->m_bAutoDelete = FALSE;
        if (!(flags & CREATE_SUSPENDED))
            thread->ResumeThread();
    }
    return thread;
}

DWORD ExitCode(HANDLE thread)
{
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    return code;
}

TEST(WinThreadTest, SuspendedThreadRunsOnlyAfterResume)
{
    std::atomic<bool> ran {false};
    Job job {[&] {
        ran = true;
        return 7u;
    }};
    auto thread = Begin(&job);
    ASSERT_TRUE(thread);
    EXPECT_NE(thread->m_nThreadID, 0u);
    // A 50 ms wait times out because the suspended thread has not started.
    EXPECT_EQ(WaitForSingleObject(*thread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ExitCode(*thread), STILL_ACTIVE);
    // ResumeThread returns the previous suspend count: 1 the first time, then 0 once the thread
    // has run.
    EXPECT_EQ(thread->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(*thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ExitCode(*thread), 7u);
    EXPECT_EQ(thread->ResumeThread(), 0u);
}

TEST(WinThreadTest, ThreadIdIsTheOneTheThreadSees)
{
    DWORD seen = 0;
    Job job {[&] {
        seen = GetCurrentThreadId();
        return 0u;
    }};
    auto thread = Begin(&job, 0);
    ASSERT_EQ(WaitForSingleObject(*thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen, thread->m_nThreadID);
    EXPECT_NE(seen, GetCurrentThreadId());
}

TEST(WinThreadTest, AutoDeletedThreadObjectGoesWithItsThread)
{
    CEvent done(FALSE, TRUE);
    Job job {[&] {
        done.SetEvent();
        return 0u;
    }};
    // Default arguments leave automatic deletion on, so the test must not touch thread once the
    // job can end.
    CWinThread* thread = AfxBeginThread(RunJob, &job);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    // The thread deletes its object; the sanitizers report a leak or a double
    // delete if it does not, or does it twice.
}

// Each blocking call of a terminated thread returns at once with failure.
TEST(WinThreadTest, TerminateThreadEndsBlockingCallsAtOnce)
{
    testenv::CRecordingWindow unpumped; // its owner never runs the loop here
    HWND window = unpumped.m_hWnd;
    struct Case
    {
        const char* name;
        std::function<bool()> call; // true when the call failed as it should
    };
    // A manual-reset event that is never set, so a wait on it blocks until the thread is
    // terminated.
    CEvent never(FALSE, TRUE);
    const Case cases[] = {
        {"wait", [&] { return WaitForSingleObject(never, INFINITE) == WAIT_FAILED; }},
        {"sleep",
            [&] {
                Sleep(INFINITE);
                return true;
            }},
        {"send", [&] { return SendMessage(window, WM_APP, 0, 0) == 0; }},
    };
    for (const Case& test : cases) {
        CEvent blocked(FALSE, TRUE);
        std::atomic<bool> failed {false};
        std::atomic<bool> postFailed {false};
        Job job {[&] {
            blocked.SetEvent();
            failed = test.call();
            // Posting also fails after termination, so no message reaches the window, as the final
            // count checks.
            postFailed = !PostMessage(window, WM_APP, 0, 0);
            return 0u;
        }};
        auto thread = Begin(&job, 0);
        ASSERT_EQ(WaitForSingleObject(blocked, INFINITE), WAIT_OBJECT_0) << test.name;
        // blocked is set just before the call, so termination may land before or during it; either
        // way the call must fail at once.
        EXPECT_TRUE(TerminateThread(*thread, 1)) << test.name;
        // The exit code is already 1 when TerminateThread returns, so the thread has ended by
        // then.
        EXPECT_EQ(ExitCode(*thread), 1u) << test.name;
        EXPECT_TRUE(failed) << test.name;
        EXPECT_TRUE(postFailed) << test.name;
    }
    EXPECT_EQ(unpumped.Messages().size(), 0u);
}

TEST(WinThreadTest, TerminateThreadFailsWhileTheThreadKeepsRunning)
{
    std::atomic<bool> release {false};
    std::atomic<bool> sawTerminated {false};
    CEvent running(FALSE, TRUE);
    Job job {[&] {
        running.SetEvent();
        // The loop makes no blocking call, so termination cannot cut it short;
        // IsCurrentThreadTerminated is how the thread learns of the request.
        while (!release)
            sawTerminated = IsCurrentThreadTerminated() != FALSE;
        return 5u;
    }};
    auto thread = Begin(&job, 0);
    ASSERT_EQ(WaitForSingleObject(running, INFINITE), WAIT_OBJECT_0);
    SetLastError(0);
    // The request times out and the thread is still active, yet it stays marked as terminated:
    // after release the exit code is 1, not 5.
    EXPECT_FALSE(TerminateThread(*thread, 1));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(ExitCode(*thread), STILL_ACTIVE);
    release = true;
    ASSERT_EQ(WaitForSingleObject(*thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(sawTerminated);
    EXPECT_EQ(ExitCode(*thread), 1u) << "the terminated thread keeps the code it was given";
    EXPECT_TRUE(TerminateThread(*thread, 3)) << "an ended thread counts as terminated";
    EXPECT_EQ(ExitCode(*thread), 1u);
}

TEST(WinThreadTest, TerminatedSuspendedThreadNeverRuns)
{
    std::atomic<bool> ran {false};
    Job job {[&] {
        ran = true;
        return 0u;
    }};
    auto thread = Begin(&job);
    EXPECT_TRUE(TerminateThread(*thread, 9));
    EXPECT_FALSE(ran);
    EXPECT_EQ(ExitCode(*thread), 9u);
}

TEST(WinThreadTest, TerminateRunsTheAbortHandlersOfTheBlockedCall)
{
    CEvent registered(FALSE, TRUE);
    CEvent aborted(FALSE, TRUE);
    std::atomic<int> staleRuns {0};
    Job job {[&] {
        // A handler removed by its id before termination must never run, which staleRuns confirms.
        int stale = AddThreadAbortHandler([&] { ++staleRuns; });
        RemoveThreadAbortHandler(stale);
        int id = AddThreadAbortHandler([&] { aborted.SetEvent(); });
        registered.SetEvent();
        // A call blocked outside the platform's waits, ended by its handler.
        while (WaitForSingleObject(aborted, 0) != WAIT_OBJECT_0) { }
        RemoveThreadAbortHandler(id);
        return 0u;
    }};
    auto thread = Begin(&job, 0);
    ASSERT_EQ(WaitForSingleObject(registered, INFINITE), WAIT_OBJECT_0);
    // Termination runs the remaining handler, which sets aborted and lets the busy loop finish.
    EXPECT_TRUE(TerminateThread(*thread, 1));
    EXPECT_EQ(staleRuns, 0);
}

TEST(WinThreadTest, ThreadCannotTerminateItselfAndStaleHandlesFail)
{
    BOOL result = TRUE;
    HANDLE self = nullptr;
    Job job {[&] {
        // self is set after creation but before the resume, so the thread passes its own handle.
        result = TerminateThread(self, 1);
        return 0u;
    }};
    auto thread = Begin(&job);
    self = thread->m_hThread;
    thread->ResumeThread();
    WaitForSingleObject(*thread, INFINITE);
    EXPECT_FALSE(result);
    EXPECT_EQ(ExitCode(*thread), 0u);
    HANDLE stale = thread->m_hThread;
    // Resetting deletes the thread object, after which every use of its old handle fails.
    thread.reset();
    EXPECT_FALSE(TerminateThread(stale, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ResumeThread(stale), static_cast<DWORD>(-1));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(stale, &code));
}

} // namespace
