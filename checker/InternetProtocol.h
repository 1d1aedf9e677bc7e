// The base of the network protocols (HTTP and HTTPS, FTP): it owns the WinINet
// handles of one request, runs the request again after a name that could
// not be resolved or an answer the protocol wants repeated, turns network
// errors into result codes, and can be aborted from another thread.
#pragma once

#include "checker/CheckProtocol.h"
#include "checker/WinInetProxy.h"
#include "platform/inet/InternetException.h"
#include "platform/threads/AfxSync.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class CInternetProtocol : public CCheckProtocol
{
public:
    static constexpr int kDefaultTimeout = 20000;
    // Ten minutes: a page of the largest size a check reads still arrives
    // whole at a few tens of kilobytes a second.
    static constexpr int kDefaultTransferTimeLimit = 600000;
    // Attempts are this far apart.
    static constexpr DWORD kRetryPause = 1000;

    CInternetProtocol();
    ~CInternetProtocol() override;

    // Runs the request, repeating it while the protocol or the error asks
    // for that; every failure ends up in the result.
    void Perform(const CCheckRequest& request, std::int32_t method, CCheckResult& result) override;
    // FALSE while Abort is at work, after Abort until the next request, and
    // once the run's stop event is set.
    BOOL IsActive() override;
    // From another thread: closes the handles of the request in progress,
    // which makes the call the worker is blocked in fail, and ends a pause
    // between attempts. Does nothing when no request runs.
    void Abort() override;
    void SetUseProxy(BOOL useProxy) override { m_useProxy = useProxy; }
    void SetProxyAddress(const CString& address) override { m_proxyAddress = address; }
    void SetProxyPort(int port) override { m_proxyPort = port; }
    void SetUser(const CString& user) override { m_user = user; }
    void SetPassword(const CString& password) override { m_password = password; }
    void SetTimeout(int milliseconds) override { m_timeout = milliseconds; }
    void SetStopEvent(CEvent* stopEvent) override { m_stopEvent = stopEvent; }
    void SetUserAgent(const CString& userAgent) override { m_userAgent = userAgent; }
    void SetTransferTimeLimit(int milliseconds) override { m_transferTimeLimit = milliseconds; }
    // The deadline is the transfer time limit from the outermost Begin on;
    // a request that would start after it fails at once with the time-limit
    // error, and one that starts before gets only what is left.
    void BeginDeadline() override;
    void BeginDeadlineAt(std::chrono::steady_clock::time_point deadline) override;
    void EndDeadline() override;
    // The settings a worker passes on to the workers it is cloned into.
    int GetTimeout() const { return m_timeout; }
    BOOL GetUseProxy() const { return m_useProxy; }
    const CString& GetProxyAddress() const { return m_proxyAddress; }
    int GetProxyPort() const { return m_proxyPort; }
    const CString& GetUserAgent() const { return m_userAgent; }
    int GetTransferTimeLimit() const { return m_transferTimeLimit; }

    // The connection for the request on the session; null with the last
    // error set when it fails.
    virtual HINTERNET Connect(HINTERNET session, const CCheckRequest& request) = 0;
    // Whether an answer is to be asked for again; the base never asks.
    virtual BOOL ShouldRetry(const CCheckResult& result);
    // A host name that could not be resolved, fewer than five times so far.
    virtual BOOL IsRetryableError(const CInternetException& exception, int tries);
    // The error's text; RESULT_ERRORTIMEOUT for a time-out or the transfer
    // time limit, else RESULT_ERRORUNKNOWN.
    virtual void ErrorToResult(const CInternetException& exception, CCheckResult& result);
    // The protocol's own work on an open connection.
    virtual void Execute(const CCheckRequest& request, std::int32_t method, CCheckResult& result)
        = 0;
    // Closes the request, connection and session handles, in this order.
    virtual void CloseHandles();

protected:
    CWinInetProxy& Proxy() { return *m_proxy; }
    HINTERNET ConnectionHandle() const { return m_connection.load(); }
    void SetRequestHandle(HINTERNET request) { m_request = request; }

    CString m_user;
    CString m_password;

private:
    // One attempt; TRUE when it is to be repeated.
    BOOL Attempt(
        const CCheckRequest& request, std::int32_t method, CCheckResult& result, int tries);
    // Waits between attempts; ends early on Abort, the stop event or the
    // deadline.
    void PauseBeforeRetry();
    // The time limit of the next transfer in milliseconds (0: none): the
    // transfer time limit, or what is left of the deadline when that is
    // less. Throws the time-limit error once the deadline has passed.
    int NextTransferTimeLimit() const;

    // Written by the worker and cleared by Abort on another thread.
    std::atomic<HINTERNET> m_session {nullptr};
    std::atomic<HINTERNET> m_connection {nullptr};
    std::atomic<HINTERNET> m_request {nullptr};
    CMutex m_abortLock;
    CMutex m_performLock;
    // Manual reset: set by Abort, cleared when a request starts.
    CEvent m_abortSignal {FALSE, TRUE};
    std::atomic<CEvent*> m_stopEvent {nullptr};
    std::atomic<bool> m_active {false};
    BOOL m_useProxy = FALSE;
    CString m_proxyAddress;
    int m_proxyPort = 0;
    CString m_userAgent;
    int m_timeout = kDefaultTimeout;
    int m_transferTimeLimit = kDefaultTransferTimeLimit;
    // Only the worker's thread reads or changes these.
    int m_deadlineDepth = 0;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    const std::unique_ptr<CWinInetProxy> m_proxy;
};
