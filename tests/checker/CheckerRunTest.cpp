// The run driver with workers whose checks do what each item asks: finish at
// once, block until aborted, ignore every stop, and so on.
#include "checker/Checker.h"

#include "platform/threads/WinThread.h"
#include "support/EventPump.h"
#include "support/FakeCheckWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CTestItem
{
    enum class Action
    {
        // A result at once.
        Finish,
        // Tells the protocol listeners of 123 bytes, then finishes.
        Progress,
        // Blocks until the worker's protocol is aborted (at most 60 s).
        WaitForAbort,
        // Sleeps 60 s whatever happens; a terminated thread's sleep ends at
        // once.
        IgnoreStop,
        // Spins outside every platform call until the test releases it:
        // termination cannot end it.
        Spin,
        Throw,
        // Queues `appended` and waits until another worker has checked it.
        AppendAndWait,
        // Waits until another worker has ended.
        WaitForOtherWorkerEnd,
    };

    explicit CTestItem(int id, Action action = Action::Finish)
        : id(id)
        , action(action)
    {
    }

    ~CTestItem()
    {
        if (liveCopies)
            --*liveCopies;
    }

    int id;
    Action action;
    CTestItem* appended = nullptr;
    // Set on a driver's copy for the workers: the number of such copies
    // still alive.
    std::atomic<int>* liveCopies = nullptr;
};

using CItems = std::vector<CTestItem*>;

// Waits without running the event loop; false when the deadline passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What the workers of one test share.
struct CWorkerRecord
{
    std::atomic<int> threadsRun {0};
    std::atomic<int> threadsEnded {0};
    std::atomic<int> checksBegun {0};
    std::atomic<int> checksAborted {0};
    std::atomic<int> checksTimedOut {0};
    std::atomic<bool> releaseSpin {false};
    std::atomic<bool> sawOtherWorkerEnd {false};
    // The copies of items that a driver made for the workers, still alive.
    std::atomic<int> liveCopies {0};

    std::mutex mutex;
    // (item id, index of the worker that checked it), in check order.
    std::vector<std::pair<int, int>> checked;

    int CheckedBy(int id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : checked) {
            if (entry.first == id)
                return entry.second;
        }
        return -1;
    }
};

class CFakeWorker : public CFakeCheckWorker<CTestItem>
{
public:
    explicit CFakeWorker(CWorkerRecord& record)
        : m_record(record)
    {
    }

    UINT Main() override
    {
        ++m_record.threadsRun;
        const UINT result = CCheckerThread<CTestItem>::Main();
        ++m_record.threadsEnded;
        return result;
    }

    CCheckerThread* Clone() override
    {
        auto* clone = new CFakeWorker(m_record);
        ShareRunWith(*clone);
        return clone;
    }

    using CCheckerThread<CTestItem>::Check;
    CCheckResult Check(CTestItem* item) override
    {
        CCheckResult result;
        result.resultCode = RESULT_OK;
        result.size = item->id;
        switch (item->action) {
        case CTestItem::Action::Finish:
            break;
        case CTestItem::Action::Progress:
            NotifyProgress(CCheckRequest("http://example.com/"), 123);
            break;
        case CTestItem::Action::WaitForAbort:
            m_checking = true;
            ++m_record.checksBegun;
            if (WaitForSingleObject(m_abort, 60000) == WAIT_OBJECT_0)
                ++m_record.checksAborted;
            else
                ++m_record.checksTimedOut;
            break;
        case CTestItem::Action::IgnoreStop:
            ++m_record.checksBegun;
            Sleep(60000);
            break;
        case CTestItem::Action::Spin:
            ++m_record.checksBegun;
            while (!m_record.releaseSpin)
                std::this_thread::yield();
            break;
        case CTestItem::Action::Throw:
            throw std::runtime_error("broken check");
        case CTestItem::Action::AppendAndWait: {
            {
                CSingleLock lock(&m_queue->lock, TRUE);
                m_queue->items.push_back(item->appended);
            }
            const int appended = item->appended->id;
            WaitUntil([&] { return m_record.CheckedBy(appended) >= 0; });
            break;
        }
        case CTestItem::Action::WaitForOtherWorkerEnd:
            m_record.sawOtherWorkerEnd = WaitUntil([&] { return m_record.threadsEnded > 0; });
            break;
        }
        std::lock_guard<std::mutex> lock(m_record.mutex);
        m_record.checked.emplace_back(item->id, m_index);
        return result;
    }

