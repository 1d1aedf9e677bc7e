// The HTTP protocol against the scripted server: what an answer becomes, the
// redirect chains that Trace follows, the repeat with credentials and where
// they may go, and the early stop of a body read.
#include "checker/HttpProtocol.h"
#include "foundation/ProcessUtils.h"
#include "foundation/UrlUtils.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "support/HttpTestServer.h"
#include "tests/checker/LogRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using testnet::HttpResponse;
using testnet::HttpTestServer;
using testnet::RecordedRequest;

namespace {

// 2004-12-25 01:30:00 UTC.
constexpr std::int64_t kLastModified = 1103938200;

std::string BodyText(const CCheckResult& result)
{
    return std::string(result.body.begin(), result.body.end());
}

bool HasCredentials(const RecordedRequest& request)
{
    return request.HasHeader("Authorization");
}

} // namespace

TEST(HttpProtocol, AnswersBecomeResults)
{
    HttpTestServer server;
    server.Route("/page",
        testnet::ServeWithLastModified(
            kLastModified, HttpResponse::Text(200, "<html>page</html>").With("X-Check", "yes")));
    server.Route("/missing", HttpResponse::Text(404, "gone"));
    server.Route("/slow", HttpResponse::Text(408, "too slow"));
    server.Route("/error", HttpResponse::Text(500, "broken"));
    HttpResponse chunked = HttpResponse::Text(200, std::string(3000, 'c'));
    chunked.framing = HttpResponse::Framing::Chunked;
    server.Route("/chunked", chunked);
    HttpResponse closeDelimited = HttpResponse::Text(200, std::string(2500, 'd'));
    closeDelimited.framing = HttpResponse::Framing::Close;
    server.Route("/close", closeDelimited);
    // 5 GiB: neither 32 bits nor the result's field hold it.
    HttpResponse huge = HttpResponse::Text(200, "").With("Content-Length", "5368709120");
    server.Route("/huge", huge);

    const struct
    {
        const char* target;
        std::int32_t method;
        std::string extraHeader;
        std::int32_t code;
        std::int32_t status;
        std::int32_t size;
        std::int32_t time;
        std::string body;
    } cases[] = {
        {"/page", REQUEST_GET, "", RESULT_OK, 200, 17, kLastModified, "<html>page</html>"},
        {"/page", REQUEST_HEAD, "", RESULT_OK, 200, 17, kLastModified, ""},
        {"/page", REQUEST_GET, "If-Modified-Since: " + testnet::HttpDate(kLastModified), RESULT_OK,
            304, 0, kLastModified, ""},
        {"/missing", REQUEST_GET, "", RESULT_ERRORUNKNOWN, 404, 4, 0, "gone"},
        {"/slow", REQUEST_HEAD, "", RESULT_ERRORTIMEOUT, 408, 8, 0, ""},
        {"/error", REQUEST_HEAD, "", RESULT_ERRORUNKNOWN, 500, 6, 0, ""},
        // Without a length the size is what was read.
        {"/chunked", REQUEST_GET, "", RESULT_OK, 200, 3000, 0, std::string(3000, 'c')},
        {"/chunked", REQUEST_HEAD, "", RESULT_OK, 200, 0, 0, ""},
        {"/close", REQUEST_GET, "", RESULT_OK, 200, 2500, 0, std::string(2500, 'd')},
        {"/huge", REQUEST_HEAD, "", RESULT_OK, 200, static_cast<std::int32_t>(0xFFFFFFFF), 0, ""},
    };
    CHTTPProtocol protocol;
    protocol.SetUserAgent("QuibelTest/2.0");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + CString(GetRequestKindName(c.method)).Str());
        protocol.SetExtraHeader(c.extraHeader.c_str());
        const std::string url = server.Url(c.target);
        const CCheckResult result = protocol.Check(url.c_str(), c.method);
        EXPECT_EQ(result.url, url.c_str());
        EXPECT_EQ(result.requestKind, c.method);
        EXPECT_EQ(result.resultCode, c.code);
        EXPECT_EQ(result.httpStatus, c.status);
        EXPECT_EQ(result.size, c.size);
        EXPECT_EQ(result.time, c.time);
        EXPECT_EQ(BodyText(result), c.body);
        EXPECT_TRUE(result.message.IsEmpty());
        EXPECT_TRUE(result.finalUrl.IsEmpty());
        EXPECT_EQ(result.headers.Find("HTTP/1.1 "), 0) << result.headers.Str();
        EXPECT_NE(result.headers.Find("\r\n"), -1);
    }
    const CCheckResult page = protocol.Check(server.Url("/page").c_str(), REQUEST_GET);
    EXPECT_NE(page.headers.Find("X-Check: yes\r\n"), -1) << page.headers.Str();

    for (const RecordedRequest& request : server.Requests()) {
        EXPECT_EQ(request.Header("User-Agent"), "QuibelTest/2.0");
        EXPECT_EQ(request.Header("Accept"), "*/*");
    }
}

