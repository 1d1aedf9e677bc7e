// HTTP requests against the scripted server: what goes out, what comes back
// in every body framing, how reads fill the caller's buffer, and that nothing
// the caller passes can change the shape of the request.
#include "support/HttpTestServer.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

using namespace inettest;
using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

// Fills only the port and target; every other field of the exchange keeps its default.
Exchange To(const HttpTestServer& server, const std::string& target)
{
    Exchange exchange;
    exchange.port = server.Port();
    exchange.target = target;
    return exchange;
}

} // namespace

// Each case has its own target on the shared server, from "/page0" to "/page3", so no route
// replaces another. The body of at least 300000 bytes is built from numbered lines, so a lost or
// repeated piece changes the content. The framings covered are Content-Length, chunked, ended by
// the connection's close, and a zero length.
TEST(HttpRequest, BodiesOfEveryFramingArriveWhole)
{
    HttpTestServer server;
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "line " + std::to_string(i) + "\n";
    const struct
    {
        HttpResponse::Framing framing;
        std::string body;
    } cases[] = {
        {HttpResponse::Framing::Length, "plain body"},
        {HttpResponse::Framing::Chunked, big},
        {HttpResponse::Framing::Close, big},
        {HttpResponse::Framing::Length, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string target = "/page" + std::to_string(n++);
        HttpResponse response = HttpResponse::Text(200, c.body);
        response.framing = c.framing;
        server.Route(target, response);
        const Answer answer = Perform(To(server, target));
        EXPECT_EQ(answer.error, 0u) << target << " " << answer.failedCall;
        EXPECT_EQ(answer.status, 200u);
        // Sizes are compared first so a mismatch shows as numbers. The whole-body check uses
        // EXPECT_TRUE to avoid printing hundreds of kilobytes.
        EXPECT_EQ(answer.body.size(), c.body.size()) << target;
        EXPECT_TRUE(answer.body == c.body) << target;
    }
}

TEST(HttpRequest, RequestCarriesTheAgentAndAcceptButNoEncodingOrCredentials)
{
    HttpTestServer server;
    server.Route("/", HttpResponse::Text(200, "hello"));
    Exchange exchange = To(server, "/");
    exchange.headers = "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\nX-Extra: 1\r\n";
    exchange.user = "someone";
    exchange.password = "secret";
    ASSERT_EQ(Perform(exchange).error, 0u);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.Header("User-Agent"), "QuibelTest/1.0");
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(request.Header("If-Modified-Since"), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(request.Header("X-Extra"), "1");
    EXPECT_FALSE(request.HasHeader("Accept-Encoding"));
    EXPECT_FALSE(request.HasHeader("Expect"));
    // The server did not ask for them.
    EXPECT_FALSE(request.HasHeader("Authorization"));
}

TEST(HttpRequest, HeadReadsNoBodyAndKeepsTheLength)
{
    HttpTestServer server;
    server.Route("/file", HttpResponse::Text(200, std::string(5000, 'x')));
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    CHandle connection(InternetConnectA(session, "127.0.0.1",
        static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    CHandle request(HttpOpenRequestA(connection, "HEAD", "/file", nullptr, nullptr, nullptr, 0, 0));
    // The headers length of 0 means there are no extra headers.
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH), 5000u);
    char buffer[100];
    // read starts at 99, so 0 afterwards shows the read ran and found no body. Content-Length
    // still reports the 5000 bytes a GET would carry.
    DWORD read = 99;
    EXPECT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "HEAD");
    // No User-Agent header for an empty agent.
    EXPECT_FALSE(server.Requests()[0].HasHeader("User-Agent"));
}

