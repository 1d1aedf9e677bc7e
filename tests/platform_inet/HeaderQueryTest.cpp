// HttpQueryInfo's rules on a response's header block: buffer sizes, numbers,
// repeated headers, continuation lines and the errors of each case.
#include "platform/errors/WinError.h"
#include "platform/inet/HttpResponseHeaders.h"
#include "platform/inet/WinInet.h"
#include "support/HttpTestServer.h"
#include "tests/platform_inet/InetTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using quibel_inet::CHttpResponseHeaders;

namespace {

// Builds one header block that covers every case the tests below check: a padded Content-Length,
// Set-Cookie twice with different case, a tab-led continuation line, a number beyond 32 bits, a
// word where a number might go, an empty value and a line with no colon. Begin takes the status
// line, and each AddLine appends the next line in order.
CHttpResponseHeaders SampleHeaders()
{
    CHttpResponseHeaders headers;
    headers.Begin("HTTP/1.1 301 Moved Permanently");
    for (const char* line : {"Location: http://example.com/new", "Content-Length:  1234 ",
             "Set-Cookie: a=1", "set-cookie: b=2", "X-Folded: first", "\t second",
             "X-Big: 5000000000", "X-Word: many", "X-Empty:", "no colon here"})
        headers.AddLine(line);
    return headers;
}

// One text query's outcome: error is the last error only when ok is false and 0 otherwise, and
// text is empty on failure.
struct TextQuery
{
    BOOL ok;
    DWORD error;
    std::string text;
};

// The 256-byte buffer starts zeroed and length starts as its full size. On success Query replaces
// length with the character count without the terminating zero, so std::string(buffer, length)
// holds exactly the value. index is passed through for walking repeated headers.
TextQuery QueryText(const CHttpResponseHeaders& headers, DWORD level, DWORD* index = nullptr)
{
    char buffer[256] = {};
    DWORD length = sizeof buffer;
    // Clears any error left by an earlier call before the query runs.
    SetLastError(0);
    const BOOL ok = headers.Query(level, buffer, &length, index);
    return TextQuery {ok, ok ? 0 : GetLastError(), ok ? std::string(buffer, length) : ""};
}

} // namespace

// Each case shows a value's text or the error for its level. "  1234 " comes back as "1234" with
// its spaces trimmed. A repeated header queried without an index gives its first line, "a=1". The
// number flag on raw headers, the date flag, the request-headers flag, a request-side level and
// the unknown level 1000 all give ERROR_HTTP_INVALID_QUERY_REQUEST rather than not-found.
TEST(HeaderQuery, TextQueries)
{
    const CHttpResponseHeaders headers = SampleHeaders();
    const struct
    {
        DWORD level;
        DWORD error;
        const char* text;
    } cases[] = {
        {HTTP_QUERY_STATUS_CODE, 0, "301"},
        {HTTP_QUERY_STATUS_TEXT, 0, "Moved Permanently"},
        {HTTP_QUERY_VERSION, 0, "HTTP/1.1"},
        {HTTP_QUERY_LOCATION, 0, "http://example.com/new"},
        {HTTP_QUERY_CONTENT_LENGTH, 0, "1234"},
        {HTTP_QUERY_SET_COOKIE, 0, "a=1"},
        {HTTP_QUERY_LAST_MODIFIED, ERROR_HTTP_HEADER_NOT_FOUND, ""},
        {HTTP_QUERY_RAW_HEADERS_CRLF | HTTP_QUERY_FLAG_NUMBER, ERROR_HTTP_INVALID_QUERY_REQUEST,
            ""},
        {HTTP_QUERY_DATE | HTTP_QUERY_FLAG_SYSTEMTIME, ERROR_HTTP_INVALID_QUERY_REQUEST, ""},
        {HTTP_QUERY_DATE | HTTP_QUERY_FLAG_REQUEST_HEADERS, ERROR_HTTP_INVALID_QUERY_REQUEST, ""},
        {HTTP_QUERY_REQUEST_METHOD, ERROR_HTTP_INVALID_QUERY_REQUEST, ""},
        {1000, ERROR_HTTP_INVALID_QUERY_REQUEST, ""},
    };
    for (const auto& c : cases) {
        const TextQuery result = QueryText(headers, c.level);
        // The level is streamed so a failing row can be told apart from the others.
        EXPECT_EQ(result.error, c.error) << c.level;
        EXPECT_EQ(result.text, c.text) << c.level;
    }
}