TEST(HttpProtocol, RedirectChains)
{
    HttpTestServer server;
    server.Route("/a", HttpResponse::Redirect(301, server.Url("/b")));
    server.Route("/b", HttpResponse::Redirect(301, server.Url("/c")));
    server.Route("/c", HttpResponse::Text(200, "arrived"));
    server.Route("/temporary", HttpResponse::Redirect(302, server.Url("/c")));
    server.Route("/see-temporary", HttpResponse::Redirect(307, server.Url("/c")));
    server.Route(
        "/permanent-then-temporary", HttpResponse::Redirect(301, server.Url("/temporary")));
    server.Route("/loop1", HttpResponse::Redirect(301, server.Url("/loop2")));
    server.Route("/loop2", HttpResponse::Redirect(301, server.Url("/loop1")));
    server.Route("/to-ftp", HttpResponse::Redirect(301, "ftp://127.0.0.1/file.txt"));
    server.Route("/relative", HttpResponse::Redirect(301, "/c"));
    server.Route("/then-relative", HttpResponse::Redirect(301, server.Url("/relative")));
    server.Route("/nowhere", HttpResponse::Text(301, "moved, but where?"));
    server.Route("/see-other", HttpResponse::Redirect(303, server.Url("/c")));
    // The fragment is the client's: the next request goes without it.
    server.Route("/to-fragment", HttpResponse::Redirect(301, server.Url("/c#part")));

    const struct
    {
        const char* start;
        std::size_t requests;
        std::string lastUrl;
        std::int32_t status;
        std::int32_t code;
        std::string finalUrl;
    } cases[] = {
        {"/a", 3, server.Url("/c"), 200, RESULT_OK, server.Url("/c")},
        {"/temporary", 2, server.Url("/c"), 200, RESULT_OK, ""},
        {"/see-temporary", 2, server.Url("/c"), 200, RESULT_OK, ""},
        {"/permanent-then-temporary", 3, server.Url("/c"), 200, RESULT_OK,
            server.Url("/temporary")},
        // The tenth request is the last: its answer is the result.
        {"/loop1", 10, server.Url("/loop2"), 301, RESULT_ERRORUNKNOWN, server.Url("/loop1")},
        // Chains end at a target that is not HTTP(S), or at no target.
        {"/to-ftp", 1, server.Url("/to-ftp"), 301, RESULT_ERRORUNKNOWN, ""},
        {"/nowhere", 1, server.Url("/nowhere"), 301, RESULT_ERRORUNKNOWN, ""},
        // A relative target is read against the URL that answered it.
        {"/relative", 2, server.Url("/c"), 200, RESULT_OK, server.Url("/c")},
        {"/then-relative", 3, server.Url("/c"), 200, RESULT_OK, server.Url("/c")},
        {"/see-other", 1, server.Url("/see-other"), 303, RESULT_ERRORUNKNOWN, ""},
        {"/to-fragment", 2, server.Url("/c"), 200, RESULT_OK, server.Url("/c#part")},
    };
    CHTTPProtocol protocol;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const std::size_t before = server.Requests().size();
        const CCheckResult result
            = protocol.Trace(CCheckRequest(server.Url(c.start).c_str()), REQUEST_HEAD);
        EXPECT_EQ(server.Requests().size() - before, c.requests);
        EXPECT_EQ(result.url, c.lastUrl.c_str());
        EXPECT_EQ(result.httpStatus, c.status);
        EXPECT_EQ(result.resultCode, c.code);
        EXPECT_EQ(result.finalUrl, c.finalUrl.c_str());
        EXPECT_EQ(result.requestKind, REQUEST_HEAD);
    }
}

