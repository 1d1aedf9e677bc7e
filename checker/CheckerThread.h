// A worker thread of a check run. It takes the run's items one at a time,
// checks each through its protocol face and tells the run's receiver window
// before and after each item; the window's thread (the user-interface
// thread) passes that on to the run's listeners.
//
// The worker is also a protocol (its protocol face): the starter gives the
// prototype worker its protocol settings through it, the driver clones the
// prototype into the other workers and gives each the run's stop event.
#pragma once

#include "checker/CheckProtocol.h"
#include "checker/CheckerConfig.h"
#include "checker/CheckerQueue.h"
#include "foundation/Thread.h"
#include "platform/inet/WinInet.h"
#include "platform/threads/AfxSync.h"
#include "platform/threads/WinSync.h"
#include "platform/window/Wnd.h"

#include <cstdint>
#include <vector>

template <typename T> class CCheckerThread : public CThread, public CCheckProtocol
{
public:
    using CCheckProtocol::Check;

    // The item loop; a thread ends with exit code 0.
    UINT Main() override;
    // FALSE once the run's stop event is set (also when its state cannot be
    // read any more), or when the thread itself is asked to stop.
    BOOL IsRunning() override;
    // Aborts the request in progress, then asks the thread to stop and waits
    // up to the stop time-out; FALSE when it is still running then.
    BOOL Stop() override;
    // A new worker of the same run with this worker's protocol settings; the
    // user and password, which every check sets, and the stop event, which
    // the driver gives, are not copied.
    virtual CCheckerThread* Clone() = 0;

    // Checks one item of the run; the base gives a new result. In a run the
    // item is what the queue hands out to be checked: for an item that the
    // user-interface thread may change, its copy (see CCheckerQueue).
    virtual CCheckResult Check(T* item);
    // Tells the protocol listeners, then, while the worker runs, the run's
    // listeners through WM_CHECKPROGRESSED.
    void NotifyProgress(const CCheckRequest& request, std::int32_t bytesRead) override;
    // Keeps the run's stop event (not owned).
    void SetStopEvent(CEvent* stopEvent) override { m_stopEvent = stopEvent; }

    // The worker's place in the run (0 for the prototype).
    std::int32_t m_index = 0;
    HWND m_receiver = nullptr;
    // The run's queue and settings, owned by the driver.
    CCheckerQueue<T>* m_queue = nullptr;
    // The item being checked, as the run's listeners know it; null between
    // items. A worker whose item is queued with a copy never reads it.
    T* m_item = nullptr;
    CCheckerConfig* m_config = nullptr;

protected:
    // Gives a clone this worker's receiver window, queue and settings.
    void ShareRunWith(CCheckerThread& clone) const;
    // TRUE when the stop event is set or cannot be tested (a thread marked
    // terminated fails its waits); FALSE while no event was given.
    BOOL IsStopEventSet() const;

    CEvent* m_stopEvent = nullptr;

private:
    // Waits the given time, less when the run is stopped meanwhile.
    void Pause(DWORD milliseconds) const;
    // An idle worker of a run that keeps its workers: waits 100 ms for
    // another worker to queue items, less when items come, the last busy
    // worker ends or the run is stopped.
    void WaitForWork();
    // Bounded by the run's message time-out; a message not taken by then is
    // withdrawn for good.
    void Report(UINT message, T* item, LPARAM lParam) const;
    CCheckResult CheckGuarded(T* item);
};

template <typename T> UINT CCheckerThread<T>::Main()
{
    // The worker's requests to a server it met before go over the
    // connection it left open then; all of them are closed when the worker
    // ends with its run.
    CInternetConnectionCache connections;
    m_item = nullptr;
    for (;;) {
        m_queue->workChanged.ResetEvent();
        // What the lock refused was not counted and is not taken back.
        const BOOL counted = m_queue->AddActive(1);
        for (;;) {
            T* item = nullptr;
            std::size_t slot = 0;
            if (!m_queue->TakeNext(item, slot) || !item || !IsRunning())
                break;
            m_item = item;
            Pause(m_config->pause);
            // The driver may renew the item's copy while it handles this
            // message, so the copy is fetched only afterwards.
            if (IsRunning())
                Report(CCheckerConfig::WM_CHECKSTARTED, item, static_cast<LPARAM>(slot));
            if (!IsRunning())
                break;
            T* checked = m_queue->GetChecked(slot);
            if (!checked)
                break;
            CCheckResult result = CheckGuarded(checked);
            if (!IsRunning())
                break;
            const CCheckReport report {&result, slot};
            Report(CCheckerConfig::WM_CHECKFINISHED, item, reinterpret_cast<LPARAM>(&report));
            m_item = nullptr;
            if (m_queue->HasWaitingItems())
                m_queue->workChanged.SetEvent();
            if (!IsRunning())
                break;
        }
        m_item = nullptr;
        if (counted)
            m_queue->AddActive(-1);
        if (!IsRunning())
            break;
        std::int32_t active = 0;
        const BOOL known = m_queue->GetActive(active);
        if (known && active < 1)
            m_queue->workChanged.SetEvent();
        if (!known || active < 1 || !m_config->IsKeepAlive())
            break;
        WaitForWork();
    }
    ::PostMessage(m_receiver, CCheckerConfig::WM_CHECKERTHREADFINISHED, 0, 0);
    return 0;
}

template <typename T> BOOL CCheckerThread<T>::IsRunning()
{
    return !IsStopEventSet() && CThread::IsRunning();
}

template <typename T> BOOL CCheckerThread<T>::Stop()
{
    CSingleLock lock(&m_threadLock, TRUE);
    Abort();
    return CThread::Stop();
}

template <typename T> CCheckResult CCheckerThread<T>::Check(T*)
{
    return CCheckResult();
}

template <typename T>
void CCheckerThread<T>::NotifyProgress(const CCheckRequest& request, std::int32_t bytesRead)
{
    CCheckProtocol::NotifyProgress(request, bytesRead);
    if (IsRunning())
        Report(CCheckerConfig::WM_CHECKPROGRESSED, m_item, bytesRead);
}

template <typename T> void CCheckerThread<T>::ShareRunWith(CCheckerThread& clone) const
{
    clone.m_receiver = m_receiver;
    clone.m_queue = m_queue;
    clone.m_config = m_config;
}

template <typename T> BOOL CCheckerThread<T>::IsStopEventSet() const
{
    return m_stopEvent && WaitForSingleObject(*m_stopEvent, 0) != WAIT_TIMEOUT;
}

template <typename T> void CCheckerThread<T>::Pause(DWORD milliseconds) const
{
    if (m_stopEvent)
        WaitForSingleObject(*m_stopEvent, milliseconds);
    else
        Sleep(milliseconds);
}

template <typename T> void CCheckerThread<T>::WaitForWork()
{
    std::vector<HANDLE> events = {m_queue->workChanged.m_hObject};
    if (m_stopEvent)
        events.push_back(m_stopEvent->m_hObject);
    WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, 100);
}

template <typename T> void CCheckerThread<T>::Report(UINT message, T* item, LPARAM lParam) const
{
    // Outside a run there is nobody to tell.
    if (!m_config)
        return;
    ::SendMessageTimeout(m_receiver, message, reinterpret_cast<WPARAM>(item), lParam,
        SMTO_BLOCK | SMTO_ABORTIFHUNG, m_config->messageTimeout, nullptr);
}

template <typename T> CCheckResult CCheckerThread<T>::CheckGuarded(T* item)
{
    // Nothing of a check may end the thread, and with it the program.
    try {
        return Check(item);
    } catch (...) {
        return CCheckResult();
    }
}
