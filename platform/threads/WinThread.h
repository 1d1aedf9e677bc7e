// Worker threads of the class library on std::thread. A thread is created
// behind a gate (CREATE_SUSPENDED holds it until ResumeThread); its handle is
// waitable and keeps the exit code, STILL_ACTIVE while the thread runs.
//
// A thread cannot be killed safely on Linux. TerminateThread marks the thread
// terminated instead: its blocking platform calls (waits, sleeps, sends) fail
// at once, its abort handlers run, and the caller waits a bounded time for it
// to end. Only a thread that has ended counts as terminated (TRUE); its exit
// code is then the one TerminateThread gave.
#pragma once

#include "platform/WinTypes.h"

#include <functional>

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr int THREAD_PRIORITY_NORMAL = 0;

// How long TerminateThread waits for the marked thread to end.
constexpr DWORD kTerminateThreadWaitMilliseconds = 1000;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread
{
public:
    CWinThread() = default;
    // Closes the thread handle; the thread itself goes on.
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // The suspend count before the call; (DWORD)-1 for a stale handle.
    DWORD ResumeThread();
    operator HANDLE() const { return m_hThread; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    // When TRUE the thread deletes this object as it ends. Switch it off
    // before resuming a suspended thread to keep the object and its handle.
    BOOL m_bAutoDelete = TRUE;
};

// The priority and stack size are not applied; the security attributes are
// ignored. Null when no thread can be made.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
    UINT stackSize = 0, DWORD createFlags = 0, LPVOID securityAttributes = nullptr);

DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// TRUE once the thread has ended (at once for a thread that already had);
// FALSE with ERROR_TIMEOUT when it is still running after
// kTerminateThreadWaitMilliseconds, and for the calling thread itself.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

// For code of the thread itself: TRUE once TerminateThread marked it.
BOOL IsCurrentThreadTerminated();

// A call that blocks outside the platform's waits registers how to abort it
// while it runs; TerminateThread of the calling thread runs the handler (on
// the terminating thread). Removing a handler waits until a running one has
// returned; a handler must not add or remove handlers itself.
int AddThreadAbortHandler(std::function<void()> handler);
void RemoveThreadAbortHandler(int id);
