// The link-check worker. For each bookmark node it picks the protocol by the
// scheme of the node's check URL, applies the node's authentication and
// update-detection settings, and judges from the answers whether the page
// was updated: by its date, by its size or by a regular expression over its
// text, HEAD first and GET second as the node allows.
//
// The worker owns an HTTP, an FTP and a file protocol. It is a template over
// the two network protocols so that it can be run over stand-ins; what it
// needs of the HTTP protocol beyond the protocol interface is its early-stop
// settings (SetMatchSettings), its extra request header (SetExtraHeader) and
// its redirect-following check (Trace).
#pragma once

#include "checker/BoundedRegexSearch.h"
#include "checker/CheckProtocol.h"
#include "checker/CheckerLog.h"
#include "checker/CheckerThread.h"
#include "checker/FileProtocol.h"
#include "checker/PageText.h"
#include "checker/RegexpSearchSettings.h"
#include "foundation/QuibelConfig.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlUtils.h"
#include "model/CheckResult.h"
#include "model/QbObject.h"
#include "platform/text/CString.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// The requests of a node's check, in order: the forced request kind alone
// when there is one (not 0), else HEAD when the node allows it, then GET when
// it allows it.
std::vector<std::int32_t> GetLinkCheckMethods(std::int32_t forcedMethod, const CQbObject& node);
// The node's expression when it judges by expression, not by size, and its
// match index is 0 (the protocol may then stop reading at the first match);
// otherwise settings without an expression.
RegexpSearchSettings GetEarlyStopSettings(const CQbObject& node);
// "If-Modified-Since: <the node's update time>" for a GET of a node with an
// update time; otherwise empty.
CString GetConditionalHeader(const CQbObject& node, std::int32_t method);
// The node's user and plain password (its stored password passed back
// through the password transform with `passwordKey`) when it asks for
// authentication and its check URL has the scheme, host and port of its URL;
// two empty texts otherwise.
void GetLinkCheckCredentials(
    const CQbObject& node, const CString& passwordKey, CString& user, CString& password);
// Decides from the answer to one request whether the node's page was
// updated, setting the result's time (and, for an expression, its message).
// TRUE ends the node's requests. HEAD judges by date or size, GET by date,
// expression or size, each only when the node allows that request.
BOOL JudgeLinkCheckResult(const CQbObject& node, std::int32_t method, CCheckResult& result);
// The judgement by the node's expression over the body: TRUE with the
// result's time set to the time read from the match, or, when the node does
// not read a time, to now for a matched text other than the node's "MATCH"
// (then the result's message) and to its update time for the same text.
// FALSE for a failed answer, a node that does not judge by expression or an
// empty body; also, with the message REGEX_SEARCH_FAILED_MESSAGE, when
// nothing usable matched.
BOOL DetectUpdateByRegexp(const CQbObject& node, CCheckResult& result);
// A worker's last step on a result: the body goes unless the run keeps
// bodies.
void DropBodyUnlessKept(const CCheckerConfig* config, CCheckResult& result);

template <typename HttpProtocol, typename FtpProtocol>
class CQbCheckerThreadT : public CCheckerThread<CQbObject>
{
public:
    // The password key is read here, on the user-interface thread: worker
    // threads never read the settings record.
    CQbCheckerThreadT()
        : m_passwordKey(CQuibelConfig::Instance().PasswordKey)
    {
    }

    CCheckerThread<CQbObject>* Clone() override;
    virtual CCheckResult CheckHttp();
    virtual CCheckResult CheckFtp();
    virtual CCheckResult CheckFile();
    virtual CCheckResult CheckWithMethod(std::int32_t method);
    // TRUE once the run's stop event is set; FALSE while no event was given.
    virtual BOOL IsStopSignalled() { return IsStopEventSet(); }
    // Adds the listener to each of the three protocols.
    virtual void AddProtocolListener(CCheckProtocolListener* listener);

    // The run's stop event, not the thread's state, ends the item loop.
    BOOL IsRunning() override { return !IsStopSignalled(); }

