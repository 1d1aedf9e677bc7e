/*
 * Exercises the thread wrapper's life cycle through a subclass whose Main runs a function it was
 * given and whose begin and end hooks count their calls. A thread is made by Create and run by
 * Start, or by CreateAndStart. It is ended by Stop, which waits up to m_stopTimeout for Main to
 * see IsRunning turn false, or by Terminate. The tests check the state each step leaves (kIdle,
 * kRunning or kStopRequested), along with IsAlive, the exit code and the hook counts. The last
 * test holds the inherited m_threadLock from another thread to show what Start does when it cannot
 * take it.
 */
#include "foundation/Thread.h"
#include "platform/threads/WinSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Runs the body function as Main and passes the object itself, so a body can poll IsRunning. The
// hook counters let tests see when OnThreadBegin and OnThreadEnd fire relative to Start and Wait.
class CTestThread : public CThread
{
public:
    explicit CTestThread(std::function<UINT(CTestThread&)> body)
        : m_body(std::move(body))
    {
    }
    // Every test ends its thread before the object goes.
    ~CTestThread() override = default;

    UINT Main() override { return m_body(*this); }
    void OnThreadBegin() override { ++begins; }
    void OnThreadEnd() override { ++ends; }

    // Queries whichever handle the object holds now, so after a second Create it reports the newer
    // thread.
    DWORD ExitCode()
    {
        DWORD code = 0;
        GetExitCodeThread(GetThreadHandle(), &code);
        return code;
    }

    using CThread::m_threadLock;
    // Written on the worker thread and read on the test thread, hence atomic.
    std::atomic<int> begins {0};
    std::atomic<int> ends {0};

private:
    std::function<UINT(CTestThread&)> m_body;
};

// A thread that works until it is asked to stop.
UINT Cooperative(CTestThread& thread)
{
    // IsRunning turns false once Stop asks the thread to end; the return value 4 lets tests tell
    // this body's exit code from others.
    while (thread.IsRunning())
        Sleep(1);
    return 4;
}

// Start is refused before Create and while already running; a created thread sits in kIdle and is
// not alive until Start.
TEST(ThreadTest, StartNeedsACreatedIdleThread)
{
    CTestThread thread(Cooperative);
    EXPECT_FALSE(thread.Start()) << "no Create";
    ASSERT_NE(thread.Create(), nullptr);
    EXPECT_EQ(thread.GetState(), CThread::kIdle);
    EXPECT_FALSE(thread.IsAlive()) << "created but not started";
    EXPECT_TRUE(thread.Start());
    EXPECT_EQ(thread.GetState(), CThread::kRunning);
    EXPECT_TRUE(thread.IsAlive());
    EXPECT_FALSE(thread.Start()) << "already running";
    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(thread.GetState(), CThread::kIdle);
    // Stop waited for Main to return, so the exit code is Cooperative's 4.
    EXPECT_EQ(thread.ExitCode(), 4u);
}

// Stop succeeds on an object with no thread and on one that was created but never started, leaving
// both in kIdle.
TEST(ThreadTest, StopOfAThreadNeverStartedOrAlreadyFinishedSucceeds)
{
    CTestThread fresh(Cooperative);
    EXPECT_TRUE(fresh.Stop());
    EXPECT_EQ(fresh.GetState(), CThread::kIdle);
    ASSERT_NE(fresh.Create(), nullptr);
    EXPECT_TRUE(fresh.Stop());
    EXPECT_EQ(fresh.GetState(), CThread::kIdle);

    CTestThread finishing([](CTestThread&) { return 3u; });
    ASSERT_TRUE(finishing.CreateAndStart());
    ASSERT_EQ(WaitForSingleObject(finishing.GetThreadHandle(), INFINITE), WAIT_OBJECT_0);
    // A Main that returns on its own leaves kStopRequested rather than kIdle; only the later Stop
    // brings the state back to kIdle.
    EXPECT_EQ(finishing.GetState(), CThread::kStopRequested);
    EXPECT_FALSE(finishing.IsRunning());
    EXPECT_TRUE(finishing.Stop());
    EXPECT_EQ(finishing.GetState(), CThread::kIdle);
    EXPECT_EQ(finishing.ExitCode(), 3u);
}

TEST(ThreadTest, StartReturnsAfterTheBeginHookAndTheEndHookFollowsMain)
{
    CEvent release(FALSE, TRUE);
    CTestThread thread([&](CTestThread&) {
        WaitForSingleObject(release, INFINITE);
        return 0u;
    });
    ASSERT_TRUE(thread.CreateAndStart());
    // Start has already run OnThreadBegin when it returns, while the body is still blocked on the
    // event, so begins is 1 and ends is 0.
    EXPECT_EQ(thread.begins, 1);
    EXPECT_EQ(thread.ends, 0);
    EXPECT_TRUE(thread.WaitStarted());
    release.SetEvent();
    EXPECT_TRUE(thread.Wait());
    // Wait returns only after OnThreadEnd has run, so ends is now 1.
    EXPECT_EQ(thread.ends, 1);
    EXPECT_EQ(thread.GetState(), CThread::kIdle);
}

