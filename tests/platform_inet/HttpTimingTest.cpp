// Time-outs, cancellation and early stops: a silent server times out, a slow
// steady one does not, one that trickles for ever meets the limit on the
// whole transfer, closing a handle from another thread wakes the call
// blocked on it, and a request closed early stops its download.
#include "platform/threads/WinThread.h"
#include "support/HttpTestServer.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace inettest;
using testnet::HttpResponse;
using testnet::HttpTestServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A session, connection and request to the server, with every time-out set
// to `timeout` ms and the whole transfer limited to `timeLimit` ms (0: none).
struct Request
{
    Request(const HttpTestServer& server, const char* target, DWORD timeout, DWORD timeLimit = 0)
    {
        session = InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                 INTERNET_OPTION_SEND_TIMEOUT}) {
            DWORD value = timeout;
            InternetSetOptionA(session, option, &value, sizeof value);
        }
        InternetSetOptionA(
            session, INTERNET_OPTION_TRANSFER_TIME_LIMIT, &timeLimit, sizeof timeLimit);
        connection
            = InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server.Port()),
                nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        request = HttpOpenRequestA(connection, "GET", target, nullptr, nullptr, nullptr, 0, 0);
    }

    CHandle session;
    CHandle connection;
    CHandle request;
};

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

} // namespace