    BOOL IsActive() override { return TRUE; }
    // Like a network protocol, only a request in progress is aborted.
    void Abort() override
    {
        if (m_checking)
            m_abort.SetEvent();
    }

private:
    CWorkerRecord& m_record;
    std::atomic<bool> m_checking {false};
    CEvent m_abort {FALSE, TRUE};
};

// Records what it is told as text; one log may be shared by several.
class CRecordingListener : public CCheckerListener<CTestItem>
{
public:
    explicit CRecordingListener(std::vector<std::string>* log = nullptr, std::string name = "")
        : m_log(log ? log : &events)
        , m_prefix(name.empty() ? "" : name + " ")
    {
    }

    void OnRunStarted(const CItems& items) override
    {
        Add("run-started " + std::to_string(items.size()));
        if (onRunStarted)
            onRunStarted();
    }
    void OnItemStarted(CTestItem* item) override { Add("started " + std::to_string(item->id)); }
    void OnItemProgress(CTestItem* item, std::int32_t bytesRead) override
    {
        Add("progress " + std::to_string(item->id) + " " + std::to_string(bytesRead));
    }
    void OnItemFinished(CTestItem* item, const CCheckResult& result) override
    {
        Add("finished " + std::to_string(item->id) + " code " + std::to_string(result.resultCode)
            + " count " + std::to_string(result.itemCount));
    }
    void OnRunEnded(const CItems& items, BOOL aborted) override
    {
        Add(std::string(aborted ? "run-aborted " : "run-ended ") + std::to_string(items.size()));
        ended = true;
        if (onRunEnded)
            onRunEnded();
    }

    bool Saw(const std::string& event) const
    {
        return std::find(m_log->begin(), m_log->end(), m_prefix + event) != m_log->end();
    }

    std::vector<std::string> events;
    bool ended = false;
    std::function<void()> onRunStarted;
    std::function<void()> onRunEnded;

private:
    void Add(const std::string& event) { m_log->push_back(m_prefix + event); }

    std::vector<std::string>* m_log;
    std::string m_prefix;
};

class CRunEndRecorder : public CRunEndListener
{
public:
    CRunEndRecorder() { AddRunEndListener(this); }
    ~CRunEndRecorder() override { RemoveRunEndListener(this); }
    void OnRunsEnded() override { ++count; }
    int count = 0;
};

class CheckerRunTest : public ::testing::Test
{
protected:
    // Starts a run of the items for the listener; the returned settings stay
    // the driver's.
    CCheckerConfig* StartRun(const CItems& items, int threads, BOOL keepAlive = FALSE,
        CRecordingListener* listener = nullptr, UINT messageTimeout = 1000)
    {
        auto* config = new CCheckerConfig;
        config->threadCount = threads;
        config->SetKeepAlive(keepAlive);
        config->pause = 0;
        config->stopTimeout = 5000;
        config->messageTimeout = messageTimeout;
        m_driver->RemoveAllListeners();
        m_driver->AddListener(listener ? listener : &m_listener);
        m_prototype = new CFakeWorker(m_record);
        EXPECT_TRUE(m_driver->Start(items, m_prototype, config));
        return config;
    }

    bool PumpUntilEnded(CRecordingListener& listener)
    {
        return testenv::PumpUntil([&] { return listener.ended; });
    }

