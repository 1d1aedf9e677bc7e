// The run driver: a check run hands a list of items (bookmark nodes for link
// checks, page jobs for page saving) to a small pool of worker threads and
// reports every step to the run's listeners on the user-interface thread.
// The workers reach that thread only through the run's hidden receiver
// window; a waiter thread posts the end of the run to the same window.
//
// Every operation runs on the user-interface thread. A listener may start a
// new run from the notification that the previous one ended: the ended run's
// listener list is taken out before the listeners are told, so the new run
// keeps the listeners registered for it.
//
// No worker is ever deleted while its thread runs: a worker that neither
// stops nor can be terminated leaves the run in place (Stop fails), and when
// the driver itself goes away such a run is kept, never freed.
#pragma once

#include "checker/CheckerConfig.h"
#include "checker/CheckerListener.h"
#include "checker/CheckerMessageReceiver.h"
#include "checker/CheckerQueue.h"
#include "checker/CheckerThread.h"
#include "foundation/ThreadWaiter.h"
#include "model/RunActivity.h"
#include "platform/threads/AfxSync.h"
#include "platform/threads/WinSync.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Keeps the parts of a run whose threads could not be ended for as long as
// the program runs, so that those threads never use freed memory.
void KeepAbandonedRun(std::shared_ptr<void> run);

template <typename T> class CChecker : public CCheckerEventReceiver, public CRunActivity
{
public:
    using Listener = CCheckerListener<T>;
    using Worker = CCheckerThread<T>;

    CChecker();
    CChecker(const CChecker&) = delete;
    CChecker& operator=(const CChecker&) = delete;
    // Ends a running run as aborted; when its workers cannot be stopped they
    // are terminated (the listeners then hear nothing), and when even that
    // fails the run is kept for good.
    ~CChecker() override;

    // Each calls the matching operation of every listener. A check's start
    // (the item and its place in the run) first renews the worker's copy of
    // the item.
    void OnCheckStarted(WPARAM item, LPARAM slot) override;
    void OnCheckProgressed(WPARAM item, LPARAM bytesRead) override;
    // The listeners get a copy of the worker's result whose item count is the
    // number of items in the queue now. A result of an item that changed
    // during its check (IsCheckedAsItIs) belongs to the item as it was: the
    // item is checked again instead, or, after kMostChecksAgain such checks,
    // left unchecked (OnLeftUnchecked).
    void OnCheckFinished(WPARAM item, LPARAM report) override;
    // Every worker has ended: the run ends (not aborted).
    void OnCheckerFinished(WPARAM, LPARAM) override;
    virtual void NotifyRunStarted(CCheckerQueue<T>& queue);
    // Takes the listener list, leaving it empty, and tells each listener that
    // was in it.
    virtual void NotifyRunEnded(CCheckerQueue<T>& queue, BOOL aborted);
    // Starts a run over the items with the prototype worker and the settings,
    // first ending a run still in place. On success the driver owns the
    // prototype and the settings; on failure (the previous run did not stop,
    // no thread could be made) they stay with the caller.
    virtual BOOL Start(const std::vector<T*>& items, Worker* prototype, CCheckerConfig* config);
    // Ends the run: TRUE when no run is in place afterwards. `terminate` kills
    // the workers instead of asking them to stop, and the listeners are then
    // not told (the run's items go to OnRunTerminated); their list stays
    // until the next starter empties it. A worker that does not end within
    // the stop time-out makes Stop fail with the run left as it was.
    virtual BOOL Stop(BOOL aborted, BOOL terminate);

    // TRUE from a successful Start until the run has been stopped, including
    // the moment between the end of the last worker and the handling of the
    // end message: a run started in that moment would take the ended run's
    // end notification and lose its own listeners.
    BOOL IsRunning();
    // The run's items stay in use until the listeners have been told of its
    // end.
    bool IsRunActive() const override;

    // The starter empties the list and registers the run's listeners directly
    // before Start.
    void AddListener(Listener* listener) { m_listeners.Add(listener); }
    void RemoveListener(Listener* listener) { m_listeners.Remove(listener); }
    void RemoveAllListeners() { m_listeners.Clear(); }
    const std::vector<Listener*>& GetListeners() const { return m_listeners.Get(); }

    // How often one item of a run is checked again because it changed
    // during its check; an item the user keeps changing is then left.
    static constexpr int kMostChecksAgain = 3;

protected:
    // What a worker checks in place of the item, taken here on the
    // user-interface thread when the run starts, again when the item's check
    // starts (unless that message was not taken in time), and freed once the
    // run's workers have ended; null when the worker reads the item itself
    // (no other thread changes it during the run).
    virtual std::unique_ptr<T> CopyForWorker(T&) const { return nullptr; }
    // Whether a result of the worker's copy holds for the item now: FALSE
    // when the item changed meanwhile in what its check asks.
    virtual bool IsCheckedAsItIs(const T&, const T&) const { return true; }
    // An item that kept changing during its checks has no result in this
    // run; the listeners hear nothing of its end.
    virtual void OnLeftUnchecked(T&) { }
    // The items of a run whose workers were terminated: its listeners are
    // never told of its end, and no worker touches the items any more.
    virtual void OnRunTerminated(const std::vector<T*>&) { }
    // Ends a running run as aborted, by force when its workers do not stop,
    // and keeps it for good when even that fails. A driver whose run's items
    // must be freed on termination calls it from its own destructor, where
    // OnRunTerminated still reaches it.
    void EndRunForGood();

private:
    void AbandonRun();

    CCheckerListenerList<T> m_listeners;
    // On the heap, like the stop event, so that a run that cannot be ended
    // can keep them.
    std::unique_ptr<CCheckerQueue<T>> m_queue;
    std::unique_ptr<CCheckerConfig> m_config;
    std::unique_ptr<CCheckerMessageReceiver> m_receiver;
    std::unique_ptr<CMultiThreadWaiter> m_waiter;
    CMutex m_startStopLock;
    // Manual reset; every worker and its protocols test it.
    std::unique_ptr<CEvent> m_stopEvent;
    std::vector<std::unique_ptr<Worker>> m_workers;
    // Listeners being told that a run ended.
    int m_endNotifications = 0;
};

