// The class library's synchronisation objects over the kernel objects of
// WinSync.h: a recursive mutex with infinite, timed and try locks, manual- and
// auto-reset events, and a lock object that unlocks only what it holds.
#pragma once

#include "platform/WinTypes.h"
#include "platform/threads/WinSync.h"

class CSyncObject
{
public:
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    // TRUE when the object was had within the time-out (an abandoned mutex
    // counts as had).
    virtual BOOL Lock(DWORD timeout = INFINITE);
    virtual BOOL Unlock() = 0;
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;

protected:
    CSyncObject() = default;
};

class CMutex : public CSyncObject
{
public:
    // A name is not supported (the object is then not created).
    explicit CMutex(
        BOOL initiallyOwn = FALSE, LPCSTR name = nullptr, LPVOID securityAttributes = nullptr);
    // FALSE when the calling thread does not own the mutex.
    BOOL Unlock() override;
};

class CEvent : public CSyncObject
{
public:
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCSTR name = nullptr,
        LPVOID securityAttributes = nullptr);
    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL Unlock() override { return TRUE; }
};

class CSingleLock
{
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // TRUE at once when this lock already holds the object.
    BOOL Lock(DWORD timeout = INFINITE);
    // Unlocks only when this lock holds the object; TRUE when it no longer
    // holds it.
    BOOL Unlock();
    BOOL IsLocked() const { return m_acquired; }

private:
    CSyncObject* m_object;
    BOOL m_acquired = FALSE;
};
