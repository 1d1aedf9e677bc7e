// Every way of checking a URL (HTTP and HTTPS, FTP, a local file) behind one
// interface. Workers and the check test of the property page give a protocol
// its settings and call one of its Check operations, which always yields a
// result record; the worker templates implement the interface themselves,
// pass the settings on to the protocols they own and add the check of one
// run item (CCheckerThread::Check).
#pragma once

#include "foundation/UrlParts.h"
#include "model/CheckResult.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class CEvent;

// A size for the result's 32-bit field: 0xFFFFFFFF for 2 GiB or more, which
// it cannot hold.
std::int32_t ResultSize(std::int64_t bytes);

// Told about the requests of a protocol; each call gets a copy of the URL.
class CCheckProtocolListener
{
public:
    virtual ~CCheckProtocolListener() = default;
    virtual void OnRequestBegin(CString url) = 0;
    virtual void OnRequestProgress(CString url, std::int32_t bytesRead) = 0;
    virtual void OnRequestEnd(CString url) = 0;
};

class CCheckProtocol
{
public:
    CCheckProtocol() = default;
    CCheckProtocol(const CCheckProtocol&) = delete;
    CCheckProtocol& operator=(const CCheckProtocol&) = delete;
    virtual ~CCheckProtocol();

    virtual void NotifyBegin(const CCheckRequest& request);
    virtual void NotifyProgress(const CCheckRequest& request, std::int32_t bytesRead);
    virtual void NotifyEnd(const CCheckRequest& request);
    // Fills the result for a valid request; the base does nothing.
    virtual void Perform(const CCheckRequest& request, std::int32_t method, CCheckResult& result);
    // A result whose request kind is `method`: for a valid request its URL,
    // with the listeners told before and after Perform; otherwise
    // RESULT_ERRORBADURL without performing anything.
    virtual CCheckResult Check(const CCheckRequest& request, std::int32_t method);
    virtual CCheckResult Check(const CString& url, std::int32_t method);
    virtual BOOL IsActive() = 0;
    // Ends the request in progress from another thread.
    virtual void Abort() = 0;
    virtual void SetUseProxy(BOOL useProxy) = 0;
    virtual void SetProxyAddress(const CString& address) = 0;
    virtual void SetProxyPort(int port) = 0;
    virtual void SetUser(const CString& user) = 0;
    virtual void SetPassword(const CString& password) = 0;
    virtual void SetTimeout(int milliseconds) = 0;
    // The run's stop event, not owned.
    virtual void SetStopEvent(CEvent* stopEvent) = 0;
    virtual void SetUserAgent(const CString& userAgent) = 0;
    // The longest one network transfer may take in all, however steadily
    // its bytes come; a protocol without a network has none to limit.
    virtual void SetTransferTimeLimit(int milliseconds);
    // From BeginDeadline to its EndDeadline, every request of the protocol
    // shares one transfer time limit: a check of one entry (its redirects,
    // a repeat with credentials, HEAD and then GET) ends within the limit
    // however many requests it makes. Pairs nest; the outermost counts.
    virtual void BeginDeadline();
    // The same with the deadline given rather than the limit from now on:
    // several checks share it (the save of a page and of all that it brings
    // in). The base does nothing.
    virtual void BeginDeadlineAt(std::chrono::steady_clock::time_point deadline);
    virtual void EndDeadline();

    // Listeners are told in the order they were added; whoever adds one
    // removes it before it goes away.
    void AddProtocolListener(CCheckProtocolListener* listener);
    void RemoveProtocolListener(CCheckProtocolListener* listener);

private:
    std::vector<CCheckProtocolListener*> m_listeners;
};

// The requests of a protocol share one deadline while this lives.
class CDeadlineScope
{
public:
    explicit CDeadlineScope(CCheckProtocol& protocol)
        : m_protocol(protocol)
    {
        m_protocol.BeginDeadline();
    }
    // The deadline given, or without one the limit from now on.
    CDeadlineScope(
        CCheckProtocol& protocol, const std::optional<std::chrono::steady_clock::time_point>& at)
        : m_protocol(protocol)
    {
        if (at)
            m_protocol.BeginDeadlineAt(*at);
        else
            m_protocol.BeginDeadline();
    }
    ~CDeadlineScope() { m_protocol.EndDeadline(); }
    CDeadlineScope(const CDeadlineScope&) = delete;
    CDeadlineScope& operator=(const CDeadlineScope&) = delete;

private:
    CCheckProtocol& m_protocol;
};
