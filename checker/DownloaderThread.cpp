#include "checker/DownloaderThread.h"

#include "checker/BoundedRegexSearch.h"
#include "checker/CheckerLog.h"
#include "checker/ClassifyRequestUrl.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/UrlUtils.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/inet/WinInet.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace {

// The record the cache fills must fit this buffer, as the system's own
// reader asks of it.
constexpr DWORD kCacheEntryInfoSize = 4096;

class CCacheStream
{
public:
    explicit CCacheStream(HANDLE_CACHE_STREAM stream)
        : m_stream(stream)
    {
    }
    ~CCacheStream()
    {
        if (m_stream)
            UnlockUrlCacheEntryStream(m_stream, 0);
    }
    CCacheStream(const CCacheStream&) = delete;
    CCacheStream& operator=(const CCacheStream&) = delete;
    HANDLE_CACHE_STREAM Get() const { return m_stream; }

private:
    HANDLE_CACHE_STREAM m_stream;
};

bool IsInsideFolder(const CString& realPath, const CString& realFolder)
{
    if (realFolder == "/")
        return true;
    return realPath == realFolder || realPath.Str().rfind(realFolder.Str() + "/", 0) == 0;
}

// The path resolves, links and all, to a place inside the folder.
bool ResolvesInside(const CString& path, const CString& realFolder)
{
    CString realPath;
    return GetRealPath(path, realPath) && IsInsideFolder(realPath, realFolder);
}

// The result says why the page was not saved, and so does the log.
void ReportUnsaved(const CString& line, CCheckResult& result)
{
    result.resultCode = RESULT_ERRORSAVE;
    result.message = line;
    WriteCheckerLog(line);
}

// One job's time on its page's clock, from its start to its end.
class CClockRun
{
public:
    explicit CClockRun(CPageClock* clock)
        : m_clock(clock)
    {
        if (m_clock)
            m_deadline = m_clock->Start();
    }
    ~CClockRun()
    {
        if (m_clock)
            m_clock->Stop();
    }
    CClockRun(const CClockRun&) = delete;
    CClockRun& operator=(const CClockRun&) = delete;
    const std::optional<std::chrono::steady_clock::time_point>& Deadline() const
    {
        return m_deadline;
    }

private:
    CPageClock* m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
};

} // namespace

BOOL CIECache::ReadEntry(const CString& url, std::vector<BYTE>& bytes, std::size_t maxBytes)
{
    alignas(INTERNET_CACHE_ENTRY_INFOA) BYTE buffer[kCacheEntryInfoSize];
    auto* info = reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOA>(buffer);
    DWORD infoSize = sizeof buffer;
    const CCacheStream stream(RetrieveUrlCacheEntryStreamA(url, info, &infoSize, TRUE, 0));
    if (!stream.Get() || info->dwSizeHigh != 0 || info->dwSizeLow > maxBytes)
        return FALSE;
    std::vector<BYTE> entry(info->dwSizeLow);
    DWORD length = info->dwSizeLow;
    if (!ReadUrlCacheEntryStream(stream.Get(), 0, entry.data(), &length, 0))
        return FALSE;
    entry.resize(std::min<std::size_t>(length, entry.size()));
    bytes = std::move(entry);
    return TRUE;
}

