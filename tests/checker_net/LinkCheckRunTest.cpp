// Whole link-check runs: the run driver with the program's own workers over
// the real HTTP, FTP and file protocols, against the scripted HTTP server,
// pyftpdlib and files on disk. A listener on the user-interface thread
// applies every result to its node, as the document does, so the tests see
// what a user would: which nodes ended updated, unchanged, in error or timed
// out, and that a run stopped mid-way ends at once.
#include "checker/QbChecker.h"
#include "checker/QbLinkChecker.h"

#include "foundation/ARACrypt.h"
#include "foundation/ProcessUtils.h"
#include "foundation/QuibelConfig.h"
#include "model/ApplyCheckResult.h"
#include "model/QbURL.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "platform/threads/WinThread.h"
#include "platform/time/WinTime.h"
#include "support/EventPump.h"
#include "support/HttpTestServer.h"
#include "support/ServerProcess.h"
#include "support/TestCertificates.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testnet::HttpResponse;
using testnet::HttpTestServer;
using Clock = std::chrono::steady_clock;

namespace {

// 2004-12-25 01:30:00 UTC.
constexpr std::int32_t kLastModified = 1103938200;

// Does on the user-interface thread what the document does with a run's
// messages, and records them.
class CApplyingListener : public CQbCheckerListener
{
public:
    void OnRunStarted(const CQbObjectVector& items) override
    {
        Note();
        started = items;
    }
    void OnItemStarted(CQbObject* item) override
    {
        Note();
        item->SetState(STATE_CHECKING);
        ++begun[item];
    }
    void OnItemProgress(CQbObject*, std::int32_t) override { Note(); }
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override
    {
        Note();
        if (begun[item] != 1)
            ADD_FAILURE() << "finished before it started: " << item->GetURL().Str();
        ++finished[item];
        itemCounts.push_back(result.itemCount);
        ApplyCheckResult(item, result);
    }
    void OnRunEnded(const CQbObjectVector& items, BOOL wasAborted) override
    {
        Note();
        endedItems = items;
        aborted = wasAborted;
        ended = true;
    }

    CQbObjectVector started;
    CQbObjectVector endedItems;
    std::map<CQbObject*, int> begun;
    std::map<CQbObject*, int> finished;
    std::vector<std::int32_t> itemCounts;
    bool ended = false;
    BOOL aborted = FALSE;
    // Calls that came on another thread than the one the listener was made on.
    int callsOffThread = 0;

private:
    void Note()
    {
        if (GetCurrentThreadId() != m_thread)
            ++callsOffThread;
    }

    const DWORD m_thread = GetCurrentThreadId();
};

class LinkCheckRun : public ::testing::Test
{
protected:
    // Starts a run over the nodes as the editor does: the listener is the
    // run's only one, the settings those of a link check.
    void Start(const CQbObjectVector& nodes, CApplyingListener& listener, int timeout,
        const std::function<void(CQbCheckerThread&)>& configure = {})
    {
        auto* prototype = new CQbCheckerThread;
        prototype->SetTimeout(timeout);
        if (configure)
            configure(*prototype);
        auto* config = new CCheckerConfig;
        config->threadCount = 4;
        config->stopTimeout = 720000;
        listener.SetRunType(RUN_CHECK);
        m_checker.RemoveAllListeners();
        m_checker.AddListener(&listener);
        ASSERT_TRUE(m_checker.Start(nodes, prototype, config));
    }

    static std::unique_ptr<CQbURL> Node(
        const std::string& url, std::int32_t flags, std::int32_t updateTime = 0)
    {
        auto node = std::make_unique<CQbURL>("node", url.c_str(), "", 0, 0, updateTime, 0, 0);
        node->SetMethod(flags);
        return node;
    }

    CQbChecker m_checker;
};

} // namespace