    CItems Items(std::vector<CTestItem>& storage)
    {
        CItems items;
        for (CTestItem& item : storage)
            items.push_back(&item);
        return items;
    }

    CWorkerRecord m_record;
    CRecordingListener m_listener;
    // The first worker of the last run StartRun started.
    CFakeWorker* m_prototype = nullptr;
    std::unique_ptr<CChecker<CTestItem>> m_driver = std::make_unique<CChecker<CTestItem>>();
};

TEST_F(CheckerRunTest, WorkerCountFollowsTheItemsUnlessKeptAlive)
{
    struct Case
    {
        int items;
        int threads;
        BOOL keepAlive;
        int workers;
    };
    const Case cases[] = {
        {2, 5, FALSE, 2},
        {0, 5, FALSE, 1},
        {7, 3, FALSE, 3},
        {1, 3, TRUE, 3},
        {2, 0, FALSE, 1},
        // The run's waiter can wait for at most 64 threads.
        {1, 80, TRUE, 64},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.items) + " items, " + std::to_string(test.threads)
            + " threads, keep-alive " + std::to_string(test.keepAlive));
        std::vector<CTestItem> storage;
        for (int i = 0; i < test.items; ++i)
            storage.emplace_back(i);
        CWorkerRecord record;
        CRecordingListener listener;
        auto* config = new CCheckerConfig;
        config->threadCount = test.threads;
        config->SetKeepAlive(test.keepAlive);
        m_driver->AddListener(&listener);
        ASSERT_TRUE(m_driver->Start(Items(storage), new CFakeWorker(record), config));
        ASSERT_TRUE(PumpUntilEnded(listener));
        EXPECT_EQ(record.threadsRun, test.workers);
        // Even a run without items is reported as started and ended.
        EXPECT_EQ(listener.events.front(), "run-started " + std::to_string(test.items));
        EXPECT_EQ(listener.events.back(), "run-ended " + std::to_string(test.items));
        EXPECT_EQ(record.checked.size(), static_cast<std::size_t>(test.items));
    }
}