    using CCheckerThread<CQbObject>::Check;
    // The link check of one node. In a run the node is the worker's own copy
    // of the run's item (CQbChecker); the result goes to the item. With the
    // title or digest of the page when the run asks for it, and without the
    // page's body unless the run keeps bodies.
    CCheckResult Check(CQbObject* node) override;
    // The check by the scheme of the node's check URL.
    virtual CCheckResult CheckByScheme(CQbObject* node);
    BOOL IsActive() override { return !IsStopSignalled(); }
    // The settings and Abort go to the HTTP, the FTP and the file protocol in
    // this order; Abort also gives up the page's text being taken.
    void Abort() override;
    void SetUseProxy(BOOL useProxy) override;
    void SetProxyAddress(const CString& address) override;
    void SetProxyPort(int port) override;
    void SetUser(const CString& user) override;
    void SetPassword(const CString& password) override;
    void SetTimeout(int milliseconds) override;
    void SetStopEvent(CEvent* stopEvent) override;
    void SetUserAgent(const CString& userAgent) override;
    void SetTransferTimeLimit(int milliseconds) override;
    void BeginDeadline() override;
    void EndDeadline() override;

    // The request of the node being checked.
    CCheckRequest m_request;
    // The node of the check in progress, whose settings the requests and the
    // judgement read.
    const CQbObject* m_checked = nullptr;
    HttpProtocol m_http;
    FtpProtocol m_ftp;
    CFILEProtocol m_file;

private:
    // The HTTP, the FTP and the file protocol, in this order.
    template <typename Call> void ForEachProtocol(Call call)
    {
        call(m_http);
        call(m_ftp);
        call(m_file);
    }

    // The settings given through the protocol face, which clones receive.
    std::optional<int> m_timeout;
    std::optional<BOOL> m_useProxy;
    std::optional<CString> m_proxyAddress;
    std::optional<int> m_proxyPort;
    std::optional<CString> m_userAgent;
    std::optional<int> m_transferTimeLimit;
    CString m_passwordKey;
    // Set by Abort, on the thread that stops the run.
    std::atomic<bool> m_aborted {false};
};

template <typename HttpProtocol, typename FtpProtocol>
CCheckerThread<CQbObject>* CQbCheckerThreadT<HttpProtocol, FtpProtocol>::Clone()
{
    auto* clone = new CQbCheckerThreadT;
    ShareRunWith(*clone);
    clone->m_passwordKey = m_passwordKey;
    if (m_timeout)
        clone->SetTimeout(*m_timeout);
    if (m_useProxy)
        clone->SetUseProxy(*m_useProxy);
    if (m_proxyAddress)
        clone->SetProxyAddress(*m_proxyAddress);
    if (m_proxyPort)
        clone->SetProxyPort(*m_proxyPort);
    if (m_userAgent)
        clone->SetUserAgent(*m_userAgent);
    if (m_transferTimeLimit)
        clone->SetTransferTimeLimit(*m_transferTimeLimit);
    return clone;
}

template <typename HttpProtocol, typename FtpProtocol>
CCheckResult CQbCheckerThreadT<HttpProtocol, FtpProtocol>::Check(CQbObject* node)
{
    CCheckResult result = CheckByScheme(node);
    if (result.resultCode == RESULT_OK && !result.unkeptFinalUrl.IsEmpty()) {
        CString line;
        line.Format("ページの移動先のURLが長すぎるため、チェックするURLを変更しませんでした: %s",
            RemoveUrlCredentials(m_request.url).GetString());
        WriteCheckerLog(line);
    }
    // Taken here rather than where the result is applied: on a large or
    // hostile page it takes seconds, which the window's thread never spends
    // (nor waits for when it stops the run).
    if (m_config && m_config->pageText != PAGE_TEXT_NONE) {
        // Abort comes also when the thread is made; a run's stop sets the
        // stop event first, so none is missed.
        m_aborted = false;
        if (IsStopSignalled())
            m_aborted = true;
        const CSearchStop stop(m_aborted);
        result.pageText = PageTextOfResult(result, m_config->pageText);
        // A page that could not be read leaves its entry as it was: the log
        // says why, as a page save's does (an error page and a stopped run
        // say nothing more than their code).
        const bool fetch
            = m_config->pageText == PAGE_TEXT_TITLE || m_config->pageText == PAGE_TEXT_DIGEST;
        if (fetch && result.resultCode != RESULT_OK && !result.message.IsEmpty() && !m_aborted)
            WriteCheckerLog(result.message + ": " + RemoveUrlCredentials(m_request.url));
    }
    DropBodyUnlessKept(m_config, result);
    return result;
}

