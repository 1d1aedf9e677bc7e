/*
 * Runs one request for a protocol subclass, one attempt at a time. Perform holds the perform lock
 * and calls Attempt until it returns FALSE, pausing and restoring the incoming result between
 * attempts. Attempt opens a session and a connection through the WinINet proxy, lets the subclass
 * Execute, and turns an internet exception into either a retry or a result code. From another
 * thread, Abort clears the active flag and closes the shared handles. A nested deadline caps each
 * transfer to the time that is left.
 */
#include "checker/InternetProtocol.h"

#include "foundation/ProcessUtils.h"
#include "platform/inet/WinInet.h"

#include <algorithm>
#include <vector>

CInternetProtocol::CInternetProtocol()
    : m_proxy(std::make_unique<CWinInetProxy>())
{
}

CInternetProtocol::~CInternetProtocol()
{
    CloseHandles();
}

void CInternetProtocol::Perform(
    const CCheckRequest& request, std::int32_t method, CCheckResult& result)
{
    // The lock is held for the whole run, and Abort only tests it, so Abort can tell whether a
    // request is running.
    CSingleLock performLock(&m_performLock, TRUE);
    m_abortSignal.ResetEvent();
    m_active = true;
    // A repeated attempt starts from the result as it came in, so that no
    // field of an earlier answer outlives it.
    const CCheckResult unanswered = result;
    for (int tries = 0; Attempt(request, method, result, tries); ++tries) {
        PauseBeforeRetry();
        result = unanswered;
    }
    CloseHandles();
}

BOOL CInternetProtocol::Attempt(
    const CCheckRequest& request, std::int32_t method, CCheckResult& result, int tries)
{
    // Those of an earlier attempt or request.
    CloseHandles();
    try {
        if (!IsActive()) {
            result.resultCode = RESULT_ERRORUNKNOWN;
            return FALSE;
        }
        // NextTransferTimeLimit throws the time-limit error once the deadline has passed. The
        // catch below turns that into RESULT_ERRORTIMEOUT, because only an unresolved name is
        // retried.
        HINTERNET session = m_proxy->Open(m_timeout, NextTransferTimeLimit(), m_userAgent,
            m_useProxy, m_proxyAddress, m_proxyPort);
        if (!session)
            AfxThrowInternetException(0);
        m_session = session;
        if (!IsActive()) {
            result.resultCode = RESULT_ERRORUNKNOWN;
            return FALSE;
        }
        HINTERNET connection = Connect(session, request);
        if (!connection)
            AfxThrowInternetException(0);
        m_connection = connection;
        // An FTP login has taken its share of what was left.
        if (m_deadline)
            m_proxy->LimitTransferTime(connection, NextTransferTimeLimit());
        Execute(request, method, result);
        // Returns TRUE only when the subclass asks for a repeat, for example for a first 401 from
        // an HTTP server.
        return ShouldRetry(result);
    } catch (const CInternetException& exception) {
        if (IsRetryableError(exception, tries))
            return TRUE;
        ErrorToResult(exception, result);
        return FALSE;
    }
}

void CInternetProtocol::PauseBeforeRetry()
{
    std::vector<HANDLE> events = {m_abortSignal.m_hObject};
    if (CEvent* stopEvent = m_stopEvent.load())
        events.push_back(stopEvent->m_hObject);
    // With the deadline 300 ms away the pause is 300 ms. Once it has passed the pause is 0, so the
    // wait returns at once.
    DWORD pause = kRetryPause;
    if (m_deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *m_deadline - std::chrono::steady_clock::now());
        pause = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, kRetryPause));
    }
    WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, pause);
}

int CInternetProtocol::NextTransferTimeLimit() const
{
    if (!m_deadline)
        return m_transferTimeLimit;
    // Rounded up: a request never starts with no time at all.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *m_deadline - std::chrono::steady_clock::now());
    // Because of the rounding up, 0.4 ms left becomes 1 ms and is still allowed; only a deadline
    // already reached throws.
    if (left.count() <= 0)
        AfxThrowInternetException(0, ERROR_INTERNET_TRANSFER_TIME_LIMIT);
    return static_cast<int>(std::min<long long>(left.count(), m_transferTimeLimit));
}

void CInternetProtocol::BeginDeadline()
{
    // A limit of 0 (or less) is none.
    if (m_deadlineDepth++ == 0 && m_transferTimeLimit > 0)
        m_deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_transferTimeLimit);
}

void CInternetProtocol::BeginDeadlineAt(std::chrono::steady_clock::time_point deadline)
{
    if (m_deadlineDepth++ == 0)
        m_deadline = deadline;
}

void CInternetProtocol::EndDeadline()
{
    // An End without a matching Begin leaves the depth at 0 instead of making it negative.
    if (m_deadlineDepth > 0 && --m_deadlineDepth == 0)
        m_deadline.reset();
}

BOOL CInternetProtocol::IsActive()
{
    CSingleLock abortLock(&m_abortLock);
    // Lock(0) fails while Abort holds the abort lock, so IsActive reads FALSE for the whole abort.
    if (!abortLock.Lock(0) || !m_active)
        return FALSE;
    CEvent* stopEvent = m_stopEvent.load();
    return !stopEvent || WaitForSingleObject(stopEvent->m_hObject, 0) != WAIT_OBJECT_0;
}

void CInternetProtocol::Abort()
{
    CSingleLock performLock(&m_performLock);
    // If the lock can be taken, no Perform holds it, and the lock is released again on return.
    if (performLock.Lock(0))
        return; // no request runs
    CSingleLock abortLock(&m_abortLock, TRUE);
    m_active = false;
    m_abortSignal.SetEvent();
    CloseHandles();
}

BOOL CInternetProtocol::ShouldRetry(const CCheckResult&)
{
    return FALSE;
}

BOOL CInternetProtocol::IsRetryableError(const CInternetException& exception, int tries)
{
    // tries counts every earlier attempt of this Perform, including those ShouldRetry asked for.
    // With tries at 0 to 4 the attempt is repeated, and at 5 the error becomes final.
    return exception.m_dwError == ERROR_INTERNET_NAME_NOT_RESOLVED && tries < 5;
}

void CInternetProtocol::ErrorToResult(const CInternetException& exception, CCheckResult& result)
{
    result.message = GetExceptionMessage(exception);
    const bool timedOut = exception.m_dwError == ERROR_INTERNET_TIMEOUT
        || exception.m_dwError == ERROR_INTERNET_TRANSFER_TIME_LIMIT;
    result.resultCode = timedOut ? RESULT_ERRORTIMEOUT : RESULT_ERRORUNKNOWN;
}

void CInternetProtocol::CloseHandles()
{
    // Each handle is taken once, whichever thread gets to it first.
    m_proxy->CloseAll(
        {m_request.exchange(nullptr), m_connection.exchange(nullptr), m_session.exchange(nullptr)});
}
