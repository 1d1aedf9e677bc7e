#include "platform/inet/CurlTransfer.h"

#include "platform/inet/InternetErrors.h"
#include "platform/inet/WinInet.h"
#include "platform/text/Ascii.h"
#include "platform/threads/WinThread.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string_view>

namespace quibel_inet {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait when libcurl names none; a cancel wakes the wait anyway.
constexpr long kLongestWaitMs = 1000;

// Removes the handler when the blocking call ends, on every path.
class CAbortRegistration
{
public:
    explicit CAbortRegistration(std::function<void()> handler)
        : m_id(AddThreadAbortHandler(std::move(handler)))
    {
    }
    ~CAbortRegistration() { RemoveThreadAbortHandler(m_id); }
    CAbortRegistration(const CAbortRegistration&) = delete;
    CAbortRegistration& operator=(const CAbortRegistration&) = delete;

private:
    int m_id;
};

// libcurl ends an answer whose headers pass its own bounds as if the
// connection broke: 300 KiB of an HTTP server's, a proxy's or an FTP
// server's answer, a proxy's answer to a request for a tunnel, a trailer
// line of a chunked body. Only its words tell these from a broken connection.
bool EndedByHeaderBound(CURLcode result, std::string_view text)
{
    // Followed by the sizes.
    constexpr std::string_view tooLarge = "Too large response headers";
    return result == CURLE_RECV_ERROR
        && (text.substr(0, tooLarge.size()) == tooLarge || text == "CONNECT response too large"
            || text == "Out of memory in chunked-encoding");
}

bool IsHostNameByte(char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_';
}

bool IsIpv6Byte(char c)
{
    return HexValue(c) >= 0 || c == ':' || c == '.';
}

// libcurl's global set-up is not safe to run on two threads at once.
void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The shares of the calling thread's connection cache, one for each kind of
// forgiveness, made when a transfer first asks; `live` while the cache lives.
struct CThreadShares
{
    bool live = false;
    std::array<std::shared_ptr<CCurlShare>, kForgivenessKinds> shares;
};
thread_local CThreadShares t_threadShares;

} // namespace

CCurlShare::CCurlShare()
{
    InitCurl();
    m_share = curl_share_init();
    if (!m_share)
        throw std::bad_alloc();
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CCurlShare::Lock);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CCurlShare::Unlock);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    for (curl_lock_data data :
        {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        if (curl_share_setopt(m_share, CURLSHOPT_SHARE, data) != CURLSHE_OK) {
            curl_share_cleanup(m_share);
            throw std::bad_alloc();
        }
    }
}

CCurlShare::~CCurlShare()
{
    // Every transfer that used the share has left it (each holds the share
    // until its easy handle is gone): this closes the idle connections.
    curl_share_cleanup(m_share);
}

std::shared_ptr<CCurlShare> CCurlShare::OfThisThread(unsigned forgiven)
{
    if (!t_threadShares.live || forgiven >= kForgivenessKinds)
        return nullptr;
    std::shared_ptr<CCurlShare>& share = t_threadShares.shares[forgiven];
    if (!share) {
        try {
            share = std::make_shared<CCurlShare>();
        } catch (const std::bad_alloc&) {
            // Without a share the request makes its own connection, as
            // without a cache: slower, never wrong.
        }
    }
    return share;
}

void CCurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
{
    static_cast<CCurlShare*>(self)->m_locks[static_cast<std::size_t>(data)].lock();
}

void CCurlShare::Unlock(CURL*, curl_lock_data data, void* self)
{
    static_cast<CCurlShare*>(self)->m_locks[static_cast<std::size_t>(data)].unlock();
}

CCurlTransfer::CCurlTransfer()
{
    InitCurl();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (!m_easy || !m_multi) {
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_multi)
            curl_multi_cleanup(m_multi);
        throw std::bad_alloc();
    }
    SetOwnOptions();
}

CCurlTransfer::~CCurlTransfer()
{
    if (m_added)
        curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
}

void CCurlTransfer::SetOwnOptions()
{
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &CCurlTransfer::OnConnected);
    curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CCurlTransfer::OnProgress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    m_errorText.fill('\0');
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText.data());
}

void CCurlTransfer::Reset()
{
    if (m_added) {
        curl_multi_remove_handle(m_multi, m_easy);
        m_added = false;
    }
    curl_easy_reset(m_easy);
    // A reset keeps the share; the next transfer chooses again.
    curl_easy_setopt(m_easy, CURLOPT_SHARE, nullptr);
    m_share.reset();
    SetOwnOptions();
    m_finished = false;
    m_result = CURLE_OK;
    m_timeLimit = 0;
    m_connected = false;
    m_downloaded = 0;
    m_uploaded = 0;
}

bool CCurlTransfer::ShareConnectionsOfThisThread(unsigned forgiven)
{
    std::shared_ptr<CCurlShare> share = CCurlShare::OfThisThread(forgiven);
    if (!share)
        return false;
    if (m_ranAlone) {
        // An easy handle that ran a transfer of its own keeps its own TLS
        // session store, which libcurl would drop unfreed for the share's:
        // the share goes to a handle that never had one.
        CURL* fresh = curl_easy_init();
        if (!fresh)
            return false;
        curl_easy_cleanup(m_easy);
        m_easy = fresh;
        m_ranAlone = false;
        SetOwnOptions();
    }
    if (curl_easy_setopt(m_easy, CURLOPT_SHARE, share->Handle()) != CURLE_OK)
        return false;
    m_share = std::move(share);
    return true;
}

