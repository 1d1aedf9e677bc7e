// Time-outs, repeats and stopping: a silent server times out while a slow
// steady one completes, servers that trickle or list without end meet the
// limit on a whole transfer, Abort from another thread ends a check at once
// wherever it is and leaves the protocol ready for the next one, the run's
// stop event keeps requests from starting, and a host name that cannot be
// resolved is tried six times a second apart.
#include "checker/FtpProtocol.h"
#include "checker/HttpProtocol.h"
#include "foundation/ProcessUtils.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "platform/threads/AfxSync.h"
#include "support/EventPump.h"
#include "support/HttpTestServer.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using testnet::HttpResponse;
using testnet::HttpTestServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

CString ErrorText(DWORD error)
{
    return GetExceptionMessage(CInternetException(error));
}

long long Milliseconds(Clock::duration duration)
{
    return std::chrono::duration_cast<milliseconds>(duration).count();
}

// A check on a thread of its own, as a worker runs it.
class CBackgroundCheck
{
public:
    explicit CBackgroundCheck(std::function<CCheckResult()> check)
        : m_thread([this, check] {
            m_result = check();
            m_endedAt = Clock::now();
            m_done = true;
        })
    {
    }
    ~CBackgroundCheck()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    CBackgroundCheck(const CBackgroundCheck&) = delete;
    CBackgroundCheck& operator=(const CBackgroundCheck&) = delete;

    bool IsDone() const { return m_done.load(); }
    // Waits for the end; the result and when the check returned.
    const CCheckResult& Result()
    {
        m_thread.join();
        return m_result;
    }
    Clock::time_point EndedAt() const { return m_endedAt; }

private:
    CCheckResult m_result;
    Clock::time_point m_endedAt;
    std::atomic<bool> m_done {false};
    std::thread m_thread;
};

// Tells when the protocol has decided to repeat a request, which it does
// after a pause.
class CRepeatWatchingProtocol : public CHTTPProtocol
{
public:
    BOOL ShouldRetry(const CCheckResult& result) override
    {
        const BOOL again = CHTTPProtocol::ShouldRetry(result);
        if (again)
            repeating = true;
        return again;
    }

    std::atomic<bool> repeating {false};
};

} // namespace

TEST(ProtocolTiming, SilentServerTimesOutWhileSteadyTrickleCompletes)
{
    HttpTestServer server;
    HttpResponse silent;
    silent.silent = true;
    server.Route("/silent", silent);
    HttpResponse stalled = HttpResponse::Text(200, std::string(500, 's'));
    stalled.silentAfterBodyBytes = 100;
    server.Route("/stalled", stalled);
    // Twice the time-out in all, never silent for long.
    HttpResponse trickle = HttpResponse::Text(200, std::string(16, 't'));
    trickle.trickleBytes = 1;
    trickle.trickleInterval = milliseconds(100);
    server.Route("/trickle", trickle);

    CHTTPProtocol protocol;
    protocol.SetTimeout(800);
    auto start = Clock::now();
    const CCheckResult silentResult = protocol.Check(server.Url("/silent").c_str(), REQUEST_GET);
    EXPECT_GE(Milliseconds(Clock::now() - start), 800);
    EXPECT_EQ(silentResult.resultCode, RESULT_ERRORTIMEOUT);
    EXPECT_EQ(silentResult.message, ErrorText(ERROR_INTERNET_TIMEOUT));
    // A body that stops coming is a failed read, which leaves the result as
    // it was, no answer, but says why.
    const CCheckResult stalledResult = protocol.Check(server.Url("/stalled").c_str(), REQUEST_GET);
    EXPECT_EQ(stalledResult.resultCode, RESULT_ERRORUNKNOWN);
    EXPECT_EQ(stalledResult.httpStatus, 0);
    EXPECT_TRUE(stalledResult.body.empty());
    EXPECT_EQ(stalledResult.message, ErrorText(ERROR_INTERNET_TIMEOUT));

    start = Clock::now();
    const CCheckResult result = protocol.Check(server.Url("/trickle").c_str(), REQUEST_GET);
    EXPECT_GE(Milliseconds(Clock::now() - start), 1600);
    EXPECT_EQ(result.resultCode, RESULT_OK);
    EXPECT_EQ(result.body.size(), 16u);
}