TEST_F(LinkCheckRun, EveryResultReachesItsNode)
{
    HttpTestServer http;
    const HttpResponse page = HttpResponse::Text(200, "<p>page</p>");
    http.Route("/dated", testnet::ServeWithLastModified(kLastModified, page));
    http.Route("/old", HttpResponse::Redirect(301, http.Url("/dated")));
    http.Route("/a/old", HttpResponse::Redirect(301, "../dated"));
    http.Route("/missing", HttpResponse::Text(404, "gone"));
    HttpResponse silent;
    silent.silent = true;
    http.Route("/silent", silent);
    http.Route("/news", HttpResponse::Text(200, "<p>Version 2.1</p>"));
    http.Route("/private",
        testnet::RequireBasicAuth("alice", "secret",
            HttpResponse::Text(200, "welcome")
                .With("Last-Modified", testnet::HttpDate(kLastModified))));

    const std::string root = testenv::MakeTempFolder("ftp-root");
    ASSERT_EQ(::mkdir((root + "/pub").c_str(), 0700), 0);
    // Ten days ago on a whole minute: a listing shows the time of day of a
    // recent file, to the minute.
    const auto fileTime = static_cast<std::int32_t>((Time64() - 10 * 86400) / 60 * 60);
    testenv::WriteFileBytesAt(root + "/pub/file.txt", std::string(3000, 'f'), fileTime);
    testnet::FtpTestServer ftp(root, {"", "", true, false});
    const std::string ftpUrl = "ftp://127.0.0.1:" + std::to_string(ftp.Port());
    const std::string local = testenv::MakeTempFolder("pages");
    testenv::WriteFileBytesAt(local + "/page.html", "12345", fileTime);

    auto news = Node(http.Url("/news"), METHOD_GET | METHOD_REGEX, 1000000000);
    news->SetPropertyString("SEARCH", "Version (\\d+\\.\\d+)", "");
    news->SetPropertyString("REPLACE", "$1", "");
    news->SetPropertyBool("CONVERTTIME", false, true);
    news->SetPropertyString("MATCH", "2.0", "");
    auto secured = Node(http.Url("/private"), METHOD_HEAD | METHOD_DATE);
    secured->SetPropertyBool("NEEDAUTHENTICATION", true, false);
    secured->SetPropertyString("USER", "alice", "");
    CString password = "secret";
    ARACrypt().TransformString(CQuibelConfig::Instance().PasswordKey, password);
    secured->SetPropertyString("PASSWORD", password, "");

    struct Case
    {
        const char* name;
        std::unique_ptr<CQbURL> node;
        std::int32_t state;
        std::int32_t code;
        std::int32_t updateTime;
        std::string checkUrl;
    };
    Case cases[] = {
        {"dated page seen for the first time", Node(http.Url("/dated"), METHOD_DEFAULT),
            STATE_UPDATED, 200, kLastModified, ""},
        // GET asks If-Modified-Since and the server answers 304.
        {"unchanged page", Node(http.Url("/dated"), METHOD_GET | METHOD_DATE, kLastModified),
            STATE_NORMAL, 0, kLastModified, ""},
        {"moved for good", Node(http.Url("/old"), METHOD_DEFAULT), STATE_UPDATED, 200,
            kLastModified, http.Url("/dated")},
        {"moved for good to a relative location", Node(http.Url("/a/old"), METHOD_DEFAULT),
            STATE_UPDATED, 200, kLastModified, http.Url("/dated")},
        {"missing page", Node(http.Url("/missing"), METHOD_DEFAULT), STATE_ERROR, 404, 0, ""},
        {"silent server", Node(http.Url("/silent"), METHOD_HEAD | METHOD_DATE), STATE_TIMEOUT, 0, 0,
            ""},
        {"new text found by the expression", std::move(news), STATE_UPDATED, 200, -1, ""},
        {"page behind a login", std::move(secured), STATE_UPDATED, 200, kLastModified, ""},
        {"FTP file", Node(ftpUrl + "/pub/file.txt", METHOD_DEFAULT), STATE_UPDATED, 200, fileTime,
            ""},
        {"missing FTP file", Node(ftpUrl + "/pub/missing.txt", METHOD_DEFAULT), STATE_ERROR, 0, 0,
            ""},
        {"local file", Node("file://" + local + "/page.html", METHOD_DEFAULT), STATE_UPDATED, 200,
            fileTime, ""},
        {"missing local file", Node("file://" + local + "/missing.html", METHOD_DEFAULT),
            STATE_ERROR, 0, 0, ""},
    };
    CQbObjectVector nodes;
    for (Case& c : cases)
        nodes.push_back(c.node.get());

    CApplyingListener listener;
    const std::int64_t before = Time64();
    // Long enough for a loaded machine, short for the silent server.
    Start(nodes, listener, 2000);
    ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }, 30000));

    EXPECT_EQ(listener.callsOffThread, 0);
    EXPECT_EQ(listener.started, nodes);
    EXPECT_EQ(listener.endedItems, nodes);
    EXPECT_FALSE(listener.aborted);
    EXPECT_FALSE(m_checker.IsRunning());
    EXPECT_TRUE(m_checker.GetListeners().empty());
    EXPECT_EQ(listener.itemCounts,
        std::vector<std::int32_t>(nodes.size(), static_cast<std::int32_t>(nodes.size())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQbObject* node = c.node.get();
        EXPECT_EQ(listener.begun[node], 1);
        EXPECT_EQ(listener.finished[node], 1);
        EXPECT_EQ(node->GetState(), c.state) << node->GetCheckMessage().Str();
        EXPECT_EQ(node->GetCheckCode(), c.code);
        if (c.updateTime >= 0) {
            EXPECT_EQ(node->GetUpdateTime(), c.updateTime);
        }
        EXPECT_EQ(node->GetCheckURL(), c.checkUrl.c_str());
    }

    // What only some nodes show: the expression's text became the match,
    // with the time it was found; the timed-out node has the system's text.
    EXPECT_EQ(cases[6].node->GetMatch(), "2.1");
    EXPECT_GE(cases[6].node->GetUpdateTime(), before);
    EXPECT_FALSE(cases[5].node->GetCheckMessage().IsEmpty());
    const auto requests = http.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.target == "/dated" && !request.Header("If-Modified-Since").empty();
    }));
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.target == "/private" && request.HasHeader("Authorization");
    }));
}