// 2500 bytes arrive in 300-byte chunks 1 ms apart. A 1024-byte buffer still fills twice before the
// call returns, then takes the last 2500 - 2048 = 452 bytes, and a 0 marks the end.
TEST(HttpRequest, ReadsFillTheCallersBufferUntilTheEnd)
{
    HttpTestServer server;
    HttpResponse response = HttpResponse::Text(200, std::string(2500, 'a'));
    response.framing = HttpResponse::Framing::Chunked;
    // Pieces smaller than the buffer: a read still waits for a full buffer.
    response.trickleBytes = 300;
    response.trickleInterval = std::chrono::milliseconds(1);
    server.Route("/", response);
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    CHandle connection(InternetConnectA(session, "127.0.0.1",
        static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    CHandle request(HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0));
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    std::vector<DWORD> sizes;
    char buffer[1024];
    DWORD read;
    do {
        ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
        sizes.push_back(read);
    } while (read > 0);
    EXPECT_EQ(sizes, (std::vector<DWORD> {1024, 1024, 452, 0}));
}

// Only the first Perform is followed by a count of the server's requests. That count of one shows
// the 301 was returned with its Location and not followed. A 404 or 408 also succeeds, with its
// status and body as the answer.
TEST(HttpRequest, RedirectsAndErrorStatusesAreAnswersNotFailures)
{
    HttpTestServer server;
    server.Route("/old", HttpResponse::Redirect(301, server.Url("/new")));
    server.Route("/gone", HttpResponse::Text(404, "missing"));
    server.Route("/slow", HttpResponse::Text(408, "timeout"));

    const Answer moved = Perform(To(server, "/old"));
    EXPECT_EQ(moved.error, 0u);
    EXPECT_EQ(moved.status, 301u);
    EXPECT_NE(moved.rawHeaders.find("Location: " + server.Url("/new") + "\r\n"), std::string::npos);
    // Never followed.
    EXPECT_EQ(server.Requests().size(), 1u);

    EXPECT_EQ(Perform(To(server, "/gone")).status, 404u);
    EXPECT_EQ(Perform(To(server, "/gone")).body, "missing");
    EXPECT_EQ(Perform(To(server, "/slow")).status, 408u);
}

// A header line longer than the layer reads (100 KiB) ends the answer with
// an error that says the headers were too long, whichever line it was: the
// layer never sees the line's name. A long line within the bound is read
// whole, a redirect's location too.
TEST(HttpRequest, AnAnswerWithAHeaderLineTooLongToReadSaysSo)
{
    HttpTestServer server;
    // far's Location line is over 1 MiB. near's is 100 * 1024 - 100 'a's plus the URL prefix and
    // "Location: ", which stays just under the 100 KiB line bound. cookie's line is over 1 MiB.
    const std::string far = server.Url("/") + std::string(1024 * 1024, 'a');
    const std::string near = server.Url("/") + std::string(100 * 1024 - 100, 'a');
    const std::string cookie = "c=" + std::string(1024 * 1024, 'c');
    server.Route("/far", HttpResponse::Redirect(302, far));
    server.Route("/near", HttpResponse::Redirect(302, near));
    server.Route("/cookie", HttpResponse::Text(200, "page").With("Set-Cookie", cookie));
    server.Route("/moved-cookie", HttpResponse::Redirect(302, "/near").With("Set-Cookie", cookie));
    // The long line comes before the location, which is short.
    server.Route("/cookie-moved",
        HttpResponse::Text(302, "moved").With("Set-Cookie", cookie).With("Location", "/near"));

    // Each long line fails the send with ERROR_HTTP_HEADER_TOO_LONG: on a redirect, on a 200,
    // after a short Location and before one.
    for (const char* target : {"/far", "/cookie", "/moved-cookie", "/cookie-moved"}) {
        SCOPED_TRACE(target);
        const Answer answer = Perform(To(server, target));
        EXPECT_EQ(answer.error, ERROR_HTTP_HEADER_TOO_LONG);
        EXPECT_EQ(answer.failedCall, "send");
    }
    const Answer nearEnough = Perform(To(server, "/near"));
    EXPECT_EQ(nearEnough.error, 0u);
    EXPECT_EQ(nearEnough.status, 302u);
    // The near location is kept whole in the raw headers, with no cut.
    EXPECT_NE(nearEnough.rawHeaders.find("Location: " + near + "\r\n"), std::string::npos);
}

// Headers that never end, in any part of an answer (interim answers, the
// answer's own headers, a chunked body's trailers), end the transfer with
// the error that says so, long before the transfer time limit: every header
// byte of the answer counts against one bound, and the memory they take
// stays within it.
TEST(HttpRequest, AnAnswerWhoseHeadersNeverEndSaysSo)
{
    using Endless = HttpResponse::Endless;
    // For each case the server repeats text endlessly in one part of its answer. Unbounded header
    // lines fail the send. Interim 100 Continue answers never stop and fail the send too. Endless
    // chunk trailers fail later, in the read, either as many lines or, with "X-T: t" and no CRLF,
    // as one line that never ends. The /cookies case uses HEAD, so its failure comes from the
    // headers alone.
    HttpTestServer server;
    const struct
    {
        const char* target;
        HttpResponse response;
        Endless endless;
        std::string text;
        const char* verb;
        const char* failedCall;
    } cases[] = {
        {"/short-lines", HttpResponse::Text(200, "page"), Endless::Headers, "X-Filler: x\r\n",
            "GET", "send"},
        {"/cookies", HttpResponse::Text(200, "page"), Endless::Headers,
            "Set-Cookie: c=" + std::string(200, 'c') + "\r\n", "HEAD", "send"},
        {"/continue", HttpResponse::Text(200, "page"), Endless::Interim,
            "HTTP/1.1 100 Continue\r\n\r\n", "GET", "send"},
        {"/after-location", HttpResponse::Redirect(302, "/elsewhere"), Endless::Headers,
            "X-Filler: x\r\n", "GET", "send"},
        {"/trailers", HttpResponse::Text(200, "hello"), Endless::Trailers, "X-T: trailer\r\n",
            "GET", "read"},
        {"/long-trailer", HttpResponse::Text(200, "hello"), Endless::Trailers, "X-T: t", "GET",
            "read"},
    };
    // All routes are registered before any exchange, and the server keeps them.
    for (const auto& c : cases) {
        HttpResponse response = c.response;
        response.endless = c.endless;
        response.endlessText = c.text;
        server.Route(c.target, response);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Exchange exchange = To(server, c.target);
        exchange.verb = c.verb;
        // Only a backstop: each ends at its bound within a second or two.
        exchange.transferTimeLimit = 20000;
        const Answer answer = Perform(exchange);
        EXPECT_EQ(answer.error, ERROR_HTTP_HEADER_TOO_LONG);
        EXPECT_EQ(answer.failedCall, c.failedCall);
    }

    // Many lines within the bound (about 200 KiB in all) are read whole.
    HttpResponse many = HttpResponse::Text(200, "page");
    // 2000 lines of about 105 bytes each make roughly 209000 bytes, more than the 204800 that 200
    // KiB holds. Each line is far below the per-line bound, and the total bound must sit above
    // this sum.
    for (int i = 0; i < 2000; ++i)
        many.With("X-Line-" + std::to_string(i), std::string(90, 'v'));
    server.Route("/many-lines", many);
    const Answer read = Perform(To(server, "/many-lines"));
    EXPECT_EQ(read.error, 0u) << read.failedCall;
    EXPECT_EQ(read.status, 200u);
    EXPECT_EQ(read.body, "page");
    EXPECT_GT(read.rawHeaders.size(), 200u * 1024);
    // Finding the last line shows the headers were read to their end and not cut at some size.
    EXPECT_NE(
        read.rawHeaders.find("X-Line-1999: " + std::string(90, 'v') + "\r\n"), std::string::npos);
}

// Each route is registered at the expected encoded target, so a 200 shows the server matched it
// exactly. Spaces, CR, LF, '#' and high bytes are percent-encoded, while the backslash and '@'
// stay as they are. Dot segments and an existing %41 pass unchanged, an empty name becomes "/",
// and a relative name gains a leading slash.
TEST(HttpRequest, TargetIsReencodedSoItCannotSplitTheRequest)
{
    HttpTestServer server;
    const struct
    {
        const char* objectName;
        const char* sent;
    } cases[] = {
        {"/a b", "/a%20b"},
        {"/x\r\nHost: evil\r\n\r\nGET /y", "/x%0D%0AHost:%20evil%0D%0A%0D%0AGET%20/y"},
        {"/page#part", "/page%23part"},
        {"/\x95\x5C/q?x=\x81\x40", "/%95\\/q?x=%81@"},
        {"/a/../b/./c", "/a/../b/./c"},
        {"/search?q=1&r=%41", "/search?q=1&r=%41"},
        {"", "/"},
        {"relative", "/relative"},
    };
    for (const auto& c : cases) {
        server.Route(c.sent, HttpResponse::Text(200, "found"));
        const Answer answer = Perform(To(server, c.objectName));
        EXPECT_EQ(answer.status, 200u) << c.objectName;
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests().back().target, c.sent);
    }
    // Each object name produced exactly one request, so no name split into two.
    EXPECT_EQ(server.Requests().size(), std::size(cases));
}