// A status line that lacks its reason, has only a trailing space after the code, lacks its code or
// is empty still answers every part: the missing part comes back as an empty string, and the query
// never fails.
TEST(HeaderQuery, StatusLinesWithPartsMissing)
{
    const struct
    {
        const char* statusLine;
        DWORD level;
        const char* text;
    } cases[] = {
        {"HTTP/1.1 200", HTTP_QUERY_STATUS_TEXT, ""},
        {"HTTP/1.1 200", HTTP_QUERY_STATUS_CODE, "200"},
        {"HTTP/1.1 200 ", HTTP_QUERY_STATUS_TEXT, ""},
        {"HTTP/1.1", HTTP_QUERY_STATUS_CODE, ""},
        {"", HTTP_QUERY_VERSION, ""},
    };
    for (const auto& c : cases) {
        CHttpResponseHeaders headers;
        headers.Begin(c.statusLine);
        const TextQuery result = QueryText(headers, c.level);
        EXPECT_TRUE(result.ok) << c.statusLine << " " << c.level;
        EXPECT_EQ(result.text, c.text) << c.statusLine << " " << c.level;
    }
}

// CRLF raw headers keep every line in order with its own case and spacing, even a line with no
// colon and an empty value. The tab-led continuation is joined to the line before it by a single
// space, and one blank line ends the block.
TEST(HeaderQuery, RawHeadersKeepEveryLineAndJoinContinuations)
{
    const CHttpResponseHeaders headers = SampleHeaders();
    char buffer[512];
    DWORD length = sizeof buffer;
    ASSERT_TRUE(headers.Query(HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr));
    EXPECT_EQ(std::string(buffer, length),
        "HTTP/1.1 301 Moved Permanently\r\nLocation: http://example.com/new\r\n"
        "Content-Length:  1234 \r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n"
        "X-Folded: first second\r\nX-Big: 5000000000\r\nX-Word: many\r\nX-Empty:\r\n"
        "no colon here\r\n\r\n");
    // The reported length leaves out the terminating zero, but the zero is still written just
    // after the text.
    EXPECT_EQ(buffer[length], '\0');

    // The previous call overwrote length with the text's size, so the buffer size is set again.
    length = sizeof buffer;
    ASSERT_TRUE(headers.Query(HTTP_QUERY_RAW_HEADERS, buffer, &length, nullptr));
    // Each line ends in a zero, and the text's own zero ends the list.
    std::string expected;
    for (const char* line : {"HTTP/1.1 301 Moved Permanently", "Location: http://example.com/new",
             "Content-Length:  1234 ", "Set-Cookie: a=1", "set-cookie: b=2",
             "X-Folded: first second", "X-Big: 5000000000", "X-Word: many",
             "X-Empty:", "no colon here"})
        expected += std::string(line) + '\0';
    // The reported length counts each line's zero. The list's closing zero sits at buffer[length],
    // so length + 1 bytes are compared.
    EXPECT_EQ(std::string(buffer, length + 1), expected + '\0');
}