// Servers send relative locations: each is read against the URL of the
// request that got it and followed as a whole URL would be, by HEAD and by
// GET, and the page is found where it moved to.
TEST(HttpProtocol, RelativeLocationsLeadWhereTheyPointFromTheMovedPage)
{
    HttpTestServer server;
    const std::string authority = "//127.0.0.1:" + std::to_string(server.Port());
    server.Route("/a/new", HttpResponse::Text(200, "moved here"));
    server.Route("/a/new?x=1", HttpResponse::Text(200, "moved here with a query"));
    server.Route("/b/path", HttpResponse::Text(200, "moved here by authority"));
    const struct
    {
        const char* start;
        std::string location;
        std::string finalUrl;
    } cases[] = {
        {"/a/old", "/a/new", server.Url("/a/new")},
        {"/a/b/old", "../new", server.Url("/a/new")},
        {"/a/old-query", "new?x=1", server.Url("/a/new?x=1")},
        {"/a/old-host", authority + "/b/path", server.Url("/b/path")},
        {"/a/old-fragment", "new#top", server.Url("/a/new#top")},
    };
    for (const auto& c : cases)
        server.Route(c.start, HttpResponse::Redirect(301, c.location));

    CHTTPProtocol protocol;
    for (std::int32_t method : {REQUEST_HEAD, REQUEST_GET}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.start) + (method == REQUEST_HEAD ? " HEAD" : " GET"));
            const std::size_t before = server.Requests().size();
            const CCheckResult result
                = protocol.Trace(CCheckRequest(server.Url(c.start).c_str()), method);
            EXPECT_EQ(result.resultCode, RESULT_OK);
            EXPECT_EQ(result.httpStatus, 200);
            EXPECT_EQ(result.finalUrl, c.finalUrl.c_str());
            EXPECT_EQ(result.url, RemoveUrlFragment(c.finalUrl.c_str()));
            const auto requests = server.Requests();
            ASSERT_EQ(requests.size() - before, 2u);
            EXPECT_EQ(requests[before].target, c.start);
            EXPECT_EQ(requests.back().method, method == REQUEST_HEAD ? "HEAD" : "GET");
        }
    }
}

// A location is followed as the server wrote it. Its escapes are part of the
// address it names: the request goes out with them ("%0d%0a" is never a
// line break of the request, "%3F" never starts a query). An address longer
// than the 2,084 bytes of an entry's address is followed too, whole or
// relative, as browsers follow it: only requested, it is kept nowhere. A
// permanent move to either is followed but not recorded, since a check
// decodes the address it is given and reads none so long.
TEST(HttpProtocol, ALocationIsFollowedAsWritten)
{
    HttpTestServer server;
    struct Case
    {
        std::string start;
        int status;
        std::string location;
        std::string sent;
    };
    std::vector<Case> cases = {
        {"/crlf", 302, "/ok%0d%0aSet-Cookie:x=1", "/ok%0d%0aSet-Cookie:x=1"},
        {"/whole", 301, server.Url("/ok%0D%0AHost:%20evil"), "/ok%0D%0AHost:%20evil"},
        {"/question", 302, "a%3Fb", "/a%3Fb"},
    };
    for (std::size_t size : {3 * 1024, 16 * 1024, 64 * 1024}) {
        const std::string target = "/long/" + std::string(size, 'p');
        const std::string start = "/to" + std::to_string(size);
        cases.push_back({start + "/whole", 302, server.Url(target), target});
        cases.push_back({start + "/relative", 307, target, target});
        cases.push_back({start + "/permanent", 301, server.Url(target), target});
    }
    for (const auto& c : cases) {
        server.Route(c.start, HttpResponse::Redirect(c.status, c.location));
        server.Route(c.sent, HttpResponse::Text(200, "arrived"));
    }
    CHTTPProtocol protocol;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const std::size_t before = server.Requests().size();
        const CCheckResult result
            = protocol.Trace(CCheckRequest(server.Url(c.start).c_str()), REQUEST_GET);
        EXPECT_EQ(result.resultCode, RESULT_OK);
        EXPECT_EQ(result.httpStatus, 200);
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(BodyText(result), "arrived");
        EXPECT_EQ(result.url, server.Url(c.sent).c_str());
        EXPECT_EQ(result.finalUrl, "");
        // Only a move too long to keep is named as such, for the log.
        const bool tooLong = c.status == 301 && c.sent.size() > 2084;
        EXPECT_EQ(result.unkeptFinalUrl, tooLong ? server.Url(c.sent).c_str() : "");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size() - before, 2u);
        EXPECT_EQ(requests.back().target, c.sent);
        EXPECT_FALSE(requests.back().HasHeader("Set-Cookie"));
        EXPECT_EQ(requests.back().Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    }
}