// Hostile servers against checks whose idle time-out never comes: a page
// and a listing sent a byte a second, and a listing without end that never
// names the file. Each check ends at its transfer time limit with an error;
// a folder, a wildcard or a file the endless listing names early is found
// at once.
TEST(ProtocolTiming, HostileServersMeetTheTransferTimeLimit)
{
    HttpTestServer web;
    HttpResponse trickle = HttpResponse::Text(200, std::string(300, 't'));
    trickle.trickleBytes = 1;
    trickle.trickleInterval = milliseconds(1000);
    web.Route("/trickle", trickle);
    testnet::HostileFtpServer flood(testnet::HostileFtpServer::Mode::Flood);
    testnet::HostileFtpServer trickling(testnet::HostileFtpServer::Mode::Trickle);
    auto ftpUrl = [](const testnet::HostileFtpServer& server, const char* path) {
        return "ftp://127.0.0.1:" + std::to_string(server.Port()) + path;
    };

    CHTTPProtocol http;
    CFTPProtocol ftp;
    for (CInternetProtocol* protocol :
        {static_cast<CInternetProtocol*>(&http), static_cast<CInternetProtocol*>(&ftp)}) {
        protocol->SetTimeout(60000);
        protocol->SetTransferTimeLimit(1500);
    }
    const struct
    {
        const char* what;
        CCheckProtocol& protocol;
        std::string url;
        std::int32_t method;
        std::int32_t code;
    } cases[] = {
        {"page a byte a second", http, web.Url("/trickle"), REQUEST_GET, RESULT_ERRORUNKNOWN},
        {"listing a byte a second", ftp, ftpUrl(trickling, "/pub/file.txt"), REQUEST_FTP,
            RESULT_ERRORUNKNOWN},
        {"file missing from an endless listing", ftp, ftpUrl(flood, "/pub/file.txt"), REQUEST_FTP,
            RESULT_ERRORUNKNOWN},
        {"folder of an endless listing", ftp, ftpUrl(flood, "/pub/"), REQUEST_FTP, RESULT_OK},
        {"wildcard over an endless listing", ftp, ftpUrl(flood, "/pub/entry4*.txt"), REQUEST_FTP,
            RESULT_OK},
        {"file early in an endless listing", ftp, ftpUrl(flood, "/pub/entry9.txt"), REQUEST_FTP,
            RESULT_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        const CCheckResult result = c.protocol.Check(c.url.c_str(), c.method);
        EXPECT_EQ(result.resultCode, c.code);
        // Far below what the servers would take, with room for a busy machine.
        EXPECT_LT(Milliseconds(Clock::now() - start), 30000);
    }
}

TEST(ProtocolTiming, AbortEndsTheCheckWhereverItIs)
{
    HttpTestServer server;
    HttpResponse silent;
    silent.silent = true;
    server.Route("/silent", silent);
    HttpResponse stalled = HttpResponse::Text(200, std::string(200 * 1024, 'b'));
    stalled.silentAfterBodyBytes = 100 * 1024;
    server.Route("/stalled", stalled);
    // Asks for credentials again and again: the protocol pauses before it
    // repeats the request.
    server.Route("/login",
        HttpResponse::Text(401, "who are you")
            .With("WWW-Authenticate", "Basic realm=\"quibel-test\""));
    server.Route("/next", HttpResponse::Text(200, "next"));

    const struct
    {
        const char* target;
        // The moment the check is known to wait: in the send, in a read, or
        // in the pause before a repeat.
        std::function<bool(const testnet::RecordedRequest&)> waiting;
        bool pausing;
    } cases[] = {
        {"/silent", [](const auto&) { return true; }, false},
        {"/stalled", [](const auto& request) { return request.bodyBytesSent == 100 * 1024; },
            false},
        {"/login", [](const auto& request) { return request.finished; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        CRepeatWatchingProtocol protocol;
        const std::size_t before = server.Requests().size();
        CBackgroundCheck check(
            [&] { return protocol.Check(server.Url(c.target).c_str(), REQUEST_GET); });
        ASSERT_TRUE(server.WaitFor([&](const auto& requests) {
            return requests.size() > before && c.waiting(requests[before]);
        }));
        if (c.pausing) {
            ASSERT_TRUE(testenv::PumpUntil([&] { return protocol.repeating.load(); }));
        }
        EXPECT_FALSE(check.IsDone());
        const auto abortedAt = Clock::now();
        protocol.Abort();
        const CCheckResult& result = check.Result();
        EXPECT_LT(Milliseconds(check.EndedAt() - abortedAt), 500);
        EXPECT_EQ(result.resultCode, RESULT_ERRORUNKNOWN);
        EXPECT_EQ(server.Requests().size(), before + 1);
        EXPECT_FALSE(protocol.IsActive());

        const CCheckResult next = protocol.Check(server.Url("/next").c_str(), REQUEST_GET);
        EXPECT_EQ(next.resultCode, RESULT_OK);
        EXPECT_EQ(std::string(next.body.begin(), next.body.end()), "next");
        EXPECT_TRUE(protocol.IsActive());
    }

    // With no check running, Abort changes nothing.
    CHTTPProtocol idle;
    idle.Abort();
    EXPECT_EQ(idle.Check(server.Url("/next").c_str(), REQUEST_HEAD).resultCode, RESULT_OK);
}

TEST(ProtocolTiming, AbortEndsAnFtpLogin)
{
    // A server that accepts the connection and never greets.
    HttpTestServer mute;
    CFTPProtocol protocol;
    const std::string url = "ftp://127.0.0.1:" + std::to_string(mute.Port()) + "/file.txt";
    CBackgroundCheck check([&] { return protocol.Check(url.c_str(), REQUEST_FTP); });
    ASSERT_TRUE(mute.WaitForConnections(1));
    EXPECT_FALSE(check.IsDone());
    const auto abortedAt = Clock::now();
    protocol.Abort();
    EXPECT_EQ(check.Result().resultCode, RESULT_ERRORUNKNOWN);
    EXPECT_LT(Milliseconds(check.EndedAt() - abortedAt), 500);
}

TEST(ProtocolTiming, StopEventKeepsRequestsFromStarting)
{
    HttpTestServer server;
    server.Route("/", HttpResponse::Text(200, "page"));
    CEvent stop(FALSE, TRUE);
    CHTTPProtocol protocol;
    protocol.SetStopEvent(&stop);
    EXPECT_EQ(protocol.Check(server.Url("/").c_str(), REQUEST_HEAD).resultCode, RESULT_OK);
    EXPECT_TRUE(protocol.IsActive());

    stop.SetEvent();
    EXPECT_FALSE(protocol.IsActive());
    const CCheckResult result = protocol.Check(server.Url("/").c_str(), REQUEST_HEAD);
    EXPECT_EQ(result.resultCode, RESULT_ERRORUNKNOWN);
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_TRUE(result.message.IsEmpty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(ProtocolTiming, UnresolvableHostIsTriedSixTimesASecondApart)
{
    // A label of 64 bytes is longer than DNS allows: the resolver refuses the
    // name without asking any server.
    const std::string url = "http://" + std::string(64, 'a') + ".invalid/";
    CHTTPProtocol protocol;
    const auto start = Clock::now();
    const CCheckResult result = protocol.Check(url.c_str(), REQUEST_HEAD);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(result.resultCode, RESULT_ERRORUNKNOWN);
    EXPECT_EQ(result.message, ErrorText(ERROR_INTERNET_NAME_NOT_RESOLVED));
    // Five pauses between six attempts.
    EXPECT_GE(Milliseconds(elapsed), 5000);
    EXPECT_LT(Milliseconds(elapsed), 6000);
}
