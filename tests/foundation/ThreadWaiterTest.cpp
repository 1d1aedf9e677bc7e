/*
 * Tests waiter threads that block on the handles of other threads and post a message to a window
 * once those threads have ended. Workers starts gated threads and gathers their handles, which are
 * passed to a waiter along with a recording window and kFinished. PumpUntil runs the message loop
 * until the window has recorded the expected posts. The tests cover one and several handles, both
 * values of m_polling, failed waits, a Stop that times out, and a terminated waiter.
 */
#include "foundation/ThreadWaiter.h"
#include "platform/threads/WinSync.h"
#include "support/EventPump.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testenv::CRecordingWindow;
using testenv::PumpUntil;

namespace {

// Differs from the plain WM_APP that the last test posts as a marker, so the two counts stay
// apart.
constexpr UINT kFinished = WM_APP + 7;

// A worker that runs until its event is set.
class CGatedThread : public CThread
{
public:
    // Blocks until release is set, so each test chooses when the worker ends.
    UINT Main() override
    {
        WaitForSingleObject(release, INFINITE);
        return 0;
    }
    CEvent release {FALSE, TRUE};
};

// Starts count gated threads and keeps their handles in the same order. The destructor releases
// and stops each one, so no worker is left blocked when a test returns early.
struct Workers
{
    explicit Workers(int count)
    {
        for (int i = 0; i < count; ++i) {
            threads.push_back(std::make_unique<CGatedThread>());
            EXPECT_TRUE(threads.back()->CreateAndStart());
            handles.push_back(threads.back()->GetThreadHandle());
        }
    }
    ~Workers()
    {
        for (auto& thread : threads) {
            thread->release.SetEvent();
            // SetEvent comes first so Main can return and this Stop succeeds.
            thread->Stop();
        }
    }
    std::vector<std::unique_ptr<CGatedThread>> threads;
    std::vector<HANDLE> handles;
};

TEST(ThreadWaiterTest, MultiWaiterPostsOnceEveryThreadHasEnded)
{
    // Both wait modes must give the same result.
    for (BOOL polling : {FALSE, TRUE}) {
        CRecordingWindow receiver;
        Workers workers(2);
        CMultiThreadWaiter waiter(workers.handles, receiver.m_hWnd, kFinished);
        waiter.m_polling = polling;
        ASSERT_TRUE(waiter.CreateAndStart());
        workers.threads[0]->release.SetEvent();
        ASSERT_EQ(WaitForSingleObject(workers.handles[0], INFINITE), WAIT_OBJECT_0);
        // With only the first worker ended, the waiter must still be waiting.
        EXPECT_TRUE(waiter.IsAlive()) << "one thread still runs; polling " << polling;
        workers.threads[1]->release.SetEvent();
        ASSERT_TRUE(PumpUntil([&] { return receiver.Count(kFinished) == 1; })) << polling;
        auto message = receiver.Messages(kFinished)[0];
        // The waiter's post carries zero in both wParam and lParam.
        EXPECT_EQ(message.wParam, 0u);
        EXPECT_EQ(message.lParam, 0);
        EXPECT_TRUE(waiter.Wait());
        DWORD code = 99;
        GetExitCodeThread(waiter.GetThreadHandle(), &code);
        EXPECT_EQ(code, 0u);
    }
}

TEST(ThreadWaiterTest, SingleWaiterPostsWhenItsThreadEnds)
{
    CRecordingWindow receiver;
    Workers workers(1);
    CSingleThreadWaiter waiter(workers.handles[0], receiver.m_hWnd, kFinished);
    ASSERT_TRUE(waiter.CreateAndStart());
    workers.threads[0]->release.SetEvent();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Count(kFinished) == 1; }));
    EXPECT_TRUE(waiter.Wait());
}

// Neither waiter has a live handle: one has an empty list, the other a closed handle. A failed
// wait counts as the end, so each posts once and two messages arrive.
TEST(ThreadWaiterTest, FailedWaitCountsAsTheEnd)
{
    CRecordingWindow receiver;
    CMultiThreadWaiter empty({}, receiver.m_hWnd, kFinished);
    HANDLE closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(closed);
    CSingleThreadWaiter stale(closed, receiver.m_hWnd, kFinished);
    stale.m_polling = TRUE;
    ASSERT_TRUE(empty.CreateAndStart());
    ASSERT_TRUE(stale.CreateAndStart());
    ASSERT_TRUE(PumpUntil([&] { return receiver.Count(kFinished) == 2; }));
    EXPECT_TRUE(empty.Wait());
    EXPECT_TRUE(stale.Wait());
}

TEST(ThreadWaiterTest, WaiterStopTimesOutAndTheWaiterKeepsWaiting)
{
    CRecordingWindow receiver;
    Workers workers(1);
    CSingleThreadWaiter waiter(workers.handles[0], receiver.m_hWnd, kFinished);
    // The waiter's default stop timeout is 10000 ms; it is lowered so the expected failure comes
    // quickly.
    EXPECT_EQ(waiter.m_stopTimeout, 10000u);
    waiter.m_stopTimeout = 200;
    ASSERT_TRUE(waiter.CreateAndStart());
    // The waiter stays blocked on its worker rather than stopping on request, so Stop times out
    // and the state returns to kRunning.
    EXPECT_FALSE(waiter.Stop());
    EXPECT_TRUE(waiter.IsAlive());
    EXPECT_EQ(waiter.GetState(), CThread::kRunning);
    workers.threads[0]->release.SetEvent();
    ASSERT_TRUE(PumpUntil([&] { return receiver.Count(kFinished) == 1; }));
    // Restored so the final Stop, made after the waiter has posted, has ample time to succeed.
    waiter.m_stopTimeout = 10000;
    EXPECT_TRUE(waiter.Stop());
}

TEST(ThreadWaiterTest, TerminatedWaiterPostsNothing)
{
    CRecordingWindow receiver;
    Workers workers(1);
    CMultiThreadWaiter waiter(workers.handles, receiver.m_hWnd, kFinished);
    ASSERT_TRUE(waiter.CreateAndStart());
    EXPECT_TRUE(waiter.Terminate());
    workers.threads[0]->release.SetEvent();
    // The marker gives PumpUntil something to wait for, so the queue is pumped before the
    // kFinished count is checked.
    receiver.PostMessage(WM_APP);
    ASSERT_TRUE(PumpUntil([&] { return receiver.Count(WM_APP) == 1; }));
    EXPECT_EQ(receiver.Count(kFinished), 0u);
}

} // namespace
