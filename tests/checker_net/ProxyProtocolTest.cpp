// Checks through a real proxy (tinyproxy): hosts with a dot go through it,
// hosts without one go direct, and the environment's proxy variables are
// never read.
#include "checker/HttpProtocol.h"
#include "support/HttpTestServer.h"
#include "support/ProxyRequests.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

using testnet::HttpResponse;
using testnet::HttpTestServer;

TEST(ProxyProtocol, ChecksGoThroughTheProxyExceptLocalHosts)
{
    testnet::ProxyTestServer proxy;
    HttpTestServer server;
    server.Route("/", HttpResponse::Text(200, "page"));
    testnet::CHostileProxyEnvironment environment;

    CHTTPProtocol proxied;
    proxied.SetUseProxy(TRUE);
    proxied.SetProxyAddress("127.0.0.1");
    proxied.SetProxyPort(proxy.Port());
    CHTTPProtocol direct;
    const struct
    {
        CHTTPProtocol& protocol;
        std::string url;
        bool throughProxy;
    } cases[] = {
        {proxied, server.Url("/"), true},
        // "localhost" has no dot: "<local>" sends it direct.
        {proxied, server.Url("/", "localhost"), false},
        {direct, server.Url("/"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.throughProxy ? " through the proxy" : " direct"));
        const CCheckResult result = c.protocol.Check(c.url.c_str(), REQUEST_GET);
        EXPECT_EQ(result.resultCode, RESULT_OK) << result.message.Str();
        EXPECT_EQ(std::string(result.body.begin(), result.body.end()), "page");
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(testnet::CameThroughProxy(server.Requests().back()), c.throughProxy);
    }

    // A proxy that is not there fails the check.
    proxied.SetProxyPort(testnet::FreeLoopbackPort());
    const CCheckResult unreachable = proxied.Check(server.Url("/").c_str(), REQUEST_GET);
    EXPECT_EQ(unreachable.resultCode, RESULT_ERRORUNKNOWN);
    EXPECT_FALSE(unreachable.message.IsEmpty());
}
