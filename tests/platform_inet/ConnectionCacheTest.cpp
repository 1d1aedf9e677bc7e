// The connection cache of a thread: its HTTP requests to one server go over
// one kept-alive connection; another origin or another way through a proxy
// opens its own; a request stopped early leaves nothing behind for the next;
// every connection is closed when the cache goes.
#include "support/HttpTestServer.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

using namespace inettest;
using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

std::set<int> ConnectionsOf(const std::vector<testnet::RecordedRequest>& requests)
{
    std::set<int> connections;
    for (const auto& request : requests)
        connections.insert(request.connection);
    return connections;
}

Exchange To(const HttpTestServer& server, const std::string& verb, const std::string& target)
{
    Exchange exchange;
    exchange.port = server.Port();
    exchange.verb = verb;
    exchange.target = target;
    return exchange;
}

} // namespace

TEST(ConnectionCache, RequestsOfTheThreadShareOneConnectionUntilTheCacheGoes)
{
    HttpTestServer server;
    server.Route("/page", HttpResponse::Text(200, "page"));
    server.Route("/missing", HttpResponse::Text(404, "gone"));
    server.Route("/moved", HttpResponse::Redirect(301, "/page"));
    server.Route("/chunked", [] {
        HttpResponse response = HttpResponse::Text(200, std::string(100000, 'c'));
        response.framing = HttpResponse::Framing::Chunked;
        return response;
    }());
    {
        CInternetConnectionCache cache;
        const struct
        {
            const char* verb;
            const char* target;
            DWORD status;
            std::size_t bodySize;
        } requests[] = {
            {"HEAD", "/page", 200, 0},
            {"GET", "/missing", 404, 4},
            {"HEAD", "/moved", 301, 0},
            {"GET", "/chunked", 200, 100000},
            {"POST", "/page", 200, 4},
            {"GET", "/page", 200, 4},
        };
        for (const auto& r : requests) {
            SCOPED_TRACE(std::string(r.verb) + " " + r.target);
            Exchange exchange = To(server, r.verb, r.target);
            if (exchange.verb == "POST")
                exchange.body = "a=1";
            const Answer answer = Perform(exchange);
            EXPECT_EQ(answer.error, 0u) << answer.failedCall;
            EXPECT_EQ(answer.status, r.status);
            EXPECT_EQ(answer.body.size(), r.bodySize);
        }
        EXPECT_EQ(ConnectionsOf(server.Requests()), std::set<int> {1});
        EXPECT_TRUE(server.WaitForOpenConnections(1));

        // Another thread has no share in it.
        std::thread([&] { EXPECT_EQ(Perform(To(server, "GET", "/page")).error, 0u); }).join();
        EXPECT_EQ(server.Requests().back().connection, 2);
    }
    EXPECT_TRUE(server.WaitForOpenConnections(0));

    // Without a cache every request has a connection of its own.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Perform(To(server, "GET", "/page")).status, 200u);
    EXPECT_EQ(ConnectionsOf(server.Requests()).size(), 4u);
}

TEST(ConnectionCache, ARequestStoppedEarlyLeavesNothingForTheNext)
{
    HttpTestServer server;
    server.Route("/large", HttpResponse::Text(200, std::string(4 * 1024 * 1024, 'x')));
    server.Route("/page", HttpResponse::Text(200, "page"));
    CInternetConnectionCache cache;
    {
        CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
        CHandle connection(
            InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server.Port()),
                nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        CHandle request(
            HttpOpenRequestA(connection, "GET", "/large", nullptr, nullptr, nullptr, 0, 0));
        ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
        char buffer[1024];
        DWORD read = 0;
        ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
        EXPECT_EQ(read, sizeof buffer);
    }
    // The rest of the large body must not be read as the next answer.
    const Answer answer = Perform(To(server, "GET", "/page"));
    EXPECT_EQ(answer.error, 0u) << answer.failedCall;
    EXPECT_EQ(answer.body, "page");
    EXPECT_EQ(server.Requests().back().connection, 2);
}