TEST(HttpRequest, HeaderLinesCannotInjectOtherHeaders)
{
    HttpTestServer server;
    server.Route("/", HttpResponse::Text(200, "ok"));
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    CHandle connection(InternetConnectA(session, "127.0.0.1",
        static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // The accept type and the referrer each contain CR LF plus a forged header. Only the text
    // before the break is sent, and the rest is dropped.
    LPCSTR accept[] = {"text/html\r\nX-Accept-Evil: 1", nullptr};
    CHandle request(HttpOpenRequestA(
        connection, "GET", "/", nullptr, "http://ref.example/\r\nX-Referer-Evil: 1", accept, 0, 0));
    // A lone CR or LF ends a line as CR LF does; a line without a colon is
    // no header.
    const std::string headers = "X-One: 1\rX-Two: 2\nnot a header\r\n\r\nX-Three: 3";
    ASSERT_TRUE(HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(-1), nullptr, 0));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Accept"), "text/html");
    EXPECT_EQ(requests[0].Header("Referer"), "http://ref.example/");
    EXPECT_FALSE(requests[0].HasHeader("X-Accept-Evil"));
    EXPECT_FALSE(requests[0].HasHeader("X-Referer-Evil"));
    EXPECT_EQ(requests[0].Header("X-One"), "1");
    EXPECT_EQ(requests[0].Header("X-Two"), "2");
    EXPECT_EQ(requests[0].Header("X-Three"), "3");
}

// The route serves its two responses in order. The second HttpSendRequestA on the same handle
// sends no extra headers but passes the same body, and the read returns the second answer's body,
// "second". Both requests reach the server as POST with the whole body. Content-Type is checked
// only on the first, which carried it.
TEST(HttpRequest, PostSendsItsBodyAndARequestCanBeSentAgain)
{
    HttpTestServer server;
    server.Route("/form",
        std::vector<HttpResponse> {
            HttpResponse::Text(200, "first"), HttpResponse::Text(201, "second")});
    CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    CHandle connection(InternetConnectA(session, "127.0.0.1",
        static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    CHandle request(HttpOpenRequestA(connection, "POST", "/form", nullptr, nullptr, nullptr, 0, 0));
    std::string data = "a=1&b=2";
    ASSERT_TRUE(HttpSendRequestA(request, "Content-Type: application/x-www-form-urlencoded",
        static_cast<DWORD>(-1), data.data(), static_cast<DWORD>(data.size())));
    EXPECT_EQ(QueryNumber(request, HTTP_QUERY_STATUS_CODE), 200u);
    ASSERT_TRUE(
        HttpSendRequestA(request, nullptr, 0, data.data(), static_cast<DWORD>(data.size())));
    EXPECT_EQ(QueryNumber(request, HTTP_QUERY_STATUS_CODE), 201u);
    char buffer[64];
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "second");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& sent : requests) {
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.body, "a=1&b=2");
    }
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}