TEST(ThreadTest, ThreadIsReusableAndKnowsItsId)
{
    std::atomic<DWORD> seen {0};
    CTestThread thread([&](CTestThread& self) {
        seen = GetCurrentThreadId();
        return Cooperative(self);
    });
    // Each CreateAndStart makes a new OS thread on the same object, and GetThreadId must match the
    // id the body saw in that run.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(thread.CreateAndStart()) << run;
        EXPECT_TRUE(thread.Stop()) << run;
        EXPECT_EQ(seen.load(), thread.GetThreadId()) << run;
    }
    EXPECT_EQ(thread.begins, 2);
}

TEST(ThreadTest, ThreadThatIgnoresItsStopIsTerminated)
{
    CEvent never(FALSE, TRUE);
    CTestThread thread([&](CTestThread&) {
        // Blocks without ever asking IsRunning.
        WaitForSingleObject(never, INFINITE);
        return 0u;
    });
    // A short stop timeout makes the expected Stop failure take 200 ms instead of the default
    // wait.
    thread.m_stopTimeout = 200;
    ASSERT_TRUE(thread.CreateAndStart());
    // The body never checks IsRunning, so Stop times out, returns false and puts the state back to
    // kRunning.
    EXPECT_FALSE(thread.Stop());
    EXPECT_EQ(thread.GetState(), CThread::kRunning) << "the state is back";
    EXPECT_TRUE(thread.IsAlive());
    EXPECT_TRUE(thread.Terminate());
    EXPECT_EQ(thread.GetState(), CThread::kIdle);
    EXPECT_FALSE(thread.IsAlive());
    // Terminate ends the thread with exit code 1.
    EXPECT_EQ(thread.ExitCode(), 1u);
}

TEST(ThreadTest, TerminateFailsForAThreadThatCannotBeStoppedAndLeavesTheState)
{
    std::atomic<bool> release {false};
    CTestThread thread([&](CTestThread&) {
        // The body spins without any blocking call; on such a thread Terminate is expected to fail
        // and leave both state and thread untouched.
        while (!release) { }
        return 0u;
    });
    ASSERT_TRUE(thread.CreateAndStart());
    EXPECT_FALSE(thread.Terminate());
    EXPECT_EQ(thread.GetState(), CThread::kRunning);
    EXPECT_TRUE(thread.IsAlive());
    // Ending the spin lets Main return, after which Wait succeeds and the state reaches kIdle.
    release = true;
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.GetState(), CThread::kIdle);
}

TEST(ThreadTest, CreateKeepsAnOldThreadThatDoesNotStop)
{
    CEvent release(FALSE, TRUE);
    CTestThread thread([&](CTestThread&) {
        WaitForSingleObject(release, INFINITE);
        return 0u;
    });
    thread.m_stopTimeout = 100;
    ASSERT_TRUE(thread.CreateAndStart());
    HANDLE old = thread.GetThreadHandle();
    // Create first stops the running thread. With 100 ms allowed and the body blocked, that stop
    // fails, so Create returns null and keeps the old handle.
    EXPECT_EQ(thread.Create(), nullptr);
    EXPECT_EQ(thread.GetThreadHandle(), old);
    EXPECT_FALSE(thread.CreateAndStart());
    release.SetEvent();
    EXPECT_TRUE(thread.Stop());
    HANDLE fresh = thread.Create();
    EXPECT_NE(fresh, nullptr);
    // Once the old thread has stopped, Create makes a new thread with a different handle.
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait());
}

// Start waits up to 5000 ms for m_threadLock, then starts anyway without it; the lock stays with
// the other thread, which alone can release it.
TEST(ThreadTest, StartWithoutItsLockLeavesTheLockWithItsOwner)
{
    CTestThread thread(Cooperative);
    ASSERT_NE(thread.Create(), nullptr);
    CEvent held(FALSE, TRUE);
    CEvent release(FALSE, TRUE);
    BOOL ownerUnlocked = FALSE;
    std::thread owner([&] {
        thread.m_threadLock.Lock();
        held.SetEvent();
        WaitForSingleObject(release, INFINITE);
        ownerUnlocked = thread.m_threadLock.Unlock();
    });
    WaitForSingleObject(held, INFINITE);
    auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread.Start()) << "goes on without the lock after 5000 ms";
    // Start must have waited about the full 5000 ms; 100 ms of slack allows for timer coarseness.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(4900));
    // Lock(0) tries without waiting; it fails because the owner still holds the lock, showing
    // Start neither took it nor broke it.
    EXPECT_FALSE(thread.m_threadLock.Lock(0)) << "still held by its owner";
    release.SetEvent();
    owner.join();
    EXPECT_TRUE(ownerUnlocked);
    EXPECT_TRUE(thread.Stop());
}

} // namespace