TEST_F(CheckerRunTest, EveryItemIsReportedBetweenTheRunsStartAndEnd)
{
    std::vector<CTestItem> storage {CTestItem(1), CTestItem(2, CTestItem::Action::Progress),
        CTestItem(3), CTestItem(4, CTestItem::Action::Throw)};
    StartRun(Items(storage), 2);
    ASSERT_TRUE(PumpUntilEnded(m_listener));

    const std::vector<std::string>& events = m_listener.events;
    EXPECT_EQ(events.front(), "run-started 4");
    EXPECT_EQ(events.back(), "run-ended 4");
    auto position = [&](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    // A check that throws still gives a result: an error.
    for (const char* finished : {"finished 1 code 0 count 4", "finished 2 code 0 count 4",
             "finished 3 code 0 count 4", "finished 4 code 1 count 4"}) {
        EXPECT_EQ(std::count(events.begin(), events.end(), finished), 1) << finished;
    }
    for (int id = 1; id <= 4; ++id) {
        const std::string started = "started " + std::to_string(id);
        EXPECT_EQ(std::count(events.begin(), events.end(), started), 1) << started;
        EXPECT_LT(position(started),
            position(
                "finished " + std::to_string(id) + " code " + (id == 4 ? "1" : "0") + " count 4"));
    }
    EXPECT_LT(position("started 2"), position("progress 2 123"));
    EXPECT_LT(position("progress 2 123"), position("finished 2 code 0 count 4"));

    // The run is over: nothing of it remains.
    EXPECT_TRUE(m_driver->GetListeners().empty());
    EXPECT_FALSE(m_driver->IsRunning());
    EXPECT_FALSE(IsAnyRunActive());
}

TEST_F(CheckerRunTest, ResultsCountTheItemsQueuedWhenTheyArrive)
{
    CTestItem appended(2);
    std::vector<CTestItem> storage {CTestItem(1, CTestItem::Action::AppendAndWait)};
    storage[0].appended = &appended;
    StartRun(Items(storage), 2, TRUE);
    ASSERT_TRUE(PumpUntilEnded(m_listener));
    EXPECT_TRUE(m_listener.Saw("finished 2 code 0 count 2"));
    EXPECT_TRUE(m_listener.Saw("finished 1 code 0 count 2"));
    EXPECT_EQ(m_listener.events.back(), "run-ended 2");
}

TEST_F(CheckerRunTest, AnIdleWorkerEndsAtOnceUnlessKeptAlive)
{
    // Without keep-alive the worker that finds the queue empty ends while the
    // other still checks.
    std::vector<CTestItem> plain {
        CTestItem(1, CTestItem::Action::WaitForOtherWorkerEnd), CTestItem(2)};
    StartRun(Items(plain), 2);
    ASSERT_TRUE(PumpUntilEnded(m_listener));
    EXPECT_TRUE(m_record.sawOtherWorkerEnd);

    // With keep-alive it waits, and takes what the busy worker queues.
    CWorkerRecord record;
    CRecordingListener listener;
    CTestItem appended(4);
    std::vector<CTestItem> growing {CTestItem(3, CTestItem::Action::AppendAndWait)};
    growing[0].appended = &appended;
    auto* config = new CCheckerConfig;
    config->threadCount = 2;
    config->SetKeepAlive(TRUE);
    m_driver->AddListener(&listener);
    ASSERT_TRUE(m_driver->Start(Items(growing), new CFakeWorker(record), config));
    ASSERT_TRUE(PumpUntilEnded(listener));
    ASSERT_GE(record.CheckedBy(4), 0);
    EXPECT_NE(record.CheckedBy(4), record.CheckedBy(3));
}

TEST_F(CheckerRunTest, AMessageNotTakenInTimeIsNeverDeliveredLater)
{
    std::vector<CTestItem> storage {CTestItem(1), CTestItem(2)};
    StartRun(Items(storage), 1, FALSE, nullptr, 50);
    // The user-interface thread is busy until the worker has given up every
    // message and ended.
    ASSERT_TRUE(WaitUntil([&] { return m_record.threadsEnded == 1; }));
    ASSERT_EQ(m_record.checked.size(), 2u);
    ASSERT_TRUE(PumpUntilEnded(m_listener));
    EXPECT_EQ(m_listener.events, (std::vector<std::string> {"run-started 2", "run-ended 2"}));
}

TEST_F(CheckerRunTest, StopEndsWorkersBlockedInTheirProtocolAtOnce)
{
    CRunEndRecorder runEnds;
    std::vector<CTestItem> storage;
    for (int i = 0; i < 5; ++i)
        storage.emplace_back(i, CTestItem::Action::WaitForAbort);
    CCheckerConfig* config = StartRun(Items(storage), 5);
    // Each worker must end within a second of being asked.
    config->stopTimeout = 1000;
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 5; }));

    EXPECT_TRUE(m_driver->Stop(FALSE, FALSE));
    EXPECT_EQ(m_record.checksAborted, 5);
    EXPECT_EQ(m_record.checksTimedOut, 0);
    EXPECT_EQ(m_record.threadsEnded, 5);
    // The results in hand are dropped; the run ends normally.
    EXPECT_EQ(std::count_if(m_listener.events.begin(), m_listener.events.end(),
                  [](const std::string& event) { return event.rfind("finished", 0) == 0; }),
        0);
    EXPECT_EQ(m_listener.events.back(), "run-ended 5");
    EXPECT_TRUE(m_driver->GetListeners().empty());
    EXPECT_FALSE(IsAnyRunActive());
    EXPECT_EQ(runEnds.count, 1);
}