// A page behind a login moved for good to another server, which answers the
// first check and then asks for a login too; and an entry whose check URL
// already names that server. Over two runs the other server never hears the
// user's name and password.
TEST_F(LinkCheckRun, CredentialsNeverFollowAPageToAnotherServer)
{
    HttpTestServer site;
    HttpTestServer elsewhere;
    site.Route("/private",
        testnet::RequireBasicAuth(
            "alice", "secret", HttpResponse::Redirect(301, elsewhere.Url("/landing"))));
    const HttpResponse challenge
        = HttpResponse::Text(401, "login").With("WWW-Authenticate", "Basic realm=\"other\"");
    elsewhere.Route("/landing",
        {HttpResponse::Text(200, "moved").With("Last-Modified", testnet::HttpDate(kLastModified)),
            challenge});
    elsewhere.Route("/stored", challenge);

    CString password = "secret";
    ARACrypt().TransformString(CQuibelConfig::Instance().PasswordKey, password);
    auto withLogin = [&](std::unique_ptr<CQbURL> node) {
        node->SetPropertyBool("NEEDAUTHENTICATION", true, false);
        node->SetPropertyString("USER", "alice", "");
        node->SetPropertyString("PASSWORD", password, "");
        return node;
    };
    auto moved = withLogin(Node(site.Url("/private"), METHOD_HEAD | METHOD_DATE));
    auto stored = withLogin(Node(site.Url("/private"), METHOD_HEAD | METHOD_DATE));
    stored->SetCheckURL(elsewhere.Url("/stored").c_str());

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CApplyingListener listener;
        Start({moved.get(), stored.get()}, listener, 5000);
        ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }, 30000));
        EXPECT_EQ(listener.finished[moved.get()], 1);
        EXPECT_EQ(listener.finished[stored.get()], 1);
        if (run == 0) {
            EXPECT_EQ(moved->GetState(), STATE_UPDATED) << moved->GetCheckMessage().Str();
            EXPECT_EQ(moved->GetCheckURL(), "") << "the login page stays the one checked";
        }
    }

    const auto requests = site.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
        [](const auto& request) { return request.HasHeader("Authorization"); }));
    const auto elsewhereRequests = elsewhere.Requests();
    EXPECT_GE(elsewhereRequests.size(), 4u);
    for (const auto& request : elsewhereRequests)
        EXPECT_FALSE(request.HasHeader("Authorization")) << request.target;
}

