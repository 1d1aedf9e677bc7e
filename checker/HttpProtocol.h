// The protocol of "http:" and "https:" URLs. It sends HEAD or GET without
// letting the network layer follow redirects, follows up to ten itself
// (Trace), repeats a request once with credentials when the server asks for
// them, and can stop reading a body as soon as a regular expression matched.
#pragma once

#include "checker/InternetProtocol.h"
#include "checker/RegexpSearchSettings.h"
#include "checker/WinInetProxy.h"

#include <cstddef>
#include <optional>

class CHTTPProtocol : public CInternetProtocol, public CTracePolicy
{
public:
    // The longest redirect chain Trace follows, counted in requests.
    static constexpr int kMaxChainRequests = 10;

    // When the search expression is not empty, reading a GET body stops at
    // its first valid match.
    void SetMatchSettings(const RegexpSearchSettings& settings) { m_matchSettings = settings; }
    // Header lines sent with every request ("If-Modified-Since: ...").
    void SetExtraHeader(const CString& header) { m_extraHeader = header; }
    // Reading a GET body stops once it holds this many bytes (a piece more
    // at most); a page save reads further than a check.
    void SetBodyLimit(std::size_t bytes) { m_bodyLimit = bytes; }
    std::size_t GetBodyLimit() override { return m_bodyLimit; }

    // Checks the URL and the redirects it leads to (301, 302 and 307 to
    // another HTTP or HTTPS URL, a relative location read against the URL
    // that answered it, asked for without their fragment), all within one
    // transfer time limit. The result is the last answer's; its final URL is
    // where an unbroken leading run of permanent redirects ended, empty when
    // the chain started otherwise or had one request.
    CCheckResult Trace(const CCheckRequest& request, std::int32_t method);

    HINTERNET Connect(HINTERNET session, const CCheckRequest& request) override;
    // A first 401 from the server whose URL was checked asks for the same
    // request again, with the user and password from then on. Another
    // server's 401 is final: credentials never leave the checked URL's
    // scheme, host and port.
    BOOL ShouldRetry(const CCheckResult& result) override;
    void Execute(const CCheckRequest& request, std::int32_t method, CCheckResult& result) override;
    // The early stop. The expression is tried on the first piece, then only
    // once the body has grown by half since the last try (so a large page is
    // not searched over and over), and no more after a search was given up.
    int OnData(const CCheckRequest& request, const std::vector<BYTE>& body) override;
    BOOL IsActive() override { return CInternetProtocol::IsActive(); }

private:
    RegexpSearchSettings m_matchSettings {CString(), CString(), 0, CString(), FALSE, FALSE};
    BOOL m_credentialsRequested = FALSE;
    CString m_extraHeader;
    // Sent after the headers; no check fills it.
    CString m_optionalData;
    std::size_t m_bodyLimit = CWinInetProxy::kMaxBodySize;

    // The request whose scheme, host and port may receive the credentials:
    // the first of the chain that Trace follows, else the request itself.
    std::optional<CCheckRequest> m_chainStart;
    // The request being executed goes to that origin.
    BOOL m_atCredentialOrigin = FALSE;
    // The early stop of the request being read.
    std::size_t m_nextMatchSize = 0;
    BOOL m_matchGivenUp = FALSE;
};
