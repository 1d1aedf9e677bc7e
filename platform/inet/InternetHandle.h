// Internal to the network layer: the objects behind HINTERNET values and the
// table that hands them out. A call looks its handle up and keeps the object
// alive while it runs; closing only marks the object, wakes its blocked call
// and drops the table's reference, so the object goes when the last call
// returns.
#pragma once

#include "platform/WinTypes.h"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

namespace quibel_inet {

enum class InternetKind
{
    Session,
    HttpConnection,
    FtpConnection,
    HttpRequest,
    FtpFind,
};

// The options a handle passes on to the handles made from it.
struct InternetSettings
{
    DWORD connectTimeout = 60000;
    DWORD sendTimeout = 30000;
    DWORD receiveTimeout = 30000;
    DWORD dataSendTimeout = 30000;
    DWORD dataReceiveTimeout = 30000;
    // The longest a whole transfer may take; none unless set.
    DWORD transferTimeLimit = 0;
    std::string userName;
    std::string password;
};

class CInternetObject
{
public:
    CInternetObject(InternetKind kind, InternetSettings settings);
    virtual ~CInternetObject() = default;
    CInternetObject(const CInternetObject&) = delete;
    CInternetObject& operator=(const CInternetObject&) = delete;

    InternetKind Kind() const { return m_kind; }
    InternetSettings Settings() const;
    // FALSE with the last error for an option the handle does not take.
    BOOL SetOption(DWORD option, const void* buffer, DWORD length);

    // From any thread: later calls fail and a blocked call returns.
    void MarkClosed();
    bool IsClosed() const { return m_closed.load(); }

    // Serialises the calls made on one handle.
    std::mutex& CallMutex() { return m_callMutex; }

protected:
    // Wakes a call blocked on this object; runs on the closing thread.
    virtual void WakeBlockedCall() { }

private:
    const InternetKind m_kind;
    std::atomic<bool> m_closed {false};
    std::mutex m_callMutex;
    mutable std::mutex m_settingsMutex;
    InternetSettings m_settings;
};

// A new handle for `object`, made from `parent` (null for a session).
HINTERNET InsertInternetObject(std::shared_ptr<CInternetObject> object, HINTERNET parent);
// The object of an open handle of one of `kinds`; null with the last error
// ERROR_INVALID_HANDLE or ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
std::shared_ptr<CInternetObject> LookupInternetObject(
    HINTERNET handle, std::initializer_list<InternetKind> kinds);
template <class T>
std::shared_ptr<T> LookupInternet(HINTERNET handle, std::initializer_list<InternetKind> kinds)
{
    return std::static_pointer_cast<T>(LookupInternetObject(handle, kinds));
}
// Removes the handle and those made from it, marking their objects closed.
// FALSE for a handle that is not open.
bool CloseInternetObject(HINTERNET handle);

} // namespace quibel_inet