// A null buffer with length 0 fails with ERROR_INSUFFICIENT_BUFFER and reports the size including
// the zero: the 22-character location needs 23.
TEST(HeaderQuery, BufferRulesGiveTheSizeWithItsZero)
{
    const CHttpResponseHeaders headers = SampleHeaders();
    DWORD length = 0;
    EXPECT_FALSE(headers.Query(HTTP_QUERY_LOCATION, nullptr, &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, std::strlen("http://example.com/new") + 1);

    char small[8] = "unused";
    length = sizeof small;
    // A buffer that is too small (8 of the 23 bytes) fails with the same needed size and is not
    // written into, so "unused" survives.
    EXPECT_FALSE(headers.Query(HTTP_QUERY_LOCATION, small, &length, nullptr));
    EXPECT_EQ(length, 23u);
    EXPECT_STREQ(small, "unused");

    char exact[23];
    length = sizeof exact;
    // A buffer of exactly 23 bytes succeeds, and length drops to 22 because the zero is no longer
    // counted.
    ASSERT_TRUE(headers.Query(HTTP_QUERY_LOCATION, exact, &length, nullptr));
    EXPECT_EQ(length, 22u);
    EXPECT_STREQ(exact, "http://example.com/new");

    // A null length pointer leaves no size to read or report, so the query fails with
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(headers.Query(HTTP_QUERY_LOCATION, exact, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// FLAG_NUMBER writes a 4-byte DWORD and FLAG_NUMBER64 writes 8 bytes, and length reports which one
// was written. The padded "  1234 " still parses as 1234. A text value gives
// ERROR_HTTP_INVALID_HEADER, while an absent header gives not-found even with the number flag.
TEST(HeaderQuery, NumberQueries)
{
    const CHttpResponseHeaders headers = SampleHeaders();
    const struct
    {
        DWORD level;
        DWORD error;
        std::uint64_t value;
    } cases[] = {
        {HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, 0, 301},
        {HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, 0, 1234},
        {HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, 0, 1234},
        {HTTP_QUERY_LOCATION | HTTP_QUERY_FLAG_NUMBER, ERROR_HTTP_INVALID_HEADER, 0},
        {HTTP_QUERY_DATE | HTTP_QUERY_FLAG_NUMBER, ERROR_HTTP_HEADER_NOT_FOUND, 0},
    };
    for (const auto& c : cases) {
        // Zeroing the 8 bytes leaves the upper half empty when only a DWORD is written, and the
        // cast below compares just the written part.
        std::uint64_t value = 0;
        DWORD length = sizeof value;
        SetLastError(0);
        const BOOL ok = headers.Query(c.level, &value, &length, nullptr);
        // Levels are flag combinations, so they are printed in hex.
        EXPECT_EQ(ok ? 0u : GetLastError(), c.error) << std::hex << c.level;
        if (ok) {
            EXPECT_EQ(length, (c.level & HTTP_QUERY_FLAG_NUMBER64) ? 8u : 4u);
            EXPECT_EQ(length == 8 ? value : static_cast<DWORD>(value), c.value);
        }
    }
    // A number too large for 32 bits is no DWORD; it fits the 64-bit query.
    char name[16] = "X-Big";
    // For HTTP_QUERY_CUSTOM the same buffer carries the header name in and the result out.
    // 5000000000 exceeds 4294967295, the largest DWORD, so the 32-bit query fails.
    DWORD length = sizeof name;
    EXPECT_FALSE(headers.Query(HTTP_QUERY_CUSTOM | HTTP_QUERY_FLAG_NUMBER, name, &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_INVALID_HEADER);
    // The failed call reported a size into length, so it is set back to the buffer size.
    length = sizeof name;
    ASSERT_TRUE(
        headers.Query(HTTP_QUERY_CUSTOM | HTTP_QUERY_FLAG_NUMBER64, name, &length, nullptr));
    std::uint64_t big = 0;
    // The 64-bit result overwrote the first 8 bytes of name. memcpy reads them out without an
    // aligned uint64_t pointer into a char array.
    std::memcpy(&big, name, sizeof big);
    EXPECT_EQ(big, 5000000000ULL);
}

// The index starts at 0. Each successful query returns that occurrence and moves the index one
// ahead, and "Set-Cookie" and "set-cookie" count as the same header. Past the last match the query
// fails with not-found and leaves the index at 2.
TEST(HeaderQuery, IndexWalksRepeatedHeadersAndCustomNamesIgnoreCase)
{
    const CHttpResponseHeaders headers = SampleHeaders();
    DWORD index = 0;
    EXPECT_EQ(QueryText(headers, HTTP_QUERY_SET_COOKIE, &index).text, "a=1");
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(QueryText(headers, HTTP_QUERY_SET_COOKIE, &index).text, "b=2");
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(QueryText(headers, HTTP_QUERY_SET_COOKIE, &index).error, ERROR_HTTP_HEADER_NOT_FOUND);
    EXPECT_EQ(index, 2u);

    // Custom names match whatever their case, and the value comes back with its continuation
    // joined.
    for (const char* name : {"x-folded", "X-FOLDED"}) {
        char buffer[64];
        std::strcpy(buffer, name);
        DWORD length = sizeof buffer;
        ASSERT_TRUE(headers.Query(HTTP_QUERY_CUSTOM, buffer, &length, nullptr));
        EXPECT_STREQ(buffer, "first second");
    }
    char empty[16] = "X-Empty";
    DWORD length = sizeof empty;
    // A header present with an empty value succeeds with length 0, unlike a missing header.
    ASSERT_TRUE(headers.Query(HTTP_QUERY_CUSTOM, empty, &length, nullptr));
    EXPECT_EQ(length, 0u);
}

// Runs the same queries through HttpQueryInfoA on a request to the local test server. The route
// serves a four-byte body along with a Last-Modified header.
TEST(HeaderQuery, QueriesOnARealAnswer)
{
    testnet::HttpTestServer server;
    server.Route(
        "/", testnet::ServeWithLastModified(784111777, testnet::HttpResponse::Text(200, "page")));
    inettest::CHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    inettest::CHandle connection(InternetConnectA(session, "127.0.0.1",
        static_cast<INTERNET_PORT>(server.Port()), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    inettest::CHandle request(
        HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0));
    // Before the answer there is nothing to ask.
    DWORD length = 0;
    // A request that has not been sent has no answer yet, so the handle's state is wrong for a
    // query rather than the header being absent.
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, nullptr, &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);

    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(
        inettest::QueryText(request, HTTP_QUERY_LAST_MODIFIED), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(inettest::QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH), 4u);

    // The same page asked for with its date is not modified.
    ASSERT_TRUE(HttpSendRequestA(request, "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT",
        static_cast<DWORD>(-1), nullptr, 0));
    EXPECT_EQ(inettest::QueryNumber(request, HTTP_QUERY_STATUS_CODE), 304u);
    char buffer[16];
    // read starts at 1, so a 0 afterwards shows the call wrote it: a 304 carries no body.
    DWORD read = 1;
    EXPECT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
}
