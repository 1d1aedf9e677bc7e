// Sessions with a proxy (tinyproxy): requests go through it unless the bypass
// list sends their host direct; the environment's proxy variables change
// nothing, for direct sessions and proxied ones alike.
#include "platform/inet/InternetSession.h"
#include "support/HttpTestServer.h"
#include "support/ServerProcess.h"
#include "support/TestCertificates.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

using namespace inettest;
using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

bool CameThroughProxy(const testnet::RecordedRequest& request)
{
    return request.Header("Via").find("tinyproxy") != std::string::npos;
}

} // namespace

TEST(Proxy, RequestsGoThroughTheProxyUnlessBypassed)
{
    testnet::ProxyTestServer proxy;
    HttpTestServer server;
    server.Route("/", HttpResponse::Text(200, "through"));
    testnet::CHostileProxyEnvironment environment;

    Exchange exchange;
    exchange.port = server.Port();
    exchange.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    exchange.bypass = "<local>";
    const Answer proxied = Perform(exchange);
    EXPECT_EQ(proxied.error, 0u) << proxied.failedCall;
    EXPECT_EQ(proxied.body, "through");

    // "localhost" has no dot: "<local>" sends it direct.
    exchange.host = "localhost";
    EXPECT_EQ(Perform(exchange).body, "through");

    // A direct session ignores the environment's proxy.
    Exchange direct;
    direct.port = server.Port();
    EXPECT_EQ(Perform(direct).body, "through");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(CameThroughProxy(requests[0]));
    EXPECT_FALSE(CameThroughProxy(requests[1]));
    EXPECT_FALSE(CameThroughProxy(requests[2]));
}

TEST(Proxy, HttpsTunnelsThroughTheProxyWithTheCertificateChecked)
{
    testnet::ProxyTestServer proxy;
    const testnet::TestCertificates& certificates = testnet::GetTestCertificates();
    SetTrustedCertificatesForTesting(certificates.authority);
    HttpTestServer valid(certificates.valid.certificate, certificates.valid.key);
    valid.Route("/", HttpResponse::Text(200, "tunnelled"));
    HttpTestServer wrongName(certificates.wrongName.certificate, certificates.wrongName.key);
    wrongName.Route("/", HttpResponse::Text(200, "tunnelled"));

    Exchange exchange;
    exchange.secure = true;
    exchange.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    exchange.port = valid.Port();
    EXPECT_EQ(Perform(exchange).body, "tunnelled");
    exchange.port = wrongName.Port();
    EXPECT_EQ(Perform(exchange).error, ERROR_INTERNET_SEC_CERT_CN_INVALID);
    SetTrustedCertificatesForTesting("");
}

TEST(Proxy, UnreachableProxyFailsTheRequest)
{
    HttpTestServer server;
    server.Route("/", HttpResponse::Text(200, "never"));
    Exchange exchange;
    exchange.port = server.Port();
    exchange.proxy = "127.0.0.1:" + std::to_string(testnet::FreeLoopbackPort());
    const Answer answer = Perform(exchange);
    EXPECT_EQ(answer.error, ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(answer.failedCall, "send");
    EXPECT_TRUE(server.Requests().empty());
}

// A proxy that wants a login before it opens a tunnel: the send fails with
// an error that says so (libcurl reports it as a broken connection).
TEST(Proxy, AProxyAskingForALoginBeforeATunnelSaysSo)
{
    HttpTestServer proxy;
    const int serverPort = testnet::FreeLoopbackPort();
    proxy.Route("127.0.0.1:" + std::to_string(serverPort),
        HttpResponse::Text(407, "login first")
            .With("Proxy-Authenticate", "Basic realm=\"quibel-proxy\""));

    Exchange exchange;
    exchange.secure = true;
    exchange.port = serverPort;
    exchange.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    const Answer answer = Perform(exchange);
    EXPECT_EQ(answer.error, ERROR_INTERNET_PROXY_LOGIN_REQUIRED);
    EXPECT_EQ(answer.failedCall, "send");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "CONNECT");
}

// A proxy whose answer to the request for a tunnel never ends, in many lines
// or in one: libcurl ends it at its own bounds, and the send says the
// answer's headers were too long, long before the transfer time limit.
TEST(Proxy, AProxyWhoseAnswerToATunnelNeverEndsSaysItsHeadersWereTooLong)
{
    HttpTestServer proxy;
    for (const char* text : {"X-Filler: x\r\n", "X-Filler: x"}) {
        SCOPED_TRACE(text);
        const int serverPort = testnet::FreeLoopbackPort();
        HttpResponse endless = HttpResponse::Text(200, "");
        endless.endless = HttpResponse::Endless::Headers;
        endless.endlessText = text;
        proxy.Route("127.0.0.1:" + std::to_string(serverPort), endless);

        Exchange exchange;
        exchange.secure = true;
        exchange.port = serverPort;
        exchange.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
        exchange.transferTimeLimit = 20000;
        const Answer answer = Perform(exchange);
        EXPECT_EQ(answer.error, ERROR_HTTP_HEADER_TOO_LONG);
        EXPECT_EQ(answer.failedCall, "send");
    }
}

TEST(Proxy, BypassListEntries)
{
    const quibel_inet::CSessionObject session(
        "", true, "proxy.example:8080", "<local>; *.intra.example\tdirect.example");
    const struct
    {
        const char* host;
        bool proxied;
    } cases[] = {
        {"intranet", false},
        {"www.intra.example", false},
        {"WWW.INTRA.EXAMPLE", false},
        {"intra.example", true},
        {"direct.example", false},
        {"www.direct.example", true},
        {"127.0.0.1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session.ProxyFor(c.host), c.proxied ? "http://proxy.example:8080" : "") << c.host;

    // A proxy without a port listens on 80; a direct session has none.
    EXPECT_EQ(quibel_inet::CSessionObject("", true, "proxy.example", "").ProxyFor("a.b"),
        "http://proxy.example:80");
    EXPECT_EQ(quibel_inet::CSessionObject("", false, "", "").ProxyFor("a.b"), "");
}
