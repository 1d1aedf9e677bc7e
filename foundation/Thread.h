// The base of every worker thread. The owner (the user-interface thread)
// creates, starts, stops, waits for and terminates the thread; the thread's
// own code asks IsRunning whether a stop was requested. Stopping is
// cooperative and bounded by the stop time-out.
//
// The owner must end the thread (Stop, Wait or Terminate returning TRUE)
// before it deletes the object. A thread whose termination failed is still
// running this object's code: its owner keeps the object alive.
#pragma once

#include "platform/WinTypes.h"
#include "platform/threads/AfxSync.h"
#include "platform/threads/WinThread.h"

#include <atomic>

class CThread
{
public:
    // State values.
    static constexpr int kIdle = 0;
    static constexpr int kRunning = 1;
    static constexpr int kStopRequested = 2;

    CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // The virtual operations, in the order the design gives them.
    virtual UINT Run();
    virtual void OnThreadBegin() { }
    virtual void OnThreadEnd() { }
    // The work; its result becomes the thread's exit code.
    virtual UINT Main() = 0;
    // For the thread's own code: FALSE once a stop was requested, the thread
    // finished, or the platform marked the thread terminated.
    virtual BOOL IsRunning();
    virtual ~CThread();
    // Stops a previous thread and makes a new suspended one; its handle, or
    // null when the previous thread did not stop.
    virtual HANDLE Create();
    // Resumes a created thread and returns once it has begun.
    virtual BOOL Start();
    virtual BOOL Stop();
    virtual BOOL Terminate();
    virtual BOOL CreateAndStart();
    // Waits up to the stop time-out for a thread that ends by itself.
    virtual BOOL Wait();
    virtual BOOL WaitStarted();

    int GetState();
    // Returns the previous state.
    int SetState(int state);
    BOOL IsAlive();
    HANDLE GetThreadHandle();
    DWORD GetThreadId();

    // Milliseconds Stop and Wait wait for the thread.
    DWORD m_stopTimeout = 20000;

protected:
    void DeleteThreadObject();
    static UINT ThreadProc(LPVOID param);

    // Serialises the owner's operations.
    CMutex m_threadLock;

private:
    // Atomic as well, because a thread marked terminated cannot wait for a
    // lock that is held elsewhere and then goes on without it.
    std::atomic<int> m_state {kIdle};
    CMutex m_stateLock;
    CEvent* m_startedEvent;
    CWinThread* m_thread = nullptr;
};
