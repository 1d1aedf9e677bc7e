#include "foundation/Thread.h"

namespace {

// How long Start waits for the thread lock before it goes on without it.
constexpr DWORD kStartLockTimeout = 5000;
// How long deleting the thread object waits for a thread that has set its
// final state but may still be leaving its thread function.
constexpr DWORD kLeaveTimeout = 1000;

} // namespace

CThread::CThread()
    : m_startedEvent(new CEvent(FALSE, TRUE))
{
}

CThread::~CThread()
{
    DeleteThreadObject();
    delete m_startedEvent;
}

UINT CThread::ThreadProc(LPVOID param)
{
    auto* thread = static_cast<CThread*>(param);
    UINT result = thread->Run();
    thread->SetState(kStopRequested);
    return result;
}

UINT CThread::Run()
{
    OnThreadBegin();
    m_startedEvent->SetEvent();
    UINT result = Main();
    OnThreadEnd();
    return result;
}

BOOL CThread::IsRunning()
{
    return GetState() != kStopRequested && !IsCurrentThreadTerminated();
}

HANDLE CThread::Create()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (!Stop())
        return nullptr;
    DeleteThreadObject();
    CWinThread* thread
        = AfxBeginThread(ThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return nullptr;
    thread->m_bAutoDelete = FALSE;
    CSingleLock stateLock(&m_stateLock, TRUE);
    m_thread = thread;
    return m_thread->m_hThread;
}

BOOL CThread::Start()
{
    // The owners call from one thread, so the lock is always had; should it
    // not be, Start goes on without it and the lock object releases nothing
    // it does not hold.
    CSingleLock lock(&m_threadLock);
    lock.Lock(kStartLockTimeout);
    if (!m_thread || GetState() != kIdle)
        return FALSE;
    SetState(kRunning);
    m_thread->ResumeThread();
    return WaitStarted();
}

BOOL CThread::Stop()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (!IsAlive()) {
        SetState(kIdle);
        return TRUE;
    }
    int previous = SetState(kStopRequested);
    if (WaitForSingleObject(GetThreadHandle(), m_stopTimeout) == WAIT_TIMEOUT) {
        SetState(previous);
        return FALSE;
    }
    SetState(kIdle);
    return TRUE;
}

BOOL CThread::Terminate()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (IsAlive() && !TerminateThread(GetThreadHandle(), 1))
        return FALSE;
    SetState(kIdle);
    return TRUE;
}

BOOL CThread::CreateAndStart()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (!Create())
        return FALSE;
    return Start();
}

BOOL CThread::Wait()
{
    CSingleLock lock(&m_threadLock, TRUE);
    HANDLE handle = GetThreadHandle();
    if (!handle)
        return TRUE;
    if (WaitForSingleObject(handle, m_stopTimeout) == WAIT_TIMEOUT)
        return FALSE;
    return Stop();
}

BOOL CThread::WaitStarted()
{
    CSingleLock lock(m_startedEvent, TRUE);
    return TRUE;
}

int CThread::GetState()
{
    CSingleLock lock(&m_stateLock, TRUE);
    return m_state;
}

int CThread::SetState(int state)
{
    CSingleLock lock(&m_stateLock, TRUE);
    int previous = m_state;
    m_state = state;
    return previous;
}

BOOL CThread::IsAlive()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (GetState() == kIdle)
        return FALSE;
    HANDLE handle = GetThreadHandle();
    DWORD code = 0;
    return handle && GetExitCodeThread(handle, &code) && code == STILL_ACTIVE;
}

HANDLE CThread::GetThreadHandle()
{
    CSingleLock lock(&m_stateLock, TRUE);
    return m_thread ? m_thread->m_hThread : nullptr;
}

DWORD CThread::GetThreadId()
{
    CSingleLock lock(&m_stateLock, TRUE);
    return m_thread ? m_thread->m_nThreadID : 0;
}

void CThread::DeleteThreadObject()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (!m_thread)
        return;
    if (GetState() == kStopRequested)
        WaitForSingleObject(m_thread->m_hThread, kLeaveTimeout);
    CWinThread* thread;
    {
        CSingleLock stateLock(&m_stateLock, TRUE);
        thread = m_thread;
        m_thread = nullptr;
    }
    delete thread;
}
