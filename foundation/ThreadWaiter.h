// Threads that wait until other threads have ended and then post one message
// (wParam 0, lParam 0) to a window, so that the user-interface thread learns
// of the end through its message queue instead of blocking on the threads.
// A failed wait (a closed handle, an empty list) counts as the end. Waiters
// never look at their own state: a stop request does not end them.
//
// The handles stay owned by the waited-for threads, which must outlive the
// waiter's wait.
#pragma once

#include "foundation/Thread.h"

#include <vector>

class CThreadWaiter : public CThread
{
public:
    // The stop time-out of a waiter is 10000 ms.
    CThreadWaiter(HWND receiver, UINT message);

    UINT Main() override;
    virtual BOOL WaitBlocking() = 0;
    // Tests the handles without waiting, then sleeps 10 ms, until they have
    // ended.
    virtual BOOL WaitPolling() = 0;

    HWND m_receiver;
    UINT m_message;
    // FALSE: wait blocking; TRUE: wait by polling.
    BOOL m_polling = FALSE;
};

class CSingleThreadWaiter : public CThreadWaiter
{
public:
    CSingleThreadWaiter(HANDLE handle, HWND receiver, UINT message);
    ~CSingleThreadWaiter() override;

    BOOL WaitBlocking() override;
    BOOL WaitPolling() override;

private:
    HANDLE m_handle;
};

class CMultiThreadWaiter : public CThreadWaiter
{
public:
    // At most MAXIMUM_WAIT_OBJECTS handles can be waited for at once; a
    // longer list fails its wait, which counts as the end.
    CMultiThreadWaiter(const std::vector<HANDLE>& handles, HWND receiver, UINT message);
    ~CMultiThreadWaiter() override;

    BOOL WaitBlocking() override;
    BOOL WaitPolling() override;

private:
    std::vector<HANDLE> m_handles;
};