template <typename HttpProtocol, typename FtpProtocol>
CCheckResult CQbCheckerThreadT<HttpProtocol, FtpProtocol>::CheckByScheme(CQbObject* node)
{
    // Not the item the listeners know (m_item): in a run, that is never read
    // here.
    m_checked = node;
    // Every request of the node, HEAD and GET and their redirects, within
    // one transfer time limit.
    const CDeadlineScope deadline(*this);
    CCheckResult result;
    m_request = CCheckRequest(RemoveUrlFragment(node->GetCheckURLOrURL()));
    if (!m_request.valid) {
        result.resultCode = RESULT_ERRORBADURL;
        return result;
    }
    // Set before every check, so that a node without authentication sends
    // nothing of the node checked before it.
    CString user;
    CString password;
    GetLinkCheckCredentials(*node, m_passwordKey, user, password);
    SetUser(user);
    SetPassword(password);
    switch (m_request.schemeNumber) {
    case INTERNET_SCHEME_FTP:
        return CheckFtp();
    case INTERNET_SCHEME_HTTP:
    case INTERNET_SCHEME_HTTPS:
        return CheckHttp();
    case INTERNET_SCHEME_FILE:
        return CheckFile();
    default:
        result.resultCode = RESULT_ERRORUNKNOWNSERVICE;
        return result;
    }
}

template <typename HttpProtocol, typename FtpProtocol>
CCheckResult CQbCheckerThreadT<HttpProtocol, FtpProtocol>::CheckHttp()
{
    const CQbObject& node = *m_checked;
    CCheckResult result;
    for (std::int32_t method : GetLinkCheckMethods(m_config ? m_config->forcedMethod : 0, node)) {
        if (!IsRunning())
            break;
        result = CheckWithMethod(method);
        if (JudgeLinkCheckResult(node, method, result))
            break;
        result.time = 0;
    }
    return result;
}

template <typename HttpProtocol, typename FtpProtocol>
CCheckResult CQbCheckerThreadT<HttpProtocol, FtpProtocol>::CheckFtp()
{
    return m_ftp.Check(m_request, REQUEST_FTP);
}

template <typename HttpProtocol, typename FtpProtocol>
CCheckResult CQbCheckerThreadT<HttpProtocol, FtpProtocol>::CheckFile()
{
    return m_file.Check(m_request, REQUEST_LOCAL);
}

template <typename HttpProtocol, typename FtpProtocol>
CCheckResult CQbCheckerThreadT<HttpProtocol, FtpProtocol>::CheckWithMethod(std::int32_t method)
{
    if (!m_config || !m_config->ignoreItemSettings) {
        m_http.SetMatchSettings(GetEarlyStopSettings(*m_checked));
        m_http.SetExtraHeader(GetConditionalHeader(*m_checked, method));
    }
    return m_http.Trace(m_request, method);
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::AddProtocolListener(
    CCheckProtocolListener* listener)
{
    ForEachProtocol([&](auto& protocol) { protocol.AddProtocolListener(listener); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::Abort()
{
    m_aborted = true;
    ForEachProtocol([](auto& protocol) { protocol.Abort(); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetUseProxy(BOOL useProxy)
{
    m_useProxy = useProxy;
    ForEachProtocol([&](auto& protocol) { protocol.SetUseProxy(useProxy); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetProxyAddress(const CString& address)
{
    m_proxyAddress = address;
    ForEachProtocol([&](auto& protocol) { protocol.SetProxyAddress(address); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetProxyPort(int port)
{
    m_proxyPort = port;
    ForEachProtocol([&](auto& protocol) { protocol.SetProxyPort(port); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetUser(const CString& user)
{
    ForEachProtocol([&](auto& protocol) { protocol.SetUser(user); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetPassword(const CString& password)
{
    ForEachProtocol([&](auto& protocol) { protocol.SetPassword(password); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetTimeout(int milliseconds)
{
    m_timeout = milliseconds;
    ForEachProtocol([&](auto& protocol) { protocol.SetTimeout(milliseconds); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetStopEvent(CEvent* stopEvent)
{
    CCheckerThread<CQbObject>::SetStopEvent(stopEvent);
    ForEachProtocol([&](auto& protocol) { protocol.SetStopEvent(stopEvent); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetUserAgent(const CString& userAgent)
{
    m_userAgent = userAgent;
    ForEachProtocol([&](auto& protocol) { protocol.SetUserAgent(userAgent); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::SetTransferTimeLimit(int milliseconds)
{
    m_transferTimeLimit = milliseconds;
    ForEachProtocol([&](auto& protocol) { protocol.SetTransferTimeLimit(milliseconds); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::BeginDeadline()
{
    ForEachProtocol([](auto& protocol) { protocol.BeginDeadline(); });
}

template <typename HttpProtocol, typename FtpProtocol>
void CQbCheckerThreadT<HttpProtocol, FtpProtocol>::EndDeadline()
{
    ForEachProtocol([](auto& protocol) { protocol.EndDeadline(); });
}
