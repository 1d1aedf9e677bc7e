/*
 * Wraps the kernel handles of WinSync in objects. Each CSyncObject owns its handle and closes it
 * when destroyed, and the mutex and event constructors create that handle. CSingleLock records
 * whether it holds its object, so its Unlock and its destructor release only a lock they took.
 */
#include "platform/threads/AfxSync.h"

CSyncObject::~CSyncObject()
{
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    DWORD result = WaitForSingleObject(m_hObject, timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED ? TRUE : FALSE;
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPVOID securityAttributes)
{
    m_hObject = CreateMutexA(securityAttributes, initiallyOwn, name);
}

BOOL CMutex::Unlock()
{
    return ReleaseMutex(m_hObject);
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPVOID securityAttributes)
{
    // CreateEventA takes the reset mode before the initial state, the reverse of this
    // constructor's order.
    m_hObject = CreateEventA(securityAttributes, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent()
{
    return ::SetEvent(m_hObject);
}

BOOL CEvent::ResetEvent()
{
    return ::ResetEvent(m_hObject);
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_object(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (m_acquired)
        return TRUE;
    if (!m_object)
        return FALSE;
    m_acquired = m_object->Lock(timeout);
    return m_acquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object's Unlock fails, m_acquired stays TRUE, so this returns FALSE and the
    // destructor tries again.
    if (m_acquired)
        m_acquired = !m_object->Unlock();
    return !m_acquired;
}