void CCurlTransfer::Start()
{
    m_ranAlone = m_ranAlone || !m_share;
    // Before libcurl starts its own clock, so that a transfer its limit
    // ended has always taken the whole limit by this one.
    m_startedAt = Clock::now();
    if (curl_multi_add_handle(m_multi, m_easy) == CURLM_OK) {
        m_added = true;
    } else {
        m_finished = true;
        m_finishedAt = m_startedAt;
        m_result = CURLE_FAILED_INIT;
    }
}

void CCurlTransfer::LimitTime(DWORD milliseconds)
{
    m_timeLimit = milliseconds == 0xFFFFFFFF ? 0 : milliseconds;
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeLimit));
}

DWORD CCurlTransfer::ResultError() const
{
    // libcurl's other time-outs give the same code: only a transfer that ran
    // for its whole limit met the limit. libcurl times it by a clock of its
    // own, which may drift a little from this one.
    const auto ran = m_finishedAt - m_startedAt;
    const auto limit = std::chrono::milliseconds(m_timeLimit);
    if (m_result == CURLE_OPERATION_TIMEDOUT && m_timeLimit != 0
        && ran + limit / 100 + std::chrono::milliseconds(10) >= limit)
        return ERROR_INTERNET_TRANSFER_TIME_LIMIT;
    if (EndedByHeaderBound(m_result, m_errorText.data()))
        return ERROR_HTTP_HEADER_TOO_LONG;
    return InternetErrorFromCurl(m_result, m_easy);
}

void CCurlTransfer::Cancel()
{
    m_cancelled.store(true);
    curl_multi_wakeup(m_multi);
}

void CCurlTransfer::Wake()
{
    curl_multi_wakeup(m_multi);
}

void CCurlTransfer::Resume()
{
    if (m_added && !m_finished)
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
}

void CCurlTransfer::NoteActivity()
{
    m_lastActivity = Clock::now();
}

int CCurlTransfer::OnConnected(void* self, char*, char*, int, int)
{
    auto* transfer = static_cast<CCurlTransfer*>(self);
    transfer->m_connected = true;
    transfer->NoteActivity();
    return CURL_PREREQFUNC_OK;
}

int CCurlTransfer::OnProgress(
    void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<CCurlTransfer*>(self);
    if (downloaded != transfer->m_downloaded || uploaded != transfer->m_uploaded) {
        transfer->m_downloaded = downloaded;
        transfer->m_uploaded = uploaded;
        transfer->NoteActivity();
    }
    return 0;
}

DWORD CCurlTransfer::Drive(const std::function<bool()>& ready, DWORD idleTimeout)
{
    CAbortRegistration abort([this] { Cancel(); });
    const bool idleLimited = idleTimeout != 0 && idleTimeout != 0xFFFFFFFF;
    // Each call gets the whole time-out: data may have waited while the
    // caller was busy between two reads.
    NoteActivity();
    for (;;) {
        if (m_cancelled.load() || IsCurrentThreadTerminated())
            return ERROR_INTERNET_OPERATION_CANCELLED;
        if (ready() || m_finished)
            return 0;
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            return ERROR_INTERNET_INTERNAL_ERROR;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                m_finished = true;
                m_finishedAt = Clock::now();
                m_result = message->data.result;
            }
        }
        if (ready() || m_finished)
            continue;
        long waitMs = kLongestWaitMs;
        long curlWaitMs = -1;
        curl_multi_timeout(m_multi, &curlWaitMs);
        if (curlWaitMs >= 0)
            waitMs = std::min(waitMs, curlWaitMs);
        if (idleLimited && m_connected) {
            const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
                Clock::now() - m_lastActivity)
                                  .count();
            if (idle >= static_cast<long long>(idleTimeout))
                return ERROR_INTERNET_TIMEOUT;
            waitMs = std::min<long long>(waitMs, idleTimeout - idle);
        }
        curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
}

bool CCurlTransfer::MakeUrl(const char* scheme, const std::string& host, unsigned port,
    const std::string& target, std::string& url)
{
    if (host.empty())
        return false;
    std::string authority;
    if (std::all_of(host.begin(), host.end(), IsHostNameByte)) {
        authority = host;
    } else if (host.find(':') != std::string::npos
        && std::all_of(host.begin(), host.end(), IsIpv6Byte)) {
        authority = "[" + host + "]";
    } else {
        return false;
    }
    url = std::string(scheme) + "://" + authority + ":" + std::to_string(port) + target;
    return true;
}

} // namespace quibel_inet

using namespace quibel_inet;

CInternetConnectionCache::CInternetConnectionCache()
{
    // An inner cache leaves the outer one in charge.
    if (t_threadShares.live)
        return;
    t_threadShares.live = true;
    m_owner = true;
}

CInternetConnectionCache::~CInternetConnectionCache()
{
    if (!m_owner)
        return;
    // A request still open keeps its share, and the connection it holds,
    // until it is closed or sent again.
    t_threadShares = CThreadShares();
}
