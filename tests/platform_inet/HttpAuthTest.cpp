// Credentials answer the server's 401 (Basic and Digest) and never go out
// before it: the request without them shows the 401 as its answer, a wrong
// password ends with the server's second 401.
#include "support/HttpTestServer.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

using namespace inettest;
using testnet::HttpHandler;
using testnet::HttpResponse;
using testnet::HttpTestServer;

// Every scheme is crossed with every credential case. With no credentials only one request goes
// out and its 401 is the answer. With the right password a second request carries Authorization
// and gets 200. With a wrong password the second request's 401 is the answer. Each case has a
// fresh server so Requests() counts only that exchange.
TEST(HttpAuth, CredentialsAnswerTheChallengeOnly)
{
    const struct
    {
        const char* scheme;
        // Builds a handler that demands the given user and password and otherwise serves the
        // wrapped response.
        HttpHandler (*require)(std::string, std::string, HttpResponse);
    } schemes[] = {
        {"Basic", &testnet::RequireBasicAuth},
        {"Digest", &testnet::RequireDigestAuth},
    };
    const struct
    {
        const char* user;
        const char* password;
        DWORD status;
        const char* body;
        std::size_t requests;
    } cases[] = {
        {"", "", 401, "authorization required", 1},
        {"alice", "wonderland", 200, "members only", 2},
        {"alice", "wrong", 401, "authorization required", 2},
    };
    for (const auto& scheme : schemes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(scheme.scheme) + " user '" + c.user + "' password '"
                + c.password + "'");
            HttpTestServer server;
            server.Route("/private?x=1",
                scheme.require("alice", "wonderland", HttpResponse::Text(200, "members only")));
            Exchange exchange;
            exchange.port = server.Port();
            exchange.target = "/private?x=1";
            exchange.user = c.user;
            exchange.password = c.password;
            const Answer answer = Perform(exchange);
            EXPECT_EQ(answer.error, 0u) << answer.failedCall;
            EXPECT_EQ(answer.status, c.status);
            EXPECT_EQ(answer.body, c.body);
            // Only the final answer's headers are kept.
            EXPECT_EQ(answer.rawHeaders.find("HTTP/1.1"), 0u);
            EXPECT_EQ(answer.rawHeaders.find("HTTP/1.1", 1), std::string::npos);

            const auto requests = server.Requests();
            ASSERT_EQ(requests.size(), c.requests);
            EXPECT_FALSE(requests[0].HasHeader("Authorization"));
            if (c.requests == 2) {
                // The Authorization value starts with the scheme's name, showing the answer
                // matched the challenge type.
                EXPECT_EQ(requests[1].Header("Authorization").find(scheme.scheme), 0u);
            }
        }
    }
}

// Credentials given to InternetConnectA rather than to the request are used too. Two requests
// reach the server: the first goes without them and the second answers the 401 with them.
TEST(HttpAuth, CredentialsOfTheConnectionServeItsRequests)
{
    HttpTestServer server;
    server.Route("/", testnet::RequireBasicAuth("bob", "builder", HttpResponse::Text(200, "yes")));
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    CHandle connection(InternetConnectA(session, "127.0.0.1",
        static_cast<INTERNET_PORT>(server.Port()), "bob", "builder", INTERNET_SERVICE_HTTP, 0, 0));
    CHandle request(HttpOpenRequestA(connection, "HEAD", "/", nullptr, nullptr, nullptr, 0, 0));
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(QueryNumber(request, HTTP_QUERY_STATUS_CODE), 200u);
    EXPECT_EQ(server.Requests().size(), 2u);
}