TEST(HttpProtocol, UnauthorizedAnswerIsRepeatedOnceWithCredentials)
{
    HttpTestServer server;
    server.Route(
        "/basic", testnet::RequireBasicAuth("user", "secret", HttpResponse::Text(200, "welcome")));
    server.Route("/digest",
        testnet::RequireDigestAuth("user", "secret", HttpResponse::Text(200, "welcome")));
    for (const char* target : {"/basic", "/digest"}) {
        SCOPED_TRACE(target);
        CHTTPProtocol protocol;
        protocol.SetUser("user");
        protocol.SetPassword("secret");
        const std::size_t before = server.Requests().size();
        const CCheckResult result = protocol.Check(server.Url(target).c_str(), REQUEST_GET);
        EXPECT_EQ(result.resultCode, RESULT_OK);
        EXPECT_EQ(result.httpStatus, 200);
        EXPECT_EQ(BodyText(result), "welcome");

        // The first attempt goes without credentials; the second, a second
        // later, carries them (the network layer sends them only in answer
        // to the server's challenge, so it may ask once more without).
        const auto all = server.Requests();
        const std::vector<RecordedRequest> requests(all.begin() + before, all.end());
        ASSERT_GE(requests.size(), 2u);
        EXPECT_FALSE(HasCredentials(requests[0]));
        EXPECT_FALSE(HasCredentials(requests[1]));
        EXPECT_TRUE(HasCredentials(requests.back()));
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
            requests[1].received - requests[0].received);
        EXPECT_GE(gap.count(), 1000);
        EXPECT_LT(gap.count(), 2000);
    }

    // Wrong credentials: the second 401 is final. From then on the protocol
    // offers the credentials it has in one attempt, without a repeat.
    CHTTPProtocol protocol;
    protocol.SetUser("user");
    protocol.SetPassword("wrong");
    const CCheckResult refused = protocol.Check(server.Url("/basic").c_str(), REQUEST_HEAD);
    EXPECT_EQ(refused.resultCode, RESULT_ERRORUNKNOWN);
    EXPECT_EQ(refused.httpStatus, 401);
    protocol.SetPassword("secret");
    const std::size_t before = server.Requests().size();
    EXPECT_EQ(protocol.Check(server.Url("/basic").c_str(), REQUEST_HEAD).httpStatus, 200);
    // The challenge and the answer to it.
    EXPECT_EQ(server.Requests().size() - before, 2u);
}

TEST(HttpProtocol, CredentialsStayWithTheCheckedServer)
{
    HttpTestServer origin;
    HttpTestServer other;
    const HttpResponse welcome = HttpResponse::Text(200, "welcome");
    other.Route("/private", testnet::RequireBasicAuth("user", "secret", welcome));
    origin.Route("/private", testnet::RequireBasicAuth("user", "secret", welcome));
    // Another port of the same host is another server.
    origin.Route("/elsewhere", HttpResponse::Redirect(302, other.Url("/private")));
    origin.Route("/here", HttpResponse::Redirect(301, origin.Url("/private")));
    origin.Route("/here-relative", HttpResponse::Redirect(301, "/private"));
    origin.Route("/elsewhere-relative",
        HttpResponse::Redirect(302, "//127.0.0.1:" + std::to_string(other.Port()) + "/private"));
    origin.Route("/login-then-elsewhere",
        testnet::RequireBasicAuth(
            "user", "secret", HttpResponse::Redirect(301, other.Url("/private"))));

    // A challenge from the other server is final at once: no repeat, no
    // credentials.
    CHTTPProtocol protocol;
    protocol.SetUser("user");
    protocol.SetPassword("secret");
    CCheckResult result
        = protocol.Trace(CCheckRequest(origin.Url("/elsewhere").c_str()), REQUEST_HEAD);
    EXPECT_EQ(result.httpStatus, 401);
    EXPECT_EQ(other.Requests().size(), 1u);

    // So is one that a relative location names.
    result = protocol.Trace(CCheckRequest(origin.Url("/elsewhere-relative").c_str()), REQUEST_HEAD);
    EXPECT_EQ(result.httpStatus, 401);
    EXPECT_EQ(result.url, other.Url("/private").c_str());
    ASSERT_EQ(other.Requests().size(), 2u);
    EXPECT_FALSE(HasCredentials(other.Requests().back()));

    // Redirected within the checked server, they go, wherever the location
    // is written relative to.
    for (const char* start : {"/here", "/here-relative"}) {
        SCOPED_TRACE(start);
        result = protocol.Trace(CCheckRequest(origin.Url(start).c_str()), REQUEST_HEAD);
        EXPECT_EQ(result.httpStatus, 200);
        EXPECT_EQ(result.finalUrl, origin.Url("/private").c_str());
    }

    // After the checked server asked for them, a redirect to the other one
    // still goes without them.
    CHTTPProtocol loggedIn;
    loggedIn.SetUser("user");
    loggedIn.SetPassword("secret");
    result
        = loggedIn.Trace(CCheckRequest(origin.Url("/login-then-elsewhere").c_str()), REQUEST_HEAD);
    EXPECT_EQ(result.httpStatus, 401);
    EXPECT_EQ(result.url, other.Url("/private").c_str());
    EXPECT_TRUE(HasCredentials(origin.Requests().back()));
    const auto otherRequests = other.Requests();
    ASSERT_EQ(otherRequests.size(), 3u);
    for (const RecordedRequest& request : otherRequests)
        EXPECT_FALSE(HasCredentials(request));
}