TEST_F(LinkCheckRun, EachWorkerKeepsOneConnectionToTheServerForTheWholeRun)
{
    // Over HTTPS a link check forgives an expired or wrongly named
    // certificate: its connections are kept for its other such requests.
    const testnet::TestCertificates& certificates = testnet::GetTestCertificates();
    SetTrustedCertificatesForTesting(certificates.authority);
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "HTTPS" : "HTTP");
        std::unique_ptr<HttpTestServer> server = secure
            ? std::make_unique<HttpTestServer>(
                certificates.valid.certificate, certificates.valid.key)
            : std::make_unique<HttpTestServer>();
        HttpTestServer& http = *server;
        // The mix of a real collection: pages that answer at once, missing
        // and broken pages that a GET asks again, pages moved to another.
        std::vector<std::unique_ptr<CQbURL>> owned;
        CQbObjectVector nodes;
        std::vector<std::int32_t> codes;
        for (int i = 0; i < 200; ++i) {
            const std::string target = "/page/" + std::to_string(i);
            const int kind = i % 10;
            std::int32_t code = 200;
            if (kind == 7) {
                http.Route(target, HttpResponse::Text(404, "gone"));
                code = 404;
            } else if (kind == 8) {
                http.Route(target, HttpResponse::Text(500, "broken"));
                code = 500;
            } else if (kind == 9) {
                http.Route(target, HttpResponse::Redirect(301, http.Url("/page/0")));
            } else {
                http.Route(target, HttpResponse::Text(200, "<p>page</p>"));
            }
            owned.push_back(Node(http.Url(target), METHOD_DEFAULT));
            nodes.push_back(owned.back().get());
            codes.push_back(code);
        }
        CApplyingListener listener;
        Start(nodes, listener, 20000);
        ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }, 60000));

        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i]->GetCheckCode(), codes[i]) << nodes[i]->GetURL().Str();
        const auto requests = http.Requests();
        // 200 HEADs, a GET for each missing or broken page, a HEAD for each
        // redirect's target.
        EXPECT_EQ(requests.size(), 260u);
        std::set<int> connections;
        for (const auto& request : requests)
            connections.insert(request.connection);
        // Four workers: at most four connections, however the items fell.
        EXPECT_LE(connections.size(), 4u);
        // The run has ended: so have its connections.
        EXPECT_TRUE(http.WaitForOpenConnections(0));
    }
    SetTrustedCertificatesForTesting("");
}

