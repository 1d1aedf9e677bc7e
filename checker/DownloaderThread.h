// The page-save worker. For each job it fetches the page (from the captured
// content, the browser cache or the network), lets its filter rewrite the
// page's links, writes the page below the save folder and queues a job for
// each linked page or resource that the filter asks to download. The run
// grows while it goes on, which is why page-save runs keep idle workers.
//
// What a run must never do, and how it is kept from it:
// - write outside the save folder: every name is checked part by part and
//   its final place on disk is resolved, links and all, before it is
//   written, always atomically;
// - replace a good saved copy with an error page: only a page fetched whole
//   and successfully is written, and a job's local name is set only once its
//   file is written;
// - hold a file of any size: a page or resource larger than the run's limit
//   is not saved and is reported;
// - run without end: each URL is fetched once per run, a chain of frames,
//   style sheets or pages read as HTML ends a few steps below the save
//   level, and a page with its resources and frames is saved within one
//   transfer time limit of their running (a part started later fails at
//   once);
// - grow without bound: a run holds at most its bound of jobs and writes at
//   most its bound of bytes. The first time a bound is reached the log says
//   so; a page whose links were left for it, and each job not saved for it,
//   say so in their results.
// A fetch that fails with a reason, and a page not saved, say why in the
// log as well as in the job's result.
#pragma once

#include "checker/CheckerThread.h"
#include "checker/DownloaderConfig.h"
#include "checker/HTMLFilter.h"
#include "checker/HttpProtocol.h"
#include "checker/WebPage.h"
#include "foundation/UrlParts.h"
#include "model/CheckResult.h"
#include "platform/text/CString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The browser's URL cache.
class CIECache
{
public:
    // The whole entry for the URL; FALSE, with `bytes` unchanged, when there
    // is none, its record does not fit 4096 bytes, it is larger than
    // `maxBytes` or it cannot be read.
    static BOOL ReadEntry(const CString& url, std::vector<BYTE>& bytes, std::size_t maxBytes);
};

enum class PageWriteOutcome
{
    Written,
    // The name leads outside the save folder, or a link below it does.
    OutsideFolder,
    // The name has no file part, or a part too long for the disk.
    BadName,
    FolderFailed,
    WriteFailed,
};

// Writes the bytes atomically to `localName` ("/"-separated) below `folder`
// (which ends in the separator), creating the folders on the way.
PageWriteOutcome WritePageFile(
    const CString& folder, const CString& localName, const std::vector<BYTE>& body);

class CDownloaderThread : public CCheckerThread<CWebPage>
{
public:
    // How many steps below the save level a chain of jobs may still go:
    // frames in frames, style sheets importing style sheets, resources that
    // turn out to be pages. Far more than real pages nest.
    static constexpr std::int32_t kMaxNesting = 8;

    CDownloaderThread();
    ~CDownloaderThread() override;

    // The filter that rewrites this worker's pages; owned.
    void SetFilter(CHTMLFilter* filter) { m_filter.reset(filter); }
    CHTMLFilter* GetFilter() const { return m_filter.get(); }

    // A worker of the same run with this worker's connection settings and a
    // fresh filter over the same run settings.
    CCheckerThread<CWebPage>* Clone() override;
    // Fills the result with the current job's page: its captured content,
    // the browser cache's copy, or the network's answer. TRUE when that is
    // RESULT_OK.
    virtual BOOL Fetch(CCheckResult& result);
    // TRUE once the run's stop event is set; FALSE while no event was given.
    virtual BOOL IsStopRequested() { return IsStopEventSet(); }
    // Appends the job to the run's queue (which owns it from then on).
    virtual void PushJob(CWebPage* job);

    BOOL IsRunning() override { return !IsStopRequested(); }

    using CCheckerThread<CWebPage>::Check;
    // Downloads, rewrites and saves one job, queueing what it links to.
    CCheckResult Check(CWebPage* job) override;
    BOOL IsActive() override { return !IsStopRequested(); }
    void Abort() override;
    void SetUseProxy(BOOL useProxy) override { m_http.SetUseProxy(useProxy); }
    void SetProxyAddress(const CString& address) override { m_http.SetProxyAddress(address); }
    void SetProxyPort(int port) override { m_http.SetProxyPort(port); }
    void SetUser(const CString& user) override { m_http.SetUser(user); }
    void SetPassword(const CString& password) override { m_http.SetPassword(password); }
    void SetTimeout(int milliseconds) override { m_http.SetTimeout(milliseconds); }
    void SetStopEvent(CEvent* stopEvent) override;
    void SetUserAgent(const CString& userAgent) override { m_http.SetUserAgent(userAgent); }
    void SetTransferTimeLimit(int milliseconds) override
    {
        m_http.SetTransferTimeLimit(milliseconds);
    }
    void BeginDeadline() override { m_http.BeginDeadline(); }
    void BeginDeadlineAt(std::chrono::steady_clock::time_point deadline) override
    {
        m_http.BeginDeadlineAt(deadline);
    }
    void EndDeadline() override { m_http.EndDeadline(); }

    CHTTPProtocol m_http;
    // The request of the job being saved.
    CCheckRequest m_baseRequest;

private:
    CDownloaderConfig* GetSettings() const;
    // Saves the fetched page; TRUE when its file was written.
    BOOL SavePage(CWebPage& job, CCheckResult& result);
    // Queues a job for each record that fetches (the page's list gives each
    // URL to one) whose URL no job of the run has yet, while the run's bound
    // of jobs leaves room; the result says when it did not.
    void QueueLinkedJobs(
        const CWebPage& job, const std::vector<LinkRecord>& links, CCheckResult& result);
    // The job's page could not be fetched: the log says why, as the result
    // does (the run's log line of each job says only that it ended).
    void ReportFailedFetch(const CCheckResult& result);
    // The job is not saved because the run has written all it may.
    void ReportByteBound(CCheckResult& result);
    // The job is not saved because its file would pass the size limit.
    void ReportTooLarge(std::size_t limit, CCheckResult& result);

    std::unique_ptr<CHTMLFilter> m_filter;
    // Set by Abort, on the thread that stops the run: the filter of a large
    // page watches it, so that a stop does not wait for the page's end.
    std::atomic<bool> m_aborted {false};
};