TEST_F(CheckerRunTest, AWorkerThatWillNotStopLeavesTheRunInPlaceUntilTerminated)
{
    CRunEndRecorder runEnds;
    std::vector<CTestItem> storage {
        CTestItem(1, CTestItem::Action::IgnoreStop), CTestItem(2, CTestItem::Action::IgnoreStop)};
    CCheckerConfig* config = StartRun(Items(storage), 2);
    config->stopTimeout = 200;
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 2; }));

    EXPECT_FALSE(m_driver->Stop(FALSE, FALSE));
    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_TRUE(IsAnyRunActive());
    EXPECT_EQ(config->messageTimeout, 1000u);
    EXPECT_EQ(m_driver->GetListeners().size(), 1u);
    EXPECT_FALSE(m_listener.ended);
    EXPECT_EQ(runEnds.count, 0);

    EXPECT_TRUE(m_driver->Stop(FALSE, TRUE));
    EXPECT_EQ(m_record.threadsEnded, 2);
    EXPECT_FALSE(m_driver->IsRunning());
    EXPECT_FALSE(IsAnyRunActive());
    EXPECT_EQ(runEnds.count, 1);
    // A terminated run tells its listeners nothing and leaves them registered.
    EXPECT_FALSE(m_listener.ended);
    EXPECT_EQ(m_driver->GetListeners().size(), 1u);

    // The program goes on.
    CRecordingListener next;
    std::vector<CTestItem> more {CTestItem(3)};
    StartRun(Items(more), 1, FALSE, &next);
    ASSERT_TRUE(PumpUntilEnded(next));
    EXPECT_TRUE(next.Saw("finished 3 code 0 count 1"));
    EXPECT_FALSE(m_listener.ended);
}

TEST_F(CheckerRunTest, AWorkerThatCannotBeTerminatedIsKeptUntilItEnds)
{
    std::vector<CTestItem> storage {CTestItem(1, CTestItem::Action::Spin)};
    CCheckerConfig* config = StartRun(Items(storage), 1);
    config->stopTimeout = 100;
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 1; }));

    EXPECT_FALSE(m_driver->Stop(FALSE, TRUE));
    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_EQ(m_record.threadsEnded, 0);

    // Once it ends by itself the run ends as usual.
    m_record.releaseSpin = true;
    ASSERT_TRUE(PumpUntilEnded(m_listener));
    EXPECT_EQ(m_listener.events.back(), "run-ended 1");
    EXPECT_FALSE(m_driver->IsRunning());
}

TEST_F(CheckerRunTest, AWorkerGoingOnAfterTerminationLeavesTheQueueAlone)
{
    std::vector<CTestItem> storage {CTestItem(1, CTestItem::Action::Spin)};
    StartRun(Items(storage), 1)->stopTimeout = 100;
    CFakeWorker* worker = m_prototype;
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 1; }));
    ASSERT_FALSE(m_driver->Stop(FALSE, TRUE));

    // The marked thread cannot have the queue's lock while this thread holds
    // it, and must then leave its count alone.
    CCheckerQueue<CTestItem>& queue = *worker->m_queue;
    {
        CSingleLock lock(&queue.lock, TRUE);
        m_record.releaseSpin = true;
        ASSERT_TRUE(WaitUntil([&] { return m_record.threadsEnded == 1; }));
        EXPECT_EQ(queue.active, 1);
    }
    ASSERT_TRUE(PumpUntilEnded(m_listener));
    EXPECT_EQ(m_listener.events.back(), "run-ended 1");
}

TEST_F(CheckerRunTest, DestroyingTheDriverDuringARunReportsItAborted)
{
    std::vector<CTestItem> storage {CTestItem(1, CTestItem::Action::WaitForAbort),
        CTestItem(2, CTestItem::Action::WaitForAbort)};
    StartRun(Items(storage), 2);
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 2; }));
    m_driver.reset();
    EXPECT_EQ(m_listener.events.back(), "run-aborted 2");
    EXPECT_EQ(m_record.threadsEnded, 2);
    EXPECT_FALSE(IsAnyRunActive());
}