// Checks that fail in the middle of a transfer: each entry's message (what
// the user sees of its check) names what happened.
TEST_F(LinkCheckRun, EachFailureSaysWhatHappenedInItsEntrysMessage)
{
    HttpTestServer http;
    HttpResponse trickle = HttpResponse::Text(200, std::string(300, 't'));
    trickle.trickleBytes = 1;
    trickle.trickleInterval = std::chrono::milliseconds(300);
    http.Route("/trickle", trickle);
    HttpResponse late = HttpResponse::Text(200, "late");
    late.delay = std::chrono::seconds(30);
    http.Route("/late", late);
    using FtpMode = testnet::HostileFtpServer::Mode;
    testnet::HostileFtpServer flood(FtpMode::Flood);
    testnet::HostileFtpServer trickling(FtpMode::Trickle);
    testnet::HostileFtpServer endlessBanner(FtpMode::EndlessBanner);
    testnet::HostileFtpServer endlessBannerLine(FtpMode::EndlessBannerLine);
    auto ftpUrl = [](const testnet::HostileFtpServer& server) {
        return "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/pub/file.txt";
    };
    // A proxy that opens no tunnel and passes on no request without a
    // login, and whose answer to two other tunnels never ends; hosts
    // without a dot ("localhost") go past it.
    HttpTestServer proxy;
    const int tunnelPort = testnet::FreeLoopbackPort();
    const HttpResponse loginFirst = HttpResponse::Text(407, "login first")
                                        .With("Proxy-Authenticate", "Basic realm=\"quibel-proxy\"");
    proxy.Route("127.0.0.1:" + std::to_string(tunnelPort), loginFirst);
    const std::string proxiedUrl = "http://127.0.0.1:" + std::to_string(tunnelPort) + "/";
    proxy.Route(proxiedUrl, loginFirst);
    const auto endlessTunnel = [&](std::string text) {
        const int port = testnet::FreeLoopbackPort();
        HttpResponse endless = HttpResponse::Text(200, "");
        endless.endless = HttpResponse::Endless::Headers;
        endless.endlessText = std::move(text);
        proxy.Route("127.0.0.1:" + std::to_string(port), endless);
        return "https://127.0.0.1:" + std::to_string(port) + "/";
    };
    SetFtpListingLimitForTesting(256 * 1024);
    struct CListingLimitBack
    {
        ~CListingLimitBack() { SetFtpListingLimitForTesting(16 * 1024 * 1024); }
    } listingLimitBack;

    auto text = [](DWORD error) { return GetExceptionMessage(CInternetException(error)); };
    struct Case
    {
        const char* name;
        std::unique_ptr<CQbURL> node;
        std::int32_t state;
        CString message;
    };
    Case cases[] = {
        {"page cut off by the time limit", Node(http.Url("/trickle", "localhost"), METHOD_GET),
            STATE_ERROR, text(ERROR_INTERNET_TRANSFER_TIME_LIMIT)},
        {"answer later than the time limit", Node(http.Url("/late", "localhost"), METHOD_HEAD),
            STATE_TIMEOUT, text(ERROR_INTERNET_TRANSFER_TIME_LIMIT)},
        {"listing cut off by the time limit", Node(ftpUrl(trickling), METHOD_DEFAULT), STATE_ERROR,
            text(ERROR_INTERNET_TRANSFER_TIME_LIMIT)},
        {"listing cut at its length", Node(ftpUrl(flood), METHOD_DEFAULT), STATE_ERROR,
            text(ERROR_FTP_LISTING_TOO_LONG)},
        {"proxy asking for a login",
            Node("https://127.0.0.1:" + std::to_string(tunnelPort) + "/", METHOD_HEAD), STATE_ERROR,
            text(ERROR_INTERNET_PROXY_LOGIN_REQUIRED)},
        {"proxy asking for a login to pass a request on", Node(proxiedUrl, METHOD_DEFAULT),
            STATE_ERROR, text(ERROR_INTERNET_PROXY_LOGIN_REQUIRED)},
        {"greeting that never ends", Node(ftpUrl(endlessBanner), METHOD_DEFAULT), STATE_ERROR,
            text(ERROR_HTTP_HEADER_TOO_LONG)},
        {"greeting line that never ends", Node(ftpUrl(endlessBannerLine), METHOD_DEFAULT),
            STATE_ERROR, text(ERROR_HTTP_HEADER_TOO_LONG)},
        {"tunnel answer that never ends", Node(endlessTunnel("X-Filler: x\r\n"), METHOD_HEAD),
            STATE_ERROR, text(ERROR_HTTP_HEADER_TOO_LONG)},
        {"tunnel answer line that never ends", Node(endlessTunnel("X-Filler: x"), METHOD_HEAD),
            STATE_ERROR, text(ERROR_HTTP_HEADER_TOO_LONG)},
    };
    CQbObjectVector nodes;
    for (Case& c : cases)
        nodes.push_back(c.node.get());

    CApplyingListener listener;
    // Time enough for the flood to pass the shortened length on a busy
    // machine, far less than the trickles would take.
    Start(nodes, listener, 60000, [&](CQbCheckerThread& prototype) {
        prototype.SetTransferTimeLimit(3000);
        prototype.SetUseProxy(TRUE);
        prototype.SetProxyAddress("127.0.0.1");
        prototype.SetProxyPort(proxy.Port());
    });
    ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }, 60000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listener.finished[c.node.get()], 1);
        EXPECT_EQ(c.node->GetState(), c.state);
        EXPECT_EQ(c.node->GetCheckMessage(), c.message);
    }
}

