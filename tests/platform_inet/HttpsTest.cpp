// HTTPS against servers with a valid, an expired, a wrongly named and an
// unknown CA's certificate: each fault has its own error, the forgiving flags
// forgive only their own fault, and never on a request with credentials.
#include "support/HttpTestServer.h"
#include "support/TestCertificates.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

using namespace inettest;
using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

// SetUp trusts the test authority and starts four TLS servers, pushed in the same order as the
// enum Server, so m_servers[WrongName] is the server with the wrongly named certificate. TearDown
// clears that trust setting so it does not outlast the test.
class HttpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const testnet::TestCertificates& certificates = testnet::GetTestCertificates();
        SetTrustedCertificatesForTesting(certificates.authority);
        // The order of this list fixes each server's index and must stay in step with the enum
        // Server below.
        for (const auto* files : {&certificates.valid, &certificates.expired,
                 &certificates.wrongName, &certificates.unknownAuthority}) {
            // Each server is built from a certificate and key, so it answers over TLS, and each
            // serves the same page at "/".
            m_servers.push_back(std::make_unique<HttpTestServer>(files->certificate, files->key));
            m_servers.back()->Route("/", HttpResponse::Text(200, "secret page"));
        }
    }
    void TearDown() override { SetTrustedCertificatesForTesting(""); }

    std::vector<std::unique_ptr<HttpTestServer>> m_servers;
};

// Indexes into m_servers: Valid 0, Expired 1, WrongName 2, UnknownAuthority 3.
enum Server
{
    Valid,
    Expired,
    WrongName,
    UnknownAuthority,
};

} // namespace