TEST_F(CheckerRunTest, DestroyingTheDriverKeepsAWorkerThatCannotBeEnded)
{
    std::vector<CTestItem> storage {CTestItem(1, CTestItem::Action::Spin)};
    StartRun(Items(storage), 1)->stopTimeout = 100;
    CFakeWorker* worker = m_prototype;
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 1; }));
    HANDLE thread = worker->GetThreadHandle();

    m_driver.reset();
    EXPECT_FALSE(m_listener.ended);
    EXPECT_FALSE(IsAnyRunActive());

    // The worker goes on over the run it was given, which was kept for it.
    m_record.releaseSpin = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(m_record.threadsEnded, 1);
    testenv::PumpFor(20);
    EXPECT_FALSE(m_listener.ended);
}

TEST_F(CheckerRunTest, ListenersAreToldInOrderAndOneDestroyedMeanwhileIsSkipped)
{
    std::vector<std::string> log;
    CRecordingListener first(&log, "A");
    auto second = std::make_unique<CRecordingListener>(&log, "B");
    auto third = std::make_unique<CRecordingListener>(&log, "C");
    first.onRunStarted = [&] { second.reset(); };
    first.onRunEnded = [&] { third.reset(); };
    std::vector<CTestItem> storage {CTestItem(1)};
    auto* config = new CCheckerConfig;
    config->threadCount = 1;
    m_driver->AddListener(&first);
    m_driver->AddListener(second.get());
    m_driver->AddListener(third.get());
    ASSERT_TRUE(m_driver->Start(Items(storage), new CFakeWorker(m_record), config));
    EXPECT_EQ(m_driver->GetListeners(),
        (std::vector<CCheckerListener<CTestItem>*> {&first, third.get()}));
    ASSERT_TRUE(PumpUntilEnded(first));

    EXPECT_EQ(log,
        (std::vector<std::string> {"A run-started 1", "C run-started 1", "A started 1",
            "C started 1", "A finished 1 code 0 count 1", "C finished 1 code 0 count 1",
            "A run-ended 1"}));
    EXPECT_TRUE(m_driver->GetListeners().empty());
}

TEST_F(CheckerRunTest, ARunStartedWhenTheLastOneEndsKeepsItsListeners)
{
    CRecordingListener next;
    std::vector<CTestItem> first {CTestItem(1)};
    std::vector<CTestItem> second {CTestItem(2), CTestItem(3)};
    m_listener.onRunEnded = [&] {
        auto* config = new CCheckerConfig;
        config->threadCount = 1;
        m_driver->RemoveAllListeners();
        m_driver->AddListener(&next);
        EXPECT_TRUE(m_driver->Start(Items(second), new CFakeWorker(m_record), config));
    };
    StartRun(Items(first), 1);
    ASSERT_TRUE(PumpUntilEnded(m_listener));

    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_EQ(m_driver->GetListeners(), (std::vector<CCheckerListener<CTestItem>*> {&next}));
    ASSERT_TRUE(PumpUntilEnded(next));
    EXPECT_EQ(next.events.front(), "run-started 2");
    EXPECT_TRUE(next.Saw("finished 3 code 0 count 2"));
    EXPECT_EQ(next.events.back(), "run-ended 2");
    EXPECT_EQ(m_listener.events.back(), "run-ended 1");
}

TEST_F(CheckerRunTest, TheRunStaysActiveUntilItsEndHasBeenTold)
{
    CRunEndRecorder runEnds;
    std::vector<bool> activeWhileTold;
    m_listener.onRunEnded = [&] { activeWhileTold.push_back(IsAnyRunActive()); };
    std::vector<CTestItem> storage {CTestItem(1)};
    StartRun(Items(storage), 1, FALSE, nullptr, 0);

    // The worker has ended but its end message waits for this thread.
    ASSERT_TRUE(WaitUntil([&] { return m_record.threadsEnded == 1; }));
    EXPECT_TRUE(m_driver->IsRunning());
    EXPECT_TRUE(IsAnyRunActive());
    EXPECT_EQ(runEnds.count, 0);

    ASSERT_TRUE(PumpUntilEnded(m_listener));
    EXPECT_EQ(activeWhileTold, std::vector<bool> {true});
    EXPECT_FALSE(IsAnyRunActive());
    EXPECT_EQ(runEnds.count, 1);
}