PageWriteOutcome WritePageFile(
    const CString& folder, const CString& localName, const std::vector<BYTE>& body)
{
    // The names come from URLs of other people's pages: no part may climb
    // out, and each must fit the disk, where most double-byte characters
    // take three bytes.
    if (localName.IsEmpty() || localName[0] == '/')
        return PageWriteOutcome::OutsideFolder;
    if (localName[localName.GetLength() - 1] == '/')
        return PageWriteOutcome::BadName;
    std::vector<CString> parts;
    for (const CString& part : SplitString(localName, "/")) {
        if (part == "." || part == "..")
            return PageWriteOutcome::OutsideFolder;
        if (GetFileSystemNameLength(part) > MAX_FILE_NAME_BYTES)
            return PageWriteOutcome::BadName;
        parts.push_back(part);
    }
    if (parts.empty())
        return PageWriteOutcome::BadName;

    CString path = folder;
    AddTrailingChar(path, '/');
    CString realFolder;
    if (!EnsureDirectory(path) || !GetRealPath(path, realFolder))
        return PageWriteOutcome::FolderFailed;
    // A link below the save folder may lead anywhere: each folder on the way
    // is checked before anything is made in it.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        path += parts[i];
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryA(path, nullptr);
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return PageWriteOutcome::FolderFailed;
        if (!ResolvesInside(path, realFolder))
            return PageWriteOutcome::OutsideFolder;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return PageWriteOutcome::FolderFailed;
        path += '/';
    }
    path += parts.back();
    // The replacement follows a link to the file it leads to.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && !ResolvesInside(path, realFolder))
        return PageWriteOutcome::OutsideFolder;
    // A site saves hundreds of new files: waiting for the disk after each
    // would take longer than fetching them. A saved copy that replaces an
    // earlier one still waits.
    if (!WriteFileAtomically(path, body.data(), body.size(), AtomicFlush::WhenReplacing))
        return PageWriteOutcome::WriteFailed;
    return PageWriteOutcome::Written;
}

CDownloaderThread::CDownloaderThread() = default;

CDownloaderThread::~CDownloaderThread() = default;

CCheckerThread<CWebPage>* CDownloaderThread::Clone()
{
    auto* clone = new CDownloaderThread;
    ShareRunWith(*clone);
    clone->m_http.SetTimeout(m_http.GetTimeout());
    clone->m_http.SetUseProxy(m_http.GetUseProxy());
    clone->m_http.SetProxyAddress(m_http.GetProxyAddress());
    clone->m_http.SetProxyPort(m_http.GetProxyPort());
    clone->m_http.SetUserAgent(m_http.GetUserAgent());
    clone->m_http.SetTransferTimeLimit(m_http.GetTransferTimeLimit());
    if (m_filter)
        clone->SetFilter(m_filter->Clone());
    return clone;
}

void CDownloaderThread::Abort()
{
    m_aborted = true;
    m_http.Abort();
}

void CDownloaderThread::SetStopEvent(CEvent* stopEvent)
{
    CCheckerThread<CWebPage>::SetStopEvent(stopEvent);
    m_http.SetStopEvent(stopEvent);
}

CDownloaderConfig* CDownloaderThread::GetSettings() const
{
    return dynamic_cast<CDownloaderConfig*>(m_config);
}