// Slow answers that each come well inside the transfer time limit: a chain
// of them, HEAD and then GET, ends within about one limit for each entry.
TEST_F(LinkCheckRun, AChainOfSlowRedirectsEndsWithinOneTimeLimitPerEntry)
{
    HttpTestServer http;
    // The longest chain a check follows, each answer 0.6 of the limit.
    constexpr int kHops = 10;
    constexpr int kLimit = 2000;
    for (int hop = 0; hop < kHops; ++hop) {
        HttpResponse next = HttpResponse::Redirect(302, http.Url("/hop" + std::to_string(hop + 1)));
        next.delay = std::chrono::milliseconds(kLimit * 6 / 10);
        http.Route("/hop" + std::to_string(hop), next);
    }
    auto first = Node(http.Url("/hop0"), METHOD_HEAD | METHOD_GET);
    auto second = Node(http.Url("/hop0"), METHOD_HEAD | METHOD_GET);
    CApplyingListener listener;
    const auto start = Clock::now();
    // Each hop is far inside the time-outs and the limit: only one deadline
    // for all of an entry's requests ends its check early.
    Start({first.get(), second.get()}, listener, 60000,
        [](CQbCheckerThread& prototype) { prototype.SetTransferTimeLimit(kLimit); });
    ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }, 60000));
    // The two run side by side and end after about one limit (2 s), within
    // which two answers fit (fewer on a loaded machine, which the bound
    // gives five times the limit). Each alone would take twice ten hops of
    // 1.2 s, 24 s, and ask 20 times.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
        5 * kLimit);
    EXPECT_LE(http.Requests().size(), 2u * 3u);
    for (CQbURL* node : {first.get(), second.get()}) {
        EXPECT_EQ(node->GetState(), STATE_TIMEOUT);
        EXPECT_EQ(node->GetCheckMessage(),
            GetExceptionMessage(CInternetException(ERROR_INTERNET_TRANSFER_TIME_LIMIT)));
    }
}

TEST_F(LinkCheckRun, StopEndsARunBlockedOnASlowServerAtOnce)
{
    HttpTestServer http;
    HttpResponse silent;
    silent.silent = true;
    http.Route("/slow", silent);
    http.Route("/fast",
        HttpResponse::Text(200, "fast").With("Last-Modified", testnet::HttpDate(kLastModified)));

    std::vector<std::unique_ptr<CQbURL>> slow;
    CQbObjectVector nodes;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(Node(http.Url("/slow"), METHOD_DEFAULT));
        nodes.push_back(slow.back().get());
    }
    CApplyingListener listener;
    // Only a stop can end these checks in time.
    Start(nodes, listener, 60000);
    ASSERT_TRUE(testenv::PumpUntil([&] { return http.Requests().size() == 4; }));

    const auto stoppedAt = Clock::now();
    EXPECT_TRUE(m_checker.Stop(FALSE, FALSE));
    EXPECT_LT(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stoppedAt).count(),
        3000);
    EXPECT_FALSE(m_checker.IsRunning());
    EXPECT_TRUE(listener.ended);
    EXPECT_FALSE(listener.aborted);
    // The checks in hand were dropped and the rest never began.
    EXPECT_TRUE(listener.finished.empty());
    EXPECT_EQ(http.Requests().size(), 4u);

    // The next run works as ever.
    auto fast = Node(http.Url("/fast"), METHOD_DEFAULT);
    CApplyingListener next;
    Start({fast.get()}, next, 60000);
    ASSERT_TRUE(testenv::PumpUntil([&] { return next.ended; }));
    EXPECT_EQ(fast->GetState(), STATE_UPDATED);
    EXPECT_EQ(fast->GetUpdateTime(), kLastModified);
}