TEST_F(CheckerRunTest, AListenerLeavesTheListWhenItIsDestroyed)
{
    auto listener = std::make_unique<CRecordingListener>();
    m_driver->AddListener(listener.get());
    m_driver->AddListener(listener.get());
    EXPECT_EQ(m_driver->GetListeners().size(), 1u);
    listener.reset();
    EXPECT_TRUE(m_driver->GetListeners().empty());

    // And a listener outliving its driver is not touched by it.
    CRecordingListener survivor;
    m_driver->AddListener(&survivor);
    m_driver.reset();
}

// A driver whose workers check copies of the items, taken when the run
// starts, with ids 100 above the items'.
class CCopyingDriver : public CChecker<CTestItem>
{
public:
    // Counts the copies alive; it outlives the driver.
    explicit CCopyingDriver(std::atomic<int>& liveCopies)
        : m_liveCopies(liveCopies)
    {
    }

protected:
    std::unique_ptr<CTestItem> CopyForWorker(CTestItem& item) const override
    {
        auto copy = std::make_unique<CTestItem>(item);
        copy->id = item.id + 100;
        copy->liveCopies = &m_liveCopies;
        ++m_liveCopies;
        return copy;
    }

private:
    std::atomic<int>& m_liveCopies;
};

TEST_F(CheckerRunTest, WorkersCheckTheDriversCopiesWhichGoWhenTheRunEnds)
{
    std::atomic<int>& liveCopies = m_record.liveCopies;
    m_driver = std::make_unique<CCopyingDriver>(liveCopies);
    std::vector<CTestItem> storage {CTestItem(1), CTestItem(2)};
    int copiesWhenTold = -1;
    m_listener.onRunEnded = [&] { copiesWhenTold = liveCopies; };
    StartRun(Items(storage), 2);
    EXPECT_EQ(liveCopies, 2);
    ASSERT_TRUE(PumpUntilEnded(m_listener));
    // The workers read the copies; the listeners hear of the items.
    EXPECT_GE(m_record.CheckedBy(101), 0);
    EXPECT_GE(m_record.CheckedBy(102), 0);
    EXPECT_EQ(m_record.CheckedBy(1), -1);
    EXPECT_TRUE(m_listener.Saw("finished 1 code 0 count 2"));
    EXPECT_TRUE(m_listener.Saw("finished 2 code 0 count 2"));
    // The copies are not kept for the next run: a check of a large tree
    // would hold a second tree's texts meanwhile.
    EXPECT_EQ(copiesWhenTold, 0);

    // Nor when the run is ended by force.
    std::vector<CTestItem> stubborn {CTestItem(3, CTestItem::Action::IgnoreStop)};
    StartRun(Items(stubborn), 1)->stopTimeout = 100;
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 1; }));
    EXPECT_EQ(liveCopies, 1);
    ASSERT_TRUE(m_driver->Stop(FALSE, TRUE));
    EXPECT_EQ(liveCopies, 0);

    // A worker that cannot be ended keeps its copy, even past the driver:
    // it reads the copy once it goes on.
    std::vector<CTestItem> spinning {CTestItem(4, CTestItem::Action::Spin)};
    StartRun(Items(spinning), 1)->stopTimeout = 100;
    CFakeWorker* worker = m_prototype;
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_record.checksBegun == 2; }));
    HANDLE thread = worker->GetThreadHandle();
    m_driver.reset();
    EXPECT_EQ(liveCopies, 1);
    m_record.releaseSpin = true;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_GE(m_record.CheckedBy(104), 0);
    EXPECT_EQ(liveCopies, 1);
}

} // namespace