CCheckResult CDownloaderThread::Check(CWebPage* job)
{
    // A page, the redirects it leads to and the parts its save brings in
    // within one transfer time limit: a part started once the page has used
    // its time fails at once, one under way gets what is left.
    const int timeLimit = m_http.GetTransferTimeLimit();
    if (!job->clock && timeLimit > 0)
        job->clock = std::make_shared<CPageClock>(std::chrono::milliseconds(timeLimit));
    const CClockRun running(job->clock.get());
    const CDeadlineScope deadline(*this, running.Deadline());
    CCheckResult result;
    m_item = job;
    // A linked job comes with the name its page gave the link; the job names
    // a file only once that file is written, so that a failed job never
    // points an entry at a file that is not there.
    const CString proposedName = job->localName;
    job->localName.Empty();
    m_baseRequest = CCheckRequest(RemoveUrlFragment(job->url));
    result.url = m_baseRequest.url;
    switch (ClassifyRequestUrl(m_baseRequest)) {
    case REQUEST_URL_WEB:
        break;
    case REQUEST_URL_LOCAL:
        job->localName = m_baseRequest.url;
        result.resultCode = RESULT_OK;
        return result;
    default:
        result.resultCode = RESULT_ERRORUNKNOWNSERVICE;
        return result;
    }

    CDownloaderConfig* settings = GetSettings();
    if (!settings || !m_filter
        || !m_filter->MapUrl(
            m_baseRequest, proposedName, job->content.empty() ? FALSE : TRUE, job->level)) {
        result.resultCode = RESULT_ERRORBADURL;
        return result;
    }
    if (job->level == 0 && !settings->IsFollowOffsiteLinks()) {
        SiteEntry site {m_filter->GetFolderUrl(), CString(), CString()};
        if (job->needAuthentication) {
            site.user = job->user;
            site.password = job->password;
        }
        settings->AddSite(site);
    }
    // Set for every job, so that a page off the sites sends nothing of the
    // page before it.
    CString user;
    CString password;
    settings->GetSiteCredentials(RemoveUrlCredentials(m_baseRequest.url), user, password);
    SetUser(user);
    SetPassword(password);

    const std::size_t fileLimit = settings->GetFileSizeLimit();
    const std::uint64_t bytesLeft = settings->GetBytesLeft();
    if (bytesLeft == 0) {
        ReportByteBound(result);
        return result;
    }
    // Nothing is read beyond what the run may still write.
    const std::size_t limit
        = static_cast<std::size_t>(std::min<std::uint64_t>(fileLimit, bytesLeft));
    // One byte past the limit tells a file of exactly the limit from a
    // larger one.
    m_http.SetBodyLimit(limit + 1);
    if (!Fetch(result))
        ReportFailedFetch(result);
    if (result.body.size() > limit) {
        // Nothing of it is kept, and it need not travel to the listeners.
        result.body.clear();
        result.body.shrink_to_fit();
        if (result.resultCode == RESULT_OK && limit < fileLimit)
            ReportByteBound(result);
        else if (result.resultCode == RESULT_OK)
            ReportTooLarge(limit, result);
    }
    // An error page never takes the place of a saved copy, nor does an
    // empty answer: nothing is written for it and the job names no file.
    if (result.resultCode != RESULT_OK || result.body.empty())
        return result;

    // The page is held once at a time: the body goes to the filter, what
    // it gives back takes the body's place.
    std::vector<LinkRecord> links;
    std::string output;
    {
        // Abort comes also when the thread is made; a run's stop sets the
        // stop event first, so none is missed.
        m_aborted = false;
        if (IsStopRequested())
            m_aborted = true;
        const CSearchStop stop(m_aborted);
        std::string body(result.body.begin(), result.body.end());
        result.body = std::vector<BYTE>();
        m_filter->Filter(job->linkKind, result.headers, std::move(body), output, links);
    }
    // A page stopped with the run is neither saved nor followed.
    if (IsStopRequested()) {
        result.resultCode = RESULT_ERRORUNKNOWN;
        return result;
    }
    // Converting or rewriting a page may make it larger than what was read.
    if (m_filter->IsOutputTooLarge() || output.size() > fileLimit) {
        ReportTooLarge(fileLimit, result);
        return result;
    }
    result.body.assign(output.begin(), output.end());
    output = std::string();
    // Other workers may have written meanwhile.
    if (!settings->TakeBytes(result.body.size())) {
        result.body.clear();
        ReportByteBound(result);
        return result;
    }
    if (SavePage(*job, result))
        QueueLinkedJobs(*job, links, result);
    return result;
}

BOOL CDownloaderThread::Fetch(CCheckResult& result)
{
    const CDownloaderConfig* settings = GetSettings();
    if (m_item && !m_item->content.empty()) {
        result.body = m_item->content;
        result.headers = kCapturedPageHeaders;
        result.resultCode = RESULT_OK;
    } else if (settings && settings->useBrowserCache
        && CIECache::ReadEntry(m_baseRequest.url, result.body, settings->GetFileSizeLimit())) {
        result.resultCode = RESULT_OK;
    } else {
        result = m_http.Trace(m_baseRequest, REQUEST_GET);
    }
    return result.resultCode == RESULT_OK ? TRUE : FALSE;
}

BOOL CDownloaderThread::SavePage(CWebPage& job, CCheckResult& result)
{
    const CString folder = GetSettings()->GetFolder();
    const CString name = m_filter->GetLocalName();
    CString path = folder;
    AddTrailingChar(path, '/');
    path += name;
    const char* reason = "";
    switch (WritePageFile(folder, name, result.body)) {
    case PageWriteOutcome::Written:
        job.localName = name;
        return TRUE;
    case PageWriteOutcome::OutsideFolder:
        reason = "保存先フォルダの外になるため保存しません";
        break;
    case PageWriteOutcome::BadName:
        reason = "ファイル名が長すぎるか使えないため保存できません";
        break;
    case PageWriteOutcome::FolderFailed:
        reason = "フォルダを作成できないため保存できません";
        break;
    case PageWriteOutcome::WriteFailed:
        reason = "ファイルを書き込めないため保存できません";
        break;
    }
    CString line;
    line.Format("%s: %s", reason, path.GetString());
    ReportUnsaved(line, result);
    return FALSE;
}