template <typename T>
CChecker<T>::CChecker()
    : m_queue(std::make_unique<CCheckerQueue<T>>())
    , m_stopEvent(std::make_unique<CEvent>(FALSE, TRUE))
{
    AddRunActivity(this);
}

template <typename T> CChecker<T>::~CChecker()
{
    EndRunForGood();
    RemoveRunActivity(this);
}

template <typename T> void CChecker<T>::EndRunForGood()
{
    if (!Stop(TRUE, FALSE) && !Stop(TRUE, TRUE))
        AbandonRun();
}

template <typename T> void CChecker<T>::OnCheckStarted(WPARAM item, LPARAM slot)
{
    T* started = reinterpret_cast<T*>(item);
    // The worker waits for this handler: its copy may be taken again now,
    // before a listener can change the item.
    const auto place = static_cast<std::size_t>(slot);
    if (started && m_queue->HasWorkCopy(place, started))
        m_queue->RenewWorkCopy(place, started, CopyForWorker(*started));
    m_listeners.ForEach([&](Listener* listener) { listener->OnItemStarted(started); });
}

template <typename T> void CChecker<T>::OnCheckProgressed(WPARAM item, LPARAM bytesRead)
{
    T* checked = reinterpret_cast<T*>(item);
    const auto bytes = static_cast<std::int32_t>(bytesRead);
    m_listeners.ForEach([&](Listener* listener) { listener->OnItemProgress(checked, bytes); });
}

template <typename T> void CChecker<T>::OnCheckFinished(WPARAM item, LPARAM report)
{
    T* finished = reinterpret_cast<T*>(item);
    // The worker waits on its own stack's report until this returns.
    const CCheckReport& checked = *reinterpret_cast<const CCheckReport*>(report);
    if (finished) {
        const T* read = m_queue->GetWorkCopy(checked.slot, finished);
        if (read && !IsCheckedAsItIs(*read, *finished)) {
            // The worker that reported is still in its item loop: the item
            // is taken again even when every other worker has ended.
            if (!m_queue->CheckAgain(
                    checked.slot, finished, CopyForWorker(*finished), kMostChecksAgain))
                OnLeftUnchecked(*finished);
            return;
        }
    }
    CCheckResult copy = *checked.result;
    copy.itemCount = m_queue->GetItemCount();
    m_listeners.ForEach([&](Listener* listener) { listener->OnItemFinished(finished, copy); });
}

template <typename T> void CChecker<T>::OnCheckerFinished(WPARAM, LPARAM)
{
    Stop(FALSE, FALSE);
}

template <typename T> void CChecker<T>::NotifyRunStarted(CCheckerQueue<T>& queue)
{
    const std::vector<T*> items = queue.GetItems();
    m_listeners.ForEach([&](Listener* listener) { listener->OnRunStarted(items); });
}

template <typename T> void CChecker<T>::NotifyRunEnded(CCheckerQueue<T>& queue, BOOL aborted)
{
    const std::vector<T*> items = queue.GetItems();
    m_listeners.TakeEach([&](Listener* listener) { listener->OnRunEnded(items, aborted); });
}