TEST(ConnectionCache, AnotherOriginOrAnotherWayThroughAProxyOpensItsOwnConnection)
{
    HttpTestServer origin;
    origin.Route("/page", HttpResponse::Text(200, "direct"));
    origin.Route("/private",
        testnet::RequireBasicAuth("alice", "secret", HttpResponse::Text(200, "private")));
    // Two forward proxies that answer for the origin themselves, so each
    // answer tells which way the request went.
    HttpTestServer proxyX;
    HttpTestServer proxyY;
    proxyX.Route(origin.Url("/page"), HttpResponse::Text(200, "via X"));
    proxyY.Route(origin.Url("/page"), HttpResponse::Text(200, "via Y"));
    const std::string x = "127.0.0.1:" + std::to_string(proxyX.Port());
    const std::string y = "127.0.0.1:" + std::to_string(proxyY.Port());

    const struct
    {
        const char* name;
        std::string firstProxy;
        std::string secondProxy;
        const char* secondAnswer;
    } cases[] = {
        {"direct, then through a proxy", "", x, "via X"},
        {"through a proxy, then direct", x, "", "direct"},
        {"through one proxy, then through another", x, y, "via Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInternetConnectionCache cache;
        Exchange first = To(origin, "GET", "/page");
        first.proxy = c.firstProxy;
        EXPECT_EQ(Perform(first).error, 0u);
        Exchange second = To(origin, "GET", "/page");
        second.proxy = c.secondProxy;
        const Answer answer = Perform(second);
        EXPECT_EQ(answer.error, 0u) << answer.failedCall;
        EXPECT_EQ(answer.body, c.secondAnswer);
    }

    // The same server under another name is another origin: the request
    // that carries credentials gets a connection of its own.
    CInternetConnectionCache cache;
    const std::size_t before = origin.Requests().size();
    EXPECT_EQ(Perform(To(origin, "GET", "/page")).body, "direct");
    Exchange credentialed = To(origin, "GET", "/private");
    credentialed.host = "localhost";
    credentialed.user = "alice";
    credentialed.password = "secret";
    EXPECT_EQ(Perform(credentialed).body, "private");
    const auto requests = origin.Requests();
    ASSERT_EQ(requests.size(), before + 3); // the page, the challenge, the answer
    EXPECT_NE(requests[before + 1].connection, requests[before].connection);
    EXPECT_EQ(requests[before + 2].connection, requests[before + 1].connection);
}

TEST(ConnectionCache, ARequestSentAgainUnderAnotherCacheKeepsNothingOfItsOwn)
{
    // libcurl drops a transfer's own session store unfreed when a cache
    // takes its place; the leak check at the end of the program tells.
    HttpTestServer server;
    server.Route("/page", HttpResponse::Text(200, "page"));
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    CHandle connection(InternetConnectA(session, "127.0.0.1",
        static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    CHandle request(HttpOpenRequestA(connection, "GET", "/page", nullptr, nullptr, nullptr, 0, 0));
    auto send = [&] {
        ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0)) << GetLastError();
        std::string body;
        char buffer[256];
        DWORD read = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0)
            body.append(buffer, read);
        EXPECT_EQ(body, "page");
    };
    send();
    {
        CInternetConnectionCache cache;
        send();
        send();
        EXPECT_EQ(Perform(To(server, "GET", "/page")).body, "page");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 4u);
        // The handle's first answer came before the cache; the rest share it.
        EXPECT_EQ(ConnectionsOf({requests.begin() + 1, requests.end()}).size(), 1u);
    }
    send();
}

TEST(ConnectionCache, EachRequestOverAKeptConnectionHasItsOwnCredentialsAndTimeOut)
{
    HttpTestServer server;
    for (const char* target : {"/basic", "/digest"}) {
        const std::string path = target;
        server.Route(path,
            path == "/basic"
                ? testnet::RequireBasicAuth("alice", "secret", HttpResponse::Text(200, "private"))
                : testnet::RequireDigestAuth(
                    "alice", "secret", HttpResponse::Text(200, "private")));
    }
    HttpResponse silent;
    silent.silent = true;
    server.Route("/silent", silent);

    CInternetConnectionCache cache;
    for (const char* target : {"/basic", "/digest"}) {
        SCOPED_TRACE(target);
        const std::size_t before = server.Requests().size();
        Exchange credentialed = To(server, "GET", target);
        credentialed.user = "alice";
        credentialed.password = "secret";
        EXPECT_EQ(Perform(credentialed).body, "private");
        // The connection the credentials went over asks them again of a
        // request that carries none, and that request sends none.
        const Answer bare = Perform(To(server, "GET", target));
        EXPECT_EQ(bare.error, 0u) << bare.failedCall;
        EXPECT_EQ(bare.status, 401u);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 3);
        EXPECT_TRUE(requests[before + 1].HasHeader("Authorization"));
        EXPECT_FALSE(requests[before + 2].HasHeader("Authorization"));
        EXPECT_EQ(requests[before + 2].connection, requests[before].connection);
    }

    // A kept connection still has the receive time-out of the request that
    // rides on it.
    Exchange hurried = To(server, "GET", "/silent");
    hurried.timeout = 300;
    const Answer answer = Perform(hurried);
    EXPECT_EQ(answer.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_EQ(answer.failedCall, "send");
    EXPECT_EQ(ConnectionsOf(server.Requests()), std::set<int> {1});
}