TEST(HttpTiming, SilentServerTimesOutAfterTheReceiveTimeout)
{
    HttpTestServer server;
    HttpResponse silent;
    silent.silent = true;
    server.Route("/", silent);
    Request r(server, "/", 300);
    const auto start = Clock::now();
    EXPECT_FALSE(HttpSendRequestA(r.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_GE(MillisecondsSince(start), 300);
    // Reading a request whose answer never came is refused.
    char buffer[16];
    DWORD read = 0;
    EXPECT_FALSE(InternetReadFile(r.request, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}

TEST(HttpTiming, SlowSteadyBodyFinishesWellPastTheTimeout)
{
    HttpTestServer server;
    // Each silence is a tenth of the time-out, so that a busy machine that
    // holds the server back for a while still keeps it under the limit.
    HttpResponse slow = HttpResponse::Text(200, std::string(16, 'x'));
    slow.delay = milliseconds(100);
    slow.trickleBytes = 1;
    slow.trickleInterval = milliseconds(100);
    server.Route("/", slow);
    // A limit on the whole transfer that leaves it time enough.
    Request r(server, "/", 1000, 20000);
    const auto start = Clock::now();
    ASSERT_TRUE(HttpSendRequestA(r.request, nullptr, 0, nullptr, 0));
    std::string body;
    char buffer[64];
    DWORD read;
    do {
        ASSERT_TRUE(InternetReadFile(r.request, buffer, sizeof buffer, &read));
        body.append(buffer, read);
    } while (read > 0);
    EXPECT_EQ(body, std::string(16, 'x'));
    // Longer than the time-out in all: the limit is on silence, not on the
    // whole.
    EXPECT_GE(MillisecondsSince(start), 1500);
}

// One byte a second never meets a time-out on silence; the limit on the
// whole transfer ends it, with what came before, and says so.
TEST(HttpTiming, ByteEverySecondEndsAtTheTransferTimeLimit)
{
    HttpTestServer server;
    HttpResponse trickle = HttpResponse::Text(200, std::string(120, 't'));
    trickle.trickleBytes = 1;
    trickle.trickleInterval = milliseconds(1000);
    server.Route("/", trickle);
    Request r(server, "/", 10000, 2500);
    const auto start = Clock::now();
    ASSERT_TRUE(HttpSendRequestA(r.request, nullptr, 0, nullptr, 0));
    std::string body;
    char buffer[64];
    DWORD read = 0;
    while (InternetReadFile(r.request, buffer, sizeof buffer, &read) && read > 0)
        body.append(buffer, read);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TRANSFER_TIME_LIMIT);
    EXPECT_LT(body.size(), 120u);
    EXPECT_EQ(body, std::string(body.size(), 't'));
    // The whole body would take two minutes; the idle time-out never comes.
    EXPECT_GE(MillisecondsSince(start), 2500);
    EXPECT_LT(MillisecondsSince(start), 30000);

    // The same limit ends a send whose answer is late, and says the same.
    HttpResponse late = HttpResponse::Text(200, "late");
    late.delay = milliseconds(20000);
    server.Route("/late", late);
    Request lateRequest(server, "/late", 10000, 500);
    EXPECT_FALSE(HttpSendRequestA(lateRequest.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TRANSFER_TIME_LIMIT);
}

TEST(HttpTiming, BodyThatStallsGivesWhatCameThenTimesOut)
{
    HttpTestServer server;
    HttpResponse stalling = HttpResponse::Text(200, std::string(1000, 'y'));
    stalling.silentAfterBodyBytes = 100;
    server.Route("/", stalling);
    // Long enough for a busy machine to get the first bytes out in time.
    Request r(server, "/", 1000);
    ASSERT_TRUE(HttpSendRequestA(r.request, nullptr, 0, nullptr, 0));
    char buffer[1024];
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(r.request, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 100u);
    EXPECT_FALSE(InternetReadFile(r.request, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(read, 0u);
}

TEST(HttpTiming, ClosingFromAnotherThreadWakesTheBlockedCall)
{
    HttpTestServer server;
    HttpResponse silent;
    silent.silent = true;
    server.Route("/silent", silent);
    // Far more than socket buffers hold: once the server has sent this much,
    // the client is inside its read.
    const std::size_t stall = 16 * 1024 * 1024;
    HttpResponse stalling = HttpResponse::Text(200, std::string(stall + 1024, 'z'));
    stalling.silentAfterBodyBytes = stall;
    server.Route("/stalling", stalling);
    server.Route("/quick", HttpResponse::Text(200, "quick"));

    // Blocked in the send (the request reached the server, the answer never
    // comes) and in a read; closed through the session and through the
    // request itself.
    for (const char* target : {"/silent", "/stalling"}) {
        SCOPED_TRACE(target);
        const bool sendBlocks = std::string(target) == "/silent";
        Request r(server, target, 60000);
        std::atomic<bool> returned {false};
        DWORD error = 0;
        std::thread worker([&] {
            BOOL ok = HttpSendRequestA(r.request, nullptr, 0, nullptr, 0);
            if (ok) {
                std::vector<char> buffer(stall + 1024);
                DWORD read = 0;
                ok = InternetReadFile(
                    r.request, buffer.data(), static_cast<DWORD>(buffer.size()), &read);
            }
            error = ok ? 0 : GetLastError();
            returned = true;
        });
        const std::size_t before = server.Requests().size();
        ASSERT_TRUE(server.WaitFor([&](const auto& requests) {
            return requests.size() > before
                && (sendBlocks || requests.back().bodyBytesSent == stall);
        }));
        EXPECT_FALSE(returned.load());
        const auto closedAt = Clock::now();
        if (sendBlocks)
            r.session.Close();
        else
            r.request.Close();
        worker.join();
        // Far below the 60 s time-out, with room for a busy machine.
        EXPECT_LT(MillisecondsSince(closedAt), 10000);
        EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
    }
    // The handles made from a closed session are closed with it.
    Request closed(server, "/quick", 5000);
    HINTERNET request = closed.request;
    closed.session.Close();
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // The next request works.
    Exchange next;
    next.port = server.Port();
    next.target = "/quick";
    EXPECT_EQ(Perform(next).body, "quick");
}

TEST(HttpTiming, TerminatingTheThreadEndsItsBlockedRequest)
{
    HttpTestServer server;
    HttpResponse silent;
    silent.silent = true;
    server.Route("/", silent);
    Request r(server, "/", 60000);
    struct Shared
    {
        HINTERNET request;
        std::atomic<DWORD> error {0};
    } shared;
    shared.request = r.request;
    CWinThread* thread = AfxBeginThread(
        [](LPVOID param) -> UINT {
            auto* shared = static_cast<Shared*>(param);
            if (!HttpSendRequestA(shared->request, nullptr, 0, nullptr, 0))
                shared->error = GetLastError();
            return 0;
        },
        &shared, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_TRUE(server.WaitFor([](const auto& requests) { return !requests.empty(); }));
    EXPECT_TRUE(TerminateThread(thread->m_hThread, 7));
    EXPECT_EQ(shared.error.load(), ERROR_INTERNET_OPERATION_CANCELLED);
    delete thread;
}

TEST(HttpTiming, ClosingARequestEarlyStopsTheDownload)
{
    HttpTestServer server;
    const std::size_t size = 32 * 1024 * 1024;
    server.Route("/big", HttpResponse::Text(200, std::string(size, 'b')));
    {
        Request r(server, "/big", 10000);
        ASSERT_TRUE(HttpSendRequestA(r.request, nullptr, 0, nullptr, 0));
        char buffer[1024];
        DWORD read = 0;
        ASSERT_TRUE(InternetReadFile(r.request, buffer, sizeof buffer, &read));
        ASSERT_EQ(read, sizeof buffer);
    }
    // The server notices the closed connection when its send fails.
    ASSERT_TRUE(server.WaitFor(
        [](const auto& requests) { return requests.size() == 1 && requests[0].finished; }));
    const auto requests = server.Requests();
    EXPECT_FALSE(requests[0].answered);
    // The little the layer buffers before it pauses plus what socket
    // buffers hold: a few hundred kilobytes of the 32 MiB.
    EXPECT_LT(requests[0].bodyBytesSent, 1024u * 1024u);
}
