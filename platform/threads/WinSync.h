// Kernel handles, events, mutexes and waits with the Windows semantics the
// system's threads rely on. Handles are table values: a closed or forged
// handle makes a call fail, never touch freed memory. Waiting never runs the
// Qt event loop.
#pragma once

#include "platform/WinTypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr DWORD ERROR_NOT_OWNER = 288;

// The thread identifier of the system (the Linux thread id).
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// A thread marked terminated returns from Sleep at once.
void Sleep(DWORD milliseconds);

// A named event is not supported (ERROR_NOT_SUPPORTED); a named mutex spans
// processes as a lock file (platform/ipc/NamedMutex.h). The security
// attributes are ignored.
HANDLE CreateEventA(LPVOID securityAttributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE CreateMutexA(LPVOID securityAttributes, BOOL initialOwner, LPCSTR name);
inline HANDLE CreateEvent(LPVOID sa, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateEventA(sa, manualReset, initialState, name);
}
inline HANDLE CreateMutex(LPVOID sa, BOOL initialOwner, LPCSTR name)
{
    return CreateMutexA(sa, initialOwner, name);
}
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);

// A mutex whose owner ended without releasing it is given to the next waiter
// with WAIT_ABANDONED_0 + index. A thread marked terminated gets an object
// that is already signalled, and WAIT_FAILED (ERROR_OPERATION_ABORTED)
// instead of blocking.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// WAIT_FAILED (ERROR_INVALID_PARAMETER) for no handles, more than
// MAXIMUM_WAIT_OBJECTS, or a handle given twice to a wait for all.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
