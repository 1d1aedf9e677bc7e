// Internal to the network layer: one libcurl transfer driven by its own multi
// handle on the calling thread, so that a call blocks only as long as it
// needs, another thread can wake it, and the transfer stands still between
// calls.
#pragma once

#include "platform/WinTypes.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quibel_inet {

// Which certificate faults a transfer forgives: each combination has a share
// of its own, since libcurl cannot tell a connection or TLS session made with
// the date forgiven from a checked one.
enum CertificateForgiveness : unsigned
{
    kForgivesNothing = 0,
    kForgivesDate = 1,
    kForgivesName = 2,
    kForgivenessKinds = 4,
};

// What the HTTP transfers of one thread keep for that thread's next
// transfers: idle connections, DNS answers and TLS sessions. libcurl does not
// support a connection cache shared by threads that run at once, so each
// thread that wants reuse has its own (CInternetConnectionCache); the locks
// only guard against a request that is driven on another thread than the one
// that sent it.
class CCurlShare
{
public:
    // Throws std::bad_alloc when libcurl cannot make the share.
    CCurlShare();
    ~CCurlShare();
    CCurlShare(const CCurlShare&) = delete;
    CCurlShare& operator=(const CCurlShare&) = delete;

    CURLSH* Handle() const { return m_share; }

    // The share of the calling thread's CInternetConnectionCache for
    // transfers that forgive exactly `forgiven` (CertificateForgiveness
    // bits); null when the thread has no cache.
    static std::shared_ptr<CCurlShare> OfThisThread(unsigned forgiven);

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void Unlock(CURL*, curl_lock_data data, void* self);

    CURLSH* m_share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

class CCurlTransfer
{
public:
    // Throws std::bad_alloc when libcurl cannot make its handles.
    CCurlTransfer();
    ~CCurlTransfer();
    CCurlTransfer(const CCurlTransfer&) = delete;
    CCurlTransfer& operator=(const CCurlTransfer&) = delete;

    CURL* Easy() const { return m_easy; }

    // Ends a transfer that still runs and resets every option; the caller
    // then sets the options of the next transfer and calls Start. The layer's
    // own options (no signals, activity tracking) are set again here.
    void Reset();
    // For the next transfer, after Reset and before its options are set
    // (it may replace the easy handle): its connection comes from, and goes
    // back to, the calling thread's connection cache, when it has one;
    // otherwise it ends with the transfer. A transfer that forgives
    // certificate faults (`forgiven`, CertificateForgiveness bits) meets
    // only the connections and TLS sessions of transfers that forgive the
    // same. False when the transfer has no cache.
    bool ShareConnectionsOfThisThread(unsigned forgiven);
    void Start();
    // From any thread: the running or next Drive returns with
    // ERROR_INTERNET_OPERATION_CANCELLED, now and for good.
    void Cancel();
    // From any thread: the running Drive looks at its `ready` again.
    void Wake();

    // Runs the transfer until `ready` holds or it ends. 0 when so (the
    // transfer's own result is Result()), else ERROR_INTERNET_OPERATION_CANCELLED
    // (Cancel, or TerminateThread of the calling thread) or
    // ERROR_INTERNET_TIMEOUT when, once connected, no byte moved for
    // `idleTimeout` ms (0 or 0xFFFFFFFF: no limit).
    DWORD Drive(const std::function<bool()>& ready, DWORD idleTimeout);

    bool IsFinished() const { return m_finished; }
    CURLcode Result() const { return m_result; }
    // The error of the transfer's own result: WinINet's number for what
    // libcurl reported, ERROR_INTERNET_TRANSFER_TIME_LIMIT when its time
    // limit ended it (libcurl reports that as any other time-out), or
    // ERROR_HTTP_HEADER_TOO_LONG when libcurl's own bounds on an answer's
    // headers did (libcurl reports that as a broken connection).
    DWORD ResultError() const;
    // For the next transfer, after Reset: the transfer ends once it has
    // taken `milliseconds` in all (0 or 0xFFFFFFFF: no limit), however
    // steadily bytes arrive: the idle time-outs alone let a server that
    // sends a byte now and then hold a transfer for ever.
    void LimitTime(DWORD milliseconds);
    // Resumes a transfer that its write callback paused.
    void Resume();
    // For the header and write callbacks: a byte arrived.
    void NoteActivity();

    // The URL of a server and a target, with the host checked so that
    // nothing in it can change what the URL names; FALSE for a host that is
    // not a plain name, an IPv4 address or an IPv6 address.
    static bool MakeUrl(const char* scheme, const std::string& host, unsigned port,
        const std::string& target, std::string& url);

private:
    static int OnConnected(void* self, char*, char*, int, int);
    static int OnProgress(
        void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded);
    void SetOwnOptions();

    // Released only after the easy handle is cleaned up, which leaves it.
    std::shared_ptr<CCurlShare> m_share;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    bool m_added = false;
    // The easy handle has run a transfer without a share.
    bool m_ranAlone = false;
    bool m_finished = false;
    CURLcode m_result = CURLE_OK;
    // libcurl's own words on why the transfer failed; empty when it gave
    // none.
    std::array<char, CURL_ERROR_SIZE> m_errorText {};
    // The limit on the whole transfer in milliseconds (0: none), and when
    // the transfer started and ended.
    DWORD m_timeLimit = 0;
    std::chrono::steady_clock::time_point m_startedAt;
    std::chrono::steady_clock::time_point m_finishedAt;
    std::atomic<bool> m_cancelled {false};
    bool m_connected = false;
    curl_off_t m_downloaded = 0;
    curl_off_t m_uploaded = 0;
    std::chrono::steady_clock::time_point m_lastActivity;
};

} // namespace quibel_inet
