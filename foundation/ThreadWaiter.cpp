/*
 * Runs a thread that waits, by WaitBlocking or WaitPolling as m_polling chooses, for one handle or
 * for every handle of a list, then posts m_message to m_receiver. The single and multi waiters
 * differ only in the wait call. Both polling loops test with a zero time-out and sleep
 * kPollInterval between tests.
 */
#include "foundation/ThreadWaiter.h"

#include "platform/threads/WinSync.h"
#include "platform/window/Wnd.h"

namespace {

constexpr DWORD kWaiterStopTimeout = 10000;
constexpr DWORD kPollInterval = 10;

DWORD WaitAll(const std::vector<HANDLE>& handles, DWORD timeout)
{
    // TRUE makes the call return only once every handle is signalled, not at the first one.
    return WaitForMultipleObjects(
        static_cast<DWORD>(handles.size()), handles.data(), TRUE, timeout);
}

} // namespace

CThreadWaiter::CThreadWaiter(HWND receiver, UINT message)
    : m_receiver(receiver)
    , m_message(message)
{
    m_stopTimeout = kWaiterStopTimeout;
}

UINT CThreadWaiter::Main()
{
    // Main reads m_polling once, so a change after the thread has started does not switch the
    // wait.
    BOOL ended = m_polling ? WaitPolling() : WaitBlocking();
    if (!ended)
        return 2;
    ::PostMessage(m_receiver, m_message, 0, 0);
    return 0;
}

CSingleThreadWaiter::CSingleThreadWaiter(HANDLE handle, HWND receiver, UINT message)
    : CThreadWaiter(receiver, message)
    , m_handle(handle)
{
}

CSingleThreadWaiter::~CSingleThreadWaiter() = default;

BOOL CSingleThreadWaiter::WaitBlocking()
{
    // WAIT_FAILED and WAIT_ABANDONED differ from WAIT_TIMEOUT, so they end the wait as well.
    return WaitForSingleObject(m_handle, INFINITE) != WAIT_TIMEOUT;
}

BOOL CSingleThreadWaiter::WaitPolling()
{
    for (;;) {
        DWORD result = WaitForSingleObject(m_handle, 0);
        Sleep(kPollInterval);
        if (result != WAIT_TIMEOUT)
            return TRUE;
    }
}

CMultiThreadWaiter::CMultiThreadWaiter(
    const std::vector<HANDLE>& handles, HWND receiver, UINT message)
    : CThreadWaiter(receiver, message)
    , m_handles(handles)
{
}

CMultiThreadWaiter::~CMultiThreadWaiter() = default;

BOOL CMultiThreadWaiter::WaitBlocking()
{
    return WaitAll(m_handles, INFINITE) != WAIT_TIMEOUT;
}

BOOL CMultiThreadWaiter::WaitPolling()
{
    for (;;) {
        DWORD result = WaitAll(m_handles, 0);
        Sleep(kPollInterval);
        if (result != WAIT_TIMEOUT)
            return TRUE;
    }
}
