/*
 * Checks how ApplyCheckResult writes a check result onto a node: which state it picks and whether
 * it takes the message and code. It also checks whether it takes the page fields (update time,
 * final URL, size) and the match. Every case starts from Prepare's node, updated at 100 and
 * holding "old" values, so any field the result leaves alone keeps its earlier value. Later tests
 * cover an empty final URL, where a node that needs credentials may follow a final URL, a match
 * that cannot be stored, and aliases.
 */
#include "model/ApplyCheckResult.h"
#include "model/CheckResult.h"
#include "model/QbLink.h"
#include "model/QbURL.h"

#include <gtest/gtest.h>

namespace {

// The node before every case: updated at 100, with the fields of an earlier check.
void Prepare(CQbObject& node, std::int32_t method)
{
    node.SetMethod(method);
    node.SetUpdateTime(100);
    node.SetState(STATE_CHECKING);
    node.SetCheckURL("http://old/");
    node.SetCheckCode(200);
    node.SetCheckSize(10);
    node.SetCheckMessage("old");
    // Setting MATCH lets each case see whether the result's message became the new match.
    node.SetPropertyString("MATCH", "old match", "");
}

CCheckResult Result(std::int32_t kind, std::int32_t code, std::int32_t status, std::int32_t time,
    const char* message)
{
    CCheckResult result;
    result.requestKind = kind;
    result.resultCode = code;
    result.httpStatus = status;
    result.time = time;
    result.size = 55;
    result.message = message;
    result.finalUrl = "http://final/";
    return result;
}

TEST(ApplyCheckResultTest, OutcomesOnANode)
{
    struct Case
    {
        const char* what;
        std::int32_t method;
        CCheckResult result;
        // The state expected after ApplyCheckResult.
        std::int32_t state;
        // Whether the message and code, and the page fields, were taken.
        bool message;
        bool page;
        // The match expected afterwards. An empty message or the regular-expression failure
        // message leaves the old match in place.
        const char* match;
    } cases[] = {
        {"newer page", 15, Result(REQUEST_GET, RESULT_OK, 200, 200, "hit"), STATE_UPDATED, true,
            true, "hit"},
        {"same page time", 15, Result(REQUEST_HEAD, RESULT_OK, 200, 100, ""), STATE_NORMAL, true,
            true, "old match"},
        {"older page time", 15, Result(REQUEST_HEAD, RESULT_OK, 200, 50, "m"), STATE_NORMAL, true,
            true, "m"},
        {"no page time", 15, Result(REQUEST_GET, RESULT_OK, 200, 0, "m"), STATE_NORMAL, true, false,
            "old match"},
        {"not modified", 15, Result(REQUEST_GET, RESULT_OK, 304, 500, "m"), STATE_NORMAL, false,
            false, "old match"},
        {"not modified with an error code", 15,
            Result(REQUEST_GET, RESULT_ERRORUNKNOWN, 304, 0, "m"), STATE_NORMAL, false, false,
            "old match"},
        {"time-out", 15, Result(REQUEST_GET, RESULT_ERRORTIMEOUT, 408, 500, "slow"), STATE_TIMEOUT,
            true, false, "old match"},
        {"unknown error", 15, Result(REQUEST_GET, RESULT_ERRORUNKNOWN, 404, 500, "gone"),
            STATE_ERROR, true, false, "old match"},
        {"bad URL", 15, Result(REQUEST_NONE, RESULT_ERRORBADURL, 0, 0, "bad"), STATE_ERROR, true,
            false, "old match"},
        {"failed regular expression", 15,
            Result(REQUEST_GET, RESULT_OK, 200, 300, REGEX_SEARCH_FAILED_MESSAGE), STATE_UPDATED,
            true, true, "old match"},
        {"HEAD not allowed", METHOD_GET, Result(REQUEST_HEAD, RESULT_OK, 200, 300, "m"),
            STATE_CHECKING, false, false, "old match"},
        {"GET not allowed", METHOD_HEAD, Result(REQUEST_GET, RESULT_OK, 200, 300, "m"),
            STATE_CHECKING, false, false, "old match"},
        {"HEAD allowed", METHOD_HEAD, Result(REQUEST_HEAD, RESULT_OK, 200, 300, "m"), STATE_UPDATED,
            true, true, "m"},
        {"local file without request flags", 0, Result(REQUEST_LOCAL, RESULT_OK, 200, 300, ""),
            STATE_UPDATED, true, true, "old match"},
        {"FTP listing", 0, Result(REQUEST_FTP, RESULT_OK, 200, 300, ""), STATE_UPDATED, true, true,
            "old match"},
    };
    // A fresh node is prepared for each case. For example, "newer page" has time 200 against 100
    // and gives STATE_UPDATED. "older page time" at 50 still takes the page fields but stays
    // STATE_NORMAL. A time of 0 takes no page fields, and status 304 takes nothing.
    for (const Case& c : cases) {
        CQbURL node("t", "http://a/");
        Prepare(node, c.method);
        ApplyCheckResult(&node, c.result);
        EXPECT_EQ(node.GetState(), c.state) << c.what;
        // When the message is not taken, both "old" and the code 200 set by Prepare must remain.
        EXPECT_EQ(node.GetCheckMessage(), c.message ? c.result.message : CString("old")) << c.what;
        EXPECT_EQ(node.GetCheckCode(), c.message ? c.result.httpStatus : 200) << c.what;
        EXPECT_EQ(node.GetUpdateTime(), c.page ? c.result.time : 100) << c.what;
        EXPECT_EQ(node.GetCheckURL(), c.page ? "http://final/" : "http://old/") << c.what;
        EXPECT_EQ(node.GetCheckSize(), c.page ? 55 : 10) << c.what;
        EXPECT_EQ(node.GetMatch(), c.match) << c.what;
    }
}

// Only the URL stays; an empty final URL must not stop the newer time of 300 from being taken.
TEST(ApplyCheckResultTest, AnEmptyFinalUrlKeepsTheCheckUrl)
{
    CQbURL node("t", "http://a/");
    Prepare(node, METHOD_DEFAULT);
    CCheckResult result = Result(REQUEST_GET, RESULT_OK, 200, 300, "");
    result.finalUrl.Empty();
    ApplyCheckResult(&node, result);
    EXPECT_EQ(node.GetCheckURL(), "http://old/");
    EXPECT_EQ(node.GetUpdateTime(), 300);
}

// A login page that answered "moved for good" to another server must not
// make that server the place the node's credentials go to next time.
TEST(ApplyCheckResultTest, ANodeWithCredentialsTakesAFinalUrlOnlyOnItsOwnServer)
{
    const struct
    {
        const char* finalUrl;
        bool credentials;
        const char* checkUrl;
    } cases[] = {
        {"http://elsewhere/page", false, "http://elsewhere/page"},
        {"http://elsewhere/page", true, "http://old/"},
        {"https://a/page", true, "http://old/"},
        // The same host and port over the other scheme is another server.
        {"https://a:80/page", true, "http://old/"},
        {"http://a:8080/page", true, "http://old/"},
        {"http://A:80/moved", true, "http://A:80/moved"},
        {"http://a/moved#top", true, "http://a/moved#top"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finalUrl);
        CQbURL node("t", "http://a/login");
        Prepare(node, METHOD_DEFAULT);
        // The flag is stored with false as its default, so the false case is the same as having no
        // flag.
        node.SetPropertyBool("NEEDAUTHENTICATION", c.credentials, false);
        CCheckResult result = Result(REQUEST_GET, RESULT_OK, 200, 300, "");
        result.finalUrl = c.finalUrl;
        ApplyCheckResult(&node, result);
        EXPECT_EQ(node.GetCheckURL(), c.checkUrl);
        EXPECT_EQ(node.GetUpdateTime(), 300);
    }
}

TEST(ApplyCheckResultTest, AMatchThatCannotBeStoredLeavesNoOlderMatch)
{
    // The search text ends in a backslash, so a matched text that does too
    // cannot stand in the same list.
    CQbURL node("t", "http://a/");
    Prepare(node, METHOD_DEFAULT);
    // The search property must be accepted before the result is applied, or the rest of the test
    // says nothing.
    ASSERT_TRUE(node.SetPropertyString("SEARCH", "C:\\", ""));
    ApplyCheckResult(&node, Result(REQUEST_GET, RESULT_OK, 200, 300, "C:\\dir\\"));
    EXPECT_EQ(node.GetCheckMessage(), "C:\\dir\\");
    EXPECT_EQ(node.GetMatch(), "");
    EXPECT_EQ(node.GetSearchString(), "C:\\");
    // The stored option string holds the search entry alone, so no MATCH entry of any value
    // survives.
    EXPECT_EQ(node.GetCheckOption(), "SEARCH|C:\\");
}

// While not linked, the alias neither passes the result on nor changes its own fields. Once
// linked, the target takes it as if it had been checked itself.
TEST(ApplyCheckResultTest, AnAliasPassesTheResultToItsTargetOnlyWhileLinked)
{
    CQbURL target("t", "http://a/");
    Prepare(target, METHOD_DEFAULT);
    CQbLink alias("alias");
    alias.SetOriginal(&target);

    ApplyCheckResult(&alias, Result(REQUEST_GET, RESULT_ERRORUNKNOWN, 500, 0, "down"));
    EXPECT_EQ(target.GetState(), STATE_CHECKING);
    EXPECT_EQ(alias.GetState(), STATE_NORMAL);
    EXPECT_EQ(alias.GetCheckMessage(), "");

    alias.SetLinked(true);
    ApplyCheckResult(&alias, Result(REQUEST_GET, RESULT_OK, 200, 300, "new"));
    EXPECT_EQ(target.GetState(), STATE_UPDATED);
    EXPECT_EQ(target.GetMatch(), "new");
    EXPECT_EQ(target.GetUpdateTime(), 300);
}

} // namespace