void CDownloaderThread::ReportFailedFetch(const CCheckResult& result)
{
    // A stopped run, or an answer that is an error page, says nothing more
    // than its code.
    if (result.message.IsEmpty() || IsStopRequested())
        return;
    CString line;
    line.Format(
        "%s: %s", result.message.GetString(), RemoveUrlCredentials(m_baseRequest.url).GetString());
    WriteCheckerLog(line);
}

void CDownloaderThread::ReportTooLarge(std::size_t limit, CCheckResult& result)
{
    CString line;
    line.Format("%uバイトを超えるため保存しません: %s", static_cast<unsigned>(limit),
        RemoveUrlCredentials(m_baseRequest.url).GetString());
    ReportUnsaved(line, result);
}

void CDownloaderThread::ReportByteBound(CCheckResult& result)
{
    CDownloaderConfig* settings = GetSettings();
    CString line;
    line.Format("保存するデータ量が上限(%lluバイト)に達したため保存しません: %s",
        static_cast<unsigned long long>(settings->byteLimit),
        RemoveUrlCredentials(m_baseRequest.url).GetString());
    result.resultCode = RESULT_ERRORSAVE;
    result.message = line;
    if (settings->NoteBoundReached(RunBound::Bytes))
        WriteCheckerLog(line);
}

void CDownloaderThread::QueueLinkedJobs(
    const CWebPage& job, const std::vector<LinkRecord>& links, CCheckResult& result)
{
    CDownloaderConfig* settings = GetSettings();
    // Read before the queue lock: the two locks are never held together.
    const std::int32_t deepest = settings->GetLevel() + kMaxNesting;
    const std::size_t jobLimit = static_cast<std::size_t>(std::max(settings->jobLimit, 0));
    std::vector<std::unique_ptr<CWebPage>> jobs;
    // The page's list gave each URL to fetch to one record.
    for (const LinkRecord& link : links) {
        if (!link.fetch)
            continue;
        const CString url = RemoveUrlFragment(link.absoluteUrl);
        if (job.level >= deepest) {
            CString line;
            line.Format("リンクの入れ子が深すぎるためダウンロードしません: %s", url.GetString());
            WriteCheckerLog(line);
            continue;
        }
        auto linked = std::make_unique<CWebPage>(url, std::vector<BYTE>());
        linked->localName = link.localName;
        linked->level = job.level + 1;
        linked->linkKind = link.kind;
        // A linked page is saved as a page of its own, in its own time.
        if (link.kind != LINK_ANCHOR && link.kind != LINK_AREA)
            linked->clock = job.clock;
        jobs.push_back(std::move(linked));
    }
    if (jobs.empty() || !m_queue)
        return;
    std::size_t left = 0;
    {
        CSingleLock guard(&m_queue->lock);
        if (!guard.Lock())
            return;
        // The whole queue, jobs already saved included: each URL once per run.
        for (std::unique_ptr<CWebPage>& linked : jobs) {
            if (settings->queuedUrls.IsQueued(m_queue->items, linked->url))
                continue;
            if (m_queue->items.size() >= jobLimit) {
                ++left;
                continue;
            }
            m_queue->items.push_back(linked.get());
            linked.release();
        }
    }
    if (left == 0)
        return;
    CString line;
    line.Format("ジョブ数が上限(%d件)に達したため、%u件のリンク先をダウンロードしません: %s",
        static_cast<int>(settings->jobLimit), static_cast<unsigned>(left),
        RemoveUrlCredentials(job.url).GetString());
    result.message = line;
    if (settings->NoteBoundReached(RunBound::Jobs))
        WriteCheckerLog(line);
}

void CDownloaderThread::PushJob(CWebPage* job)
{
    std::unique_ptr<CWebPage> owned(job);
    if (!owned || !m_queue)
        return;
    CSingleLock guard(&m_queue->lock);
    if (!guard.Lock())
        return;
    m_queue->items.push_back(owned.get());
    owned.release();
}
