/*
 * The shared part of every protocol: Check turns a request into a result record and tells the
 * listeners before and after Perform. The base deadline and transfer-limit operations do nothing,
 * so a protocol without a network need not override them.
 */
#include "checker/CheckProtocol.h"

#include <algorithm>

std::int32_t ResultSize(std::int64_t bytes)
{
    constexpr std::int64_t kLargestSize = 0x7FFFFFFF;
    constexpr std::uint32_t kTooLargeSize = 0xFFFFFFFF;
    // For example 3 GiB (3221225472) exceeds 0x7FFFFFFF and yields 0xFFFFFFFF, which the signed
    // field holds as -1; 2 GiB minus one byte passes through unchanged.
    return bytes > kLargestSize ? static_cast<std::int32_t>(kTooLargeSize)
                                : static_cast<std::int32_t>(bytes);
}

CCheckProtocol::~CCheckProtocol() = default;

void CCheckProtocol::NotifyBegin(const CCheckRequest& request)
{
    for (CCheckProtocolListener* listener : m_listeners)
        listener->OnRequestBegin(request.url);
}

void CCheckProtocol::NotifyProgress(const CCheckRequest& request, std::int32_t bytesRead)
{
    for (CCheckProtocolListener* listener : m_listeners)
        listener->OnRequestProgress(request.url, bytesRead);
}

void CCheckProtocol::NotifyEnd(const CCheckRequest& request)
{
    for (CCheckProtocolListener* listener : m_listeners)
        listener->OnRequestEnd(request.url);
}

void CCheckProtocol::Perform(const CCheckRequest&, std::int32_t, CCheckResult&) { }

void CCheckProtocol::SetTransferTimeLimit(int) { }

void CCheckProtocol::BeginDeadline() { }

void CCheckProtocol::BeginDeadlineAt(std::chrono::steady_clock::time_point) { }

void CCheckProtocol::EndDeadline() { }

CCheckResult CCheckProtocol::Check(const CCheckRequest& request, std::int32_t method)
{
    CCheckResult result;
    result.requestKind = method;
    // An invalid request's result keeps its kind but no URL, and no listener hears of it.
    if (!request.valid) {
        result.resultCode = RESULT_ERRORBADURL;
        return result;
    }
    result.url = request.url;
    NotifyBegin(request);
    Perform(request, method, result);
    NotifyEnd(request);
    return result;
}

CCheckResult CCheckProtocol::Check(const CString& url, std::int32_t method)
{
    return Check(CCheckRequest(url), method);
}

void CCheckProtocol::AddProtocolListener(CCheckProtocolListener* listener)
{
    m_listeners.push_back(listener);
}

void CCheckProtocol::RemoveProtocolListener(CCheckProtocolListener* listener)
{
    // Removes every entry equal to the listener, so one added twice goes at once; one never added
    // leaves the list unchanged.
    m_listeners.erase(
        std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}