template <typename T>
BOOL CChecker<T>::Start(const std::vector<T*>& items, Worker* prototype, CCheckerConfig* config)
{
    CSingleLock lock(&m_startStopLock, TRUE);
    if (!Stop(FALSE, FALSE) || !prototype || !config)
        return FALSE;
    std::vector<std::unique_ptr<T>> copies;
    copies.reserve(items.size());
    for (T* item : items)
        copies.push_back(item ? CopyForWorker(*item) : nullptr);
    m_queue->SetItems(items, std::move(copies));
    auto receiver = std::make_unique<CCheckerMessageReceiver>(this);
    prototype->m_receiver = receiver->GetSafeHwnd();
    prototype->m_queue = m_queue.get();
    prototype->m_config = config;

    std::size_t count = static_cast<std::size_t>(std::max<std::int32_t>(config->threadCount, 1));
    if (!config->IsKeepAlive())
        count = std::min(count, items.size());
    // The waiter can wait for at most MAXIMUM_WAIT_OBJECTS threads; a failed
    // wait would end the run at once.
    count = std::clamp<std::size_t>(count, 1, MAXIMUM_WAIT_OBJECTS);

    m_stopEvent->ResetEvent();
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<HANDLE> handles;
    for (std::size_t i = 0; i < count; ++i) {
        Worker* worker = i == 0 ? prototype : prototype->Clone();
        if (!worker)
            break;
        workers.emplace_back(worker);
        worker->m_index = static_cast<std::int32_t>(i);
        worker->SetStopEvent(m_stopEvent.get());
        HANDLE handle = worker->Create();
        if (!handle)
            break;
        handles.push_back(handle);
    }
    std::unique_ptr<CMultiThreadWaiter> waiter;
    if (handles.size() == count) {
        waiter = std::make_unique<CMultiThreadWaiter>(
            handles, receiver->GetSafeHwnd(), CCheckerConfig::WM_CHECKERFINISHED);
    }
    if (!waiter || !waiter->CreateAndStart()) {
        // No worker has run: deleting one whose thread was never resumed
        // ends that thread unstarted. The prototype goes back to the caller.
        if (!workers.empty())
            workers.front().release();
        return FALSE;
    }

    m_config.reset(config);
    m_receiver = std::move(receiver);
    m_workers = std::move(workers);
    m_waiter = std::move(waiter);
    NotifyRunStarted(*m_queue);
    // A listener may have ended the run meanwhile.
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        m_workers[i]->Start();
        m_workers[i]->WaitStarted();
    }
    return TRUE;
}

template <typename T> BOOL CChecker<T>::Stop(BOOL aborted, BOOL terminate)
{
    CSingleLock lock(&m_startStopLock, TRUE);
    if (!m_waiter)
        return TRUE;
    // No worker may wait on the user-interface thread, which is busy here.
    const UINT messageTimeout = m_config->messageTimeout.exchange(0);
    m_stopEvent->SetEvent();
    for (const std::unique_ptr<Worker>& worker : m_workers) {
        worker->m_stopTimeout = m_config->stopTimeout;
        if (!(terminate ? worker->Terminate() : worker->Stop())) {
            m_config->messageTimeout = messageTimeout;
            return FALSE;
        }
    }
    m_config->messageTimeout = messageTimeout;
    if (!m_waiter->Stop())
        return FALSE;

    m_workers.clear();
    m_queue->ReleaseWorkCopies();
    m_waiter.reset();
    m_receiver.reset();
    m_config.reset();
    if (!terminate) {
        struct CTelling
        {
            explicit CTelling(int& depth)
                : m_depth(depth)
            {
                ++m_depth;
            }
            ~CTelling() { --m_depth; }
            int& m_depth;
        } telling(m_endNotifications);
        NotifyRunEnded(*m_queue, aborted);
    } else {
        OnRunTerminated(m_queue->GetItems());
        m_queue->SetItems({});
    }
    ::NotifyRunEnded();
    return TRUE;
}

template <typename T> BOOL CChecker<T>::IsRunning()
{
    CSingleLock lock(&m_startStopLock, TRUE);
    return m_waiter != nullptr;
}

template <typename T> bool CChecker<T>::IsRunActive() const
{
    return m_waiter != nullptr || m_endNotifications > 0;
}

template <typename T> void CChecker<T>::AbandonRun()
{
    struct CAbandonedRun
    {
        std::vector<std::unique_ptr<Worker>> workers;
        std::unique_ptr<CMultiThreadWaiter> waiter;
        std::unique_ptr<CCheckerQueue<T>> queue;
        std::unique_ptr<CCheckerConfig> config;
        std::unique_ptr<CEvent> stopEvent;
    };
    auto run = std::make_shared<CAbandonedRun>();
    run->workers = std::move(m_workers);
    run->waiter = std::move(m_waiter);
    run->queue = std::move(m_queue);
    run->config = std::move(m_config);
    run->stopEvent = std::move(m_stopEvent);
    KeepAbandonedRun(std::move(run));
    // Whatever the kept threads still send or post to the window is dropped.
    m_receiver.reset();
}