TEST_F(HttpsTest, EachCertificateFaultHasItsErrorAndOnlyItsFlagForgivesIt)
{
    const DWORD date = INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
    const DWORD name = INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
    // Each row gives a server, the forgiving flags added, whether credentials are set, and the
    // error Perform must return (0 is success). With credentials, even both flags leave the
    // fault's error, e.g. Expired with date|name gives ERROR_INTERNET_SEC_CERT_DATE_INVALID, and
    // no flag forgives the unknown authority.
    const struct
    {
        Server server;
        DWORD forgive;
        bool credentials;
        DWORD error;
    } cases[] = {
        {Valid, 0, false, 0},
        {Valid, 0, true, 0},
        {Expired, 0, false, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {Expired, name, false, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {Expired, date, false, 0},
        {Expired, date | name, true, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {WrongName, 0, false, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {WrongName, date, false, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {WrongName, name, false, 0},
        {WrongName, date | name, true, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {UnknownAuthority, 0, false, ERROR_INTERNET_INVALID_CA},
        {UnknownAuthority, date | name, false, ERROR_INTERNET_INVALID_CA},
    };
    for (const auto& c : cases) {
        // The server prints as its enum value, e.g. 2 for WrongName, and the flags print in hex.
        SCOPED_TRACE(::testing::Message() << "server " << c.server << " flags " << std::hex
                                          << c.forgive << " credentials " << c.credentials);
        Exchange exchange;
        exchange.port = m_servers[c.server]->Port();
        exchange.secure = true;
        // The forgiving flags are ORed onto Exchange's default flags rather than replacing them.
        exchange.flags |= c.forgive;
        if (c.credentials) {
            exchange.user = "user";
            exchange.password = "password";
        }
        const Answer answer = Perform(exchange);
        EXPECT_EQ(answer.error, c.error) << answer.failedCall;
        if (c.error == 0) {
            EXPECT_EQ(answer.status, 200u);
            EXPECT_EQ(answer.body, "secret page");
        } else {
            // Every certificate fault must stop the exchange at the send, after open, connect and
            // request have succeeded.
            EXPECT_EQ(answer.failedCall, "send");
        }
    }
}

TEST_F(HttpsTest, TheHostNameIsCheckedAgainstTheCertificate)
{
    // The valid certificate names 127.0.0.1 and localhost.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        Exchange exchange;
        // Perform passes this host to InternetConnectA, so it is the name compared with the
        // certificate.
        exchange.host = host;
        exchange.port = m_servers[Valid]->Port();
        exchange.secure = true;
        EXPECT_EQ(Perform(exchange).error, 0u) << host;
    }
}

TEST_F(HttpsTest, AConnectionKeptAliveIsCheckedAsEveryRequestAsks)
{
    const DWORD date = INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
    const DWORD name = INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
    // Each pair runs in one connection cache: the second request must meet
    // the certificate check it asks for, whatever the first was forgiven;
    // it rides on the first one's connection when both forgive the same.
    const struct
    {
        Server server;
        DWORD firstForgives;
        DWORD secondForgives;
        DWORD secondError;
        // The number of server connections the two requests used: 1 when the second reused the
        // first's, 2 when it opened its own. It is 0 where the second request must fail and
        // nothing is compared.
        int connections;
    } cases[] = {
        {Valid, 0, 0, 0, 1},
        {Valid, date | name, date | name, 0, 1},
        {Valid, date, name, 0, 2},
        {Expired, date, 0, ERROR_INTERNET_SEC_CERT_DATE_INVALID, 0},
        {Expired, date | name, name, ERROR_INTERNET_SEC_CERT_DATE_INVALID, 0},
        {Expired, date, date, 0, 1},
        {WrongName, name, 0, ERROR_INTERNET_SEC_CERT_CN_INVALID, 0},
        {WrongName, date | name, date, ERROR_INTERNET_SEC_CERT_CN_INVALID, 0},
        {WrongName, name, name, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "server " << c.server << " flags " << std::hex
                                          << c.firstForgives << ", " << c.secondForgives);
        HttpTestServer& server = *m_servers[c.server];
        const std::size_t before = server.Requests().size();
        // A cache for this pair only: each case starts with no kept-alive connection from the case
        // before, and the cache ends with the iteration.
        CInternetConnectionCache cache;
        Exchange exchange;
        exchange.port = server.Port();
        exchange.secure = true;
        exchange.flags |= c.firstForgives;
        EXPECT_EQ(Perform(exchange).error, 0u);
        // Only the two forgiving bits are replaced, and the defaults stay. For example, date|name
        // followed by name leaves only name set, so the expired certificate must fail again.
        exchange.flags = (exchange.flags & ~(date | name)) | c.secondForgives;
        const Answer answer = Perform(exchange);
        EXPECT_EQ(answer.error, c.secondError) << answer.failedCall;
        if (c.secondError == 0) {
            EXPECT_EQ(answer.body, "secret page");
            const auto requests = server.Requests();
            ASSERT_EQ(requests.size(), before + 2);
            // The difference of the two requests' connection numbers, plus one: equal numbers give
            // 1 and consecutive numbers give 2.
            EXPECT_EQ(
                requests[before + 1].connection - requests[before].connection + 1, c.connections);
        }
    }
}

TEST_F(HttpsTest, ARequestOutlivesTheConnectionCacheOfTheThreadThatSentIt)
{
    // A request keeps what it took from its thread's cache (its connection,
    // the TLS sessions) until it is sent again or closed, wherever that
    // happens; the sanitizers' checks at the end of the program tell of
    // anything freed early or never.
    HttpTestServer& server = *m_servers[Valid];
    // 1 MiB, far more than the 4096 bytes read on the worker thread, so most of the body is still
    // unread when that thread and its cache end.
    const std::string large(1024 * 1024, 'x');
    server.Route("/large", HttpResponse::Text(200, large));
    // Raw handles rather than CHandle keep the session, connection and request open after the
    // worker thread ends. The secure flag is on the request only, and the session is returned so
    // that it can be closed at the end.
    auto open = [&](const char* target) {
        HINTERNET session = InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        HINTERNET connection
            = InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server.Port()),
                nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequestA(connection, "GET", target, nullptr, nullptr, nullptr,
            INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, 0);
        return std::make_pair(session, request);
    };
    // Stops at the first buffer that brings the body to atMost bytes or more, at the end of the
    // body, or at a failed read. With atMost 4096 and one full read, it stops after exactly 4096
    // bytes.
    auto read = [](HINTERNET request, std::size_t atMost) {
        std::string body;
        char buffer[4096];
        DWORD got = 0;
        while (body.size() < atMost && InternetReadFile(request, buffer, sizeof buffer, &got)
            && got > 0)
            body.append(buffer, got);
        return body;
    };
    // Returns the whole body on success, or "error " and the last error code, so a failure shows
    // up in the EXPECT_EQ message.
    auto send = [&](HINTERNET request) {
        return HttpSendRequestA(request, nullptr, 0, nullptr, 0)
            ? read(request, std::string::npos)
            : "error " + std::to_string(GetLastError());
    };
    const auto page = open("/");
    const auto partly = open("/large");
    // Both requests are sent while this thread's cache exists. The cache is destroyed when the
    // thread ends, with partly only 4096 bytes into its body.
    std::thread([&] {
        CInternetConnectionCache cache;
        EXPECT_EQ(send(page.second), "secret page");
        ASSERT_TRUE(HttpSendRequestA(partly.second, nullptr, 0, nullptr, 0));
        EXPECT_EQ(read(partly.second, 4096), large.substr(0, 4096));
    }).join();
    // The cache has gone with its thread: the rest of the body still comes,
    // and the request sent again goes alone, then within another cache.
    EXPECT_EQ(read(partly.second, std::string::npos), large.substr(4096));
    // Sent again with no cache on this thread at all.
    EXPECT_EQ(send(page.second), "secret page");
    {
        // A fresh cache on this thread: the two sends inside it must share one server connection.
        CInternetConnectionCache cache;
        EXPECT_EQ(send(page.second), "secret page");
        EXPECT_EQ(send(page.second), "secret page");
        const auto requests = server.Requests();
        EXPECT_EQ(requests.back().connection, requests[requests.size() - 2].connection);
    }
    EXPECT_EQ(send(page.second), "secret page");
    // Only the sessions are closed here. The server must then report no open connections, so the
    // connections and requests are expected to close with them.
    InternetCloseHandle(partly.first);
    InternetCloseHandle(page.first);
    EXPECT_TRUE(server.WaitForOpenConnections(0));
}

TEST(HttpsSystemStore, TheTestAuthorityIsUnknownToTheSystem)
{
    // With no fixture, SetTrustedCertificatesForTesting is never called. The same valid
    // certificate must then fail with ERROR_INTERNET_INVALID_CA.
    const testnet::TestCertificates& certificates = testnet::GetTestCertificates();
    HttpTestServer server(certificates.valid.certificate, certificates.valid.key);
    server.Route("/", HttpResponse::Text(200, "page"));
    Exchange exchange;
    exchange.port = server.Port();
    exchange.secure = true;
    EXPECT_EQ(Perform(exchange).error, ERROR_INTERNET_INVALID_CA);
}