TEST(HttpProtocol, EarlyStopReadsNoFurtherThanTheMatch)
{
    HttpTestServer server;
    std::string page = "<p>更新日 2004/12/25 10:30</p>";
    page += std::string(4 * 1024 * 1024, 'x');
    server.Route("/length", HttpResponse::Text(200, page));
    HttpResponse chunked = HttpResponse::Text(200, page);
    chunked.framing = HttpResponse::Framing::Chunked;
    server.Route("/chunked", chunked);

    RegexpSearchSettings settings;
    settings.search = "(\\d+/\\d+/\\d+ \\d+:\\d+)";
    settings.replace = "$1";
    CHTTPProtocol protocol;
    protocol.SetMatchSettings(settings);
    const struct
    {
        const char* target;
        std::int32_t size;
    } cases[] = {
        {"/length", static_cast<std::int32_t>(page.size())},
        {"/chunked", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const CCheckResult result = protocol.Check(server.Url(c.target).c_str(), REQUEST_GET);
        EXPECT_EQ(result.resultCode, RESULT_OK);
        EXPECT_EQ(result.body.size(), 1024u);
        EXPECT_EQ(result.size, c.size);
    }

    // No match: the whole body is read, and the searches as it grows do not
    // make that slow.
    settings.search = "no such text";
    protocol.SetMatchSettings(settings);
    const CCheckResult whole = protocol.Check(server.Url("/chunked").c_str(), REQUEST_GET);
    EXPECT_EQ(whole.body.size(), page.size());
    EXPECT_EQ(whole.size, static_cast<std::int32_t>(page.size()));
}

TEST(HttpProtocol, BodyIsReadUpToSixteenMebibytes)
{
    constexpr std::size_t kLimit = 16 * 1024 * 1024;
    HttpTestServer server;
    const std::string page(kLimit + 3 * 1024 * 1024, 'p');
    server.Route("/length", HttpResponse::Text(200, page));
    HttpResponse chunked = HttpResponse::Text(200, page);
    chunked.framing = HttpResponse::Framing::Chunked;
    server.Route("/chunked", chunked);

    CHTTPProtocol protocol;
    const struct
    {
        const char* target;
        std::int32_t size;
    } cases[] = {
        {"/length", static_cast<std::int32_t>(page.size())},
        {"/chunked", static_cast<std::int32_t>(kLimit)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const CCheckResult result = protocol.Check(server.Url(c.target).c_str(), REQUEST_GET);
        EXPECT_EQ(result.resultCode, RESULT_OK);
        EXPECT_EQ(result.body.size(), kLimit);
        EXPECT_EQ(result.size, c.size);
    }
}

TEST(HttpProtocol, EarlyStopGivesUpAfterOneSearchRanOutOfTime)
{
    // Unclosed tags: a search from every "<a" scans to the end of the text,
    // so once the body is large a search runs out of time; searching again
    // on more text would only run out again.
    std::string page;
    while (page.size() < 1024 * 1024)
        page += "<a href=x";
    HttpTestServer server;
    server.Route("/", HttpResponse::Text(200, page));
    RegexpSearchSettings settings;
    settings.search = "<a[^>]*>";
    settings.replace = "$&";
    settings.convertTime = FALSE;
    CHTTPProtocol protocol;
    protocol.SetMatchSettings(settings);
    CLogRecorder log;
    const CCheckResult result = protocol.Check(server.Url("/").c_str(), REQUEST_GET);
    EXPECT_EQ(result.resultCode, RESULT_OK);
    EXPECT_EQ(result.body.size(), page.size());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].Find("「<a[^>]*>」"), -1) << log.Lines()[0];
}
