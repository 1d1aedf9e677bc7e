#include "checker/HttpProtocol.h"

#include "checker/RegexpTemplate.h"
#include "foundation/UrlUtils.h"

#include <vector>

namespace {

bool IsRedirectStatus(std::int32_t status)
{
    return IsMovedPermanentlyStatus(status) || IsMovedTemporarilyStatus(status);
}

bool IsWebScheme(INTERNET_SCHEME scheme)
{
    return scheme == INTERNET_SCHEME_HTTP || scheme == INTERNET_SCHEME_HTTPS;
}

// The request a redirect leads to. Its escapes go out as the server wrote
// them, as a browser sends them: "%0d%0a" in a location is part of the
// address, never a line break of the request. Only requested, it may be
// longer than an address the program keeps.
CCheckRequest RedirectRequest(const CString& target)
{
    return CCheckRequest(target, UrlEscapes::Kept, UrlLength::Any);
}

// Where a redirect leads: its location as it is when that is a whole URL,
// otherwise read against the URL of the request that got it, as browsers
// do ("/a/new", "../new", "new?x=1", "//host:port/path"). Empty when the
// answer names no location.
CString RedirectTarget(const CCheckRequest& from, const CString& location)
{
    if (location.IsEmpty() || RedirectRequest(location).valid)
        return location;
    return CombineUrl(from.url, location, 0, UrlLength::Any);
}

// Clears the chain's start when Trace ends, however it ends.
class CChainScope
{
public:
    CChainScope(std::optional<CCheckRequest>& chainStart, const CCheckRequest& request)
        : m_chainStart(chainStart)
    {
        m_chainStart = request;
    }
    ~CChainScope() { m_chainStart.reset(); }
    CChainScope(const CChainScope&) = delete;
    CChainScope& operator=(const CChainScope&) = delete;

private:
    std::optional<CCheckRequest>& m_chainStart;
};

} // namespace

CCheckResult CHTTPProtocol::Trace(const CCheckRequest& request, std::int32_t method)
{
    const CChainScope chain(m_chainStart, request);
    // A chain of slow answers ends within one transfer time limit.
    const CDeadlineScope deadline(*this);
    CCheckRequest current = request;
    std::vector<CCheckResult> results;
    // Where each redirect of the chain leads, as a whole URL.
    std::vector<CString> targets;
    for (;;) {
        results.push_back(Check(current, method));
        const CCheckResult& answer = results.back();
        if (!IsRedirectStatus(answer.httpStatus))
            break;
        targets.push_back(RedirectTarget(current, answer.location));
        // The fragment of a target is the client's own: it never goes out.
        CCheckRequest next = RedirectRequest(RemoveUrlFragment(targets.back()));
        if (!next.valid || !IsWebScheme(next.schemeNumber) || !IsActive()
            || results.size() >= static_cast<std::size_t>(kMaxChainRequests))
            break;
        current = next;
    }
    if (results.size() == 1)
        return results.front();

    // The address the entry is then checked at is one a check can read:
    // a permanent move to one whose escapes read as control characters, or
    // one longer than an entry's address may be, is followed, but not
    // recorded. The result names the second, so that the user hears why
    // the entry's address stays.
    CString finalUrl;
    CString unkeptFinalUrl;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!IsMovedPermanentlyStatus(results[i].httpStatus))
            break;
        const CCheckRequest target(targets[i]);
        if (!target.valid) {
            if (CCheckRequest(targets[i], UrlEscapes::Decoded, UrlLength::Any).valid)
                unkeptFinalUrl = targets[i];
            break;
        }
        finalUrl = target.url;
    }
    CCheckResult merged = results.back();
    merged.finalUrl = finalUrl;
    merged.unkeptFinalUrl = unkeptFinalUrl;
    return merged;
}

HINTERNET CHTTPProtocol::Connect(HINTERNET session, const CCheckRequest& request)
{
    return Proxy().ConnectHttp(session, request);
}

BOOL CHTTPProtocol::ShouldRetry(const CCheckResult& result)
{
    if (m_credentialsRequested || result.httpStatus != 401 || !m_atCredentialOrigin)
        return FALSE;
    m_credentialsRequested = TRUE;
    return TRUE;
}

void CHTTPProtocol::Execute(const CCheckRequest& request, std::int32_t method, CCheckResult& result)
{
    m_atCredentialOrigin = IsSameOrigin(request, m_chainStart ? *m_chainStart : request);
    m_nextMatchSize = 0;
    m_matchGivenUp = FALSE;
    HINTERNET requestHandle = nullptr;
    BOOL sent = FALSE;
    if (IsActive()) {
        requestHandle = Proxy().OpenRequest(ConnectionHandle(), request, method);
        if (!requestHandle)
            AfxThrowInternetException(0);
        SetRequestHandle(requestHandle);
        if (IsActive())
            sent
                = Proxy().SendRequest(requestHandle, m_credentialsRequested && m_atCredentialOrigin,
                    m_user, m_password, m_extraHeader, m_optionalData);
    }
    if (sent)
        Proxy().Execute(requestHandle, request, method, result, *this);
    else
        result.resultCode = RESULT_ERRORUNKNOWN;
}

int CHTTPProtocol::OnData(const CCheckRequest& request, const std::vector<BYTE>& body)
{
    if (!IsActive())
        return DATA_STOP;
    if (!m_matchSettings.search.IsEmpty() && !m_matchGivenUp && body.size() >= m_nextMatchSize) {
        const RegexpSearchResult found = ApplyRegexpTemplate(m_matchSettings,
            CString(std::string(reinterpret_cast<const char*>(body.data()), body.size())));
        if (IsMatchResultValid(m_matchSettings, found))
            return DATA_ENOUGH;
        // A search that ran out of time would only run out again on more text.
        m_matchGivenUp = found.cutOff;
        m_nextMatchSize = body.size() + body.size() / 2;
    }
    NotifyProgress(request, static_cast<std::int32_t>(body.size()));
    return DATA_CONTINUE;
}
