/*
 * Checks CCheckResult: its default values, copying by assignment and by construction, the HTTP
 * status tests, and the name functions for result codes and request kinds. It also checks that
 * CCheckRequest breaks its URL into parts when it is built. Each test builds its own objects, so
 * nothing carries from one test to another.
 */
#include "foundation/UrlParts.h"
#include "model/CheckResult.h"

#include <gtest/gtest.h>

namespace {

// A result never filled in counts as an unknown error with no request made: every number is zero
// and every string and the body are empty.
TEST(CheckResultTest, ANewResultIsAnUnknownErrorOfNoRequest)
{
    const CCheckResult result;
    EXPECT_EQ(result.resultCode, RESULT_ERRORUNKNOWN);
    EXPECT_EQ(result.requestKind, REQUEST_NONE);
    EXPECT_EQ(result.time, 0);
    EXPECT_EQ(result.size, 0);
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_EQ(result.itemCount, 0);
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.url, "");
    EXPECT_EQ(result.finalUrl, "");
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.location, "");
    EXPECT_EQ(result.headers, "");
}

TEST(CheckResultTest, CopyingCarriesEveryFieldAndExactlyTheBody)
{
    CCheckResult source;
    source.url = "http://a/";
    source.finalUrl = "http://b/";
    source.requestKind = REQUEST_GET;
    source.resultCode = RESULT_OK;
    source.time = 100;
    source.size = 3;
    source.message = "更新";
    source.httpStatus = 200;
    source.location = "http://b/";
    source.headers = "HTTP/1.1 200 OK\r\n";
    source.body = {1, 2, 3};
    source.itemCount = 9;

    CCheckResult target;
    // The target begins with ten 0xFF bytes, so the assignment must replace the body and not merge
    // into it, leaving exactly three bytes.
    target.body.assign(10, 0xFF);
    target = source;
    EXPECT_EQ(target.body, (std::vector<BYTE> {1, 2, 3}));
    EXPECT_EQ(target.url, "http://a/");
    EXPECT_EQ(target.finalUrl, "http://b/");
    EXPECT_EQ(target.requestKind, REQUEST_GET);
    EXPECT_EQ(target.resultCode, RESULT_OK);
    EXPECT_EQ(target.time, 100);
    EXPECT_EQ(target.size, 3);
    EXPECT_EQ(target.message, "更新");
    EXPECT_EQ(target.httpStatus, 200);
    EXPECT_EQ(target.location, "http://b/");
    EXPECT_EQ(target.headers, "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(target.itemCount, 9);

    // The copy must not share state with its source: growing the source's body and changing its
    // message afterwards leaves the copy as it was.
    const CCheckResult copy(source);
    source.body.push_back(4);
    source.message = "changed";
    EXPECT_EQ(copy.body.size(), 3u);
    EXPECT_EQ(copy.message, "更新");
}

// Success covers 200 to 299. Only 301 is permanent, 302 and 307 are temporary, and 303 and 308 are
// neither. 304 is not-modified and 408 is a time-out, while 0 matches no test.
TEST(CheckResultTest, StatusTests)
{
    struct Case
    {
        std::int32_t status;
        bool success, permanent, temporary, notModified, timeout;
    } cases[] = {
        {199, false, false, false, false, false},
        {200, true, false, false, false, false},
        {299, true, false, false, false, false},
        {300, false, false, false, false, false},
        {301, false, true, false, false, false},
        {302, false, false, true, false, false},
        {303, false, false, false, false, false},
        {304, false, false, false, true, false},
        {307, false, false, true, false, false},
        {308, false, false, false, false, false},
        {408, false, false, false, false, true},
        {0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSuccessStatus(c.status), c.success) << c.status;
        EXPECT_EQ(IsMovedPermanentlyStatus(c.status), c.permanent) << c.status;
        EXPECT_EQ(IsMovedTemporarilyStatus(c.status), c.temporary) << c.status;
        EXPECT_EQ(IsNotModifiedStatus(c.status), c.notModified) << c.status;
        EXPECT_EQ(IsRequestTimeoutStatus(c.status), c.timeout) << c.status;
    }
}

// Known values print as their enumerator names, and unknown ones such as 6, -1 and 9 print as
// plain decimal numbers.
TEST(CheckResultTest, CodesPrintByTheirNames)
{
    EXPECT_EQ(GetResultCodeName(RESULT_OK), "RESULT_OK");
    EXPECT_EQ(GetResultCodeName(RESULT_ERRORUNKNOWNSERVICE), "RESULT_ERRORUNKNOWNSERVICE");
    EXPECT_EQ(GetResultCodeName(RESULT_ERRORSAVE), "RESULT_ERRORSAVE");
    EXPECT_EQ(GetResultCodeName(6), "6");
    EXPECT_EQ(GetResultCodeName(-1), "-1");
    EXPECT_EQ(GetRequestKindName(REQUEST_NONE), "REQUEST_NONE");
    EXPECT_EQ(GetRequestKindName(REQUEST_HEAD), "REQUEST_HEAD");
    EXPECT_EQ(GetRequestKindName(REQUEST_POST), "REQUEST_POST");
    EXPECT_EQ(GetRequestKindName(9), "9");
}

// An empty URL gives an invalid request with an unknown scheme, port 0 and an empty path. A valid
// one keeps both the query and the fragment in its object path.
TEST(CheckResultTest, RequestsCrackTheirUrlAtConstruction)
{
    const CCheckRequest empty("");
    EXPECT_FALSE(empty.valid);
    EXPECT_EQ(empty.schemeNumber, INTERNET_SCHEME_UNKNOWN);
    EXPECT_EQ(empty.port, 0);
    EXPECT_EQ(empty.GetObjectPath(), "");

    const CCheckRequest request("http://h:8080/d/p.html?q=1#f");
    EXPECT_TRUE(request.valid);
    EXPECT_EQ(request.GetObjectPath(), "/d/p.html?q=1#f");
}

} // namespace
