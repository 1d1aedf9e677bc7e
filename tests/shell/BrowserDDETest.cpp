/*
 * Tests the browser DDE client: splitting a window-information reply into URL, title and window
 * name, letting a desktop window's title replace the reply's, and asking a list of services in
 * turn until one answers. Each DDE test starts CDdeTestServer instances that answer fixed topic
 * and item pairs and record every request. It then checks both what the client filled in and what
 * each server heard. The lower-level DdeRequest and DdeRequestAll are tested for time-outs, for
 * what they leave in their outputs on failure, and for keeping replies whole across zero bytes.
 */
#include "shell/BrowserDDE.h"
#include "shell/DdeRequest.h"
#include "support/DdeTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using testdde::CDdeTestServer;

// Builds the bytes a server sends for a text reply: "1" gives two bytes, '1' and '\0', because a
// std::string built from the pointer alone would stop before the zero.
std::string Text(const char* text)
{
    // A text reply ends with its zero byte.
    return std::string(text, std::strlen(text) + 1);
}

TEST(WindowInfoReplyTest, RepliesSplitIntoThreeFields)
{
    struct Case
    {
        const char* reply;
        const char* url;
        const char* title;
        const char* window;
    };
    const Case cases[] = {
        {R"("http://a/","Title","Main")", "http://a/", "Title", "Main"},
        // A backslash protects a comma, a quote or a backslash; commas stay.
        {R"("http://a/?x=1\,2","T, too","")", "http://a/?x=1,2", "T, too", ""},
        {R"("say \"hi\"","a\\b","")", R"(say "hi")", R"(a\b)", ""},
        // Without quotes everything is the first field.
        {"http://a/,b,c", "http://a/,b,c", "", ""},
        // An empty second field moves the third up.
        {R"("http://a/","","Main")", "http://a/", "Main", ""},
        {R"("","Title","Main")", "", "Title", "Main"},
        {"", "", "", ""},
        // The second byte of 表 is a backslash, of ソ too: never an escape.
        {"\"http://a/表\",\"ソフト\",\"窓\"", "http://a/表", "ソフト", "窓"},
        // A lead byte without its second byte ends the field.
        {"\"http://a/\x95", "http://a/", "", ""},
        {"\"http://a/\\", "http://a/", "", ""},
    };
    for (const Case& test : cases) {
        // Each field starts as "x", so a case that expects an empty field proves the split cleared
        // it rather than left it.
        CString url = "x";
        CString title = "x";
        CString window = "x";
        SplitWindowInfoReply(test.reply, url, title, window);
        EXPECT_EQ(url, test.url) << test.reply;
        EXPECT_EQ(title, test.title) << test.reply;
        EXPECT_EQ(window, test.window) << test.reply;
    }
}

TEST(WindowInfoReplyTest, DesktopTitleOfTheSameUrlReplacesTheBrowsers)
{
    const CString reply = R"("http://a/","DDE title","")";
    BrowserWindowInfo info = ParseWindowInfo(reply, {});
    EXPECT_EQ(info.title, "DDE title");
    // The lookup receives the reply's URL. A non-empty answer replaces the DDE title, while the
    // lookup below that always answers empty keeps it.
    info = ParseWindowInfo(reply, [](const CString& url) {
        return url == "http://a/" ? CString("Window title") : CString();
    });
    EXPECT_EQ(info.url, "http://a/");
    EXPECT_EQ(info.title, "Window title");
    info = ParseWindowInfo(reply, [](const CString&) { return CString(); });
    EXPECT_EQ(info.title, "DDE title");
}

TEST(BrowserDDETest, FirstServiceThatAnswersGivesTheWindow)
{
    CDdeTestServer browser("Quibel_Browser");
    ASSERT_TRUE(browser.IsListening());
    browser.Answer(
        CBrowserDDE::kTopic, CBrowserDDE::kItem, Text(R"("http://example.com/","例のページ","")"));
    // "NotRunning" has no server, so the client goes on to the next name. "QUIBEL_BROWSER" reaches
    // the server registered as "Quibel_Browser", so service names match regardless of case.
    CBrowserDDE client({"NotRunning", "QUIBEL_BROWSER"});
    // Fields start as "old" so that the empty window name shows it was overwritten.
    BrowserWindowInfo info {"old", "old", "old"};
    ASSERT_TRUE(client.GetActiveWindowInfo(info));
    EXPECT_EQ(info.url, "http://example.com/");
    EXPECT_EQ(info.title, "例のページ");
    EXPECT_EQ(info.windowName, "");
    ASSERT_EQ(browser.Requests().size(), 1u);
    EXPECT_EQ(browser.Requests()[0],
        std::make_pair(std::string("WWW_GetWindowInfo"), std::string("0xFFFFFFFF")));
}

TEST(BrowserDDETest, NoAnsweringServiceLeavesTheRecordEmpty)
{
    // Each server fails in its own way: a wrong topic, an item other than kItem, or an empty
    // reply. "NotRunning" has no server at all; every name is tried and the record ends cleared.
    CDdeTestServer otherTopic("OtherTopic");
    otherTopic.Answer("WWW_Activate", "0xFFFFFFFF,0x0", Text("1"));
    CDdeTestServer refusesItem("RefusesItem");
    refusesItem.Answer(CBrowserDDE::kTopic, "1", Text("x"));
    CDdeTestServer emptyReply("EmptyReply");
    emptyReply.Answer(CBrowserDDE::kTopic, CBrowserDDE::kItem, "");
    CBrowserDDE client({"OtherTopic", "RefusesItem", "EmptyReply", "NotRunning"});
    BrowserWindowInfo info {"old", "old", "old"};
    EXPECT_FALSE(client.GetActiveWindowInfo(info));
    EXPECT_EQ(info.url, "");
    EXPECT_EQ(info.title, "");
    EXPECT_EQ(info.windowName, "");
    // RefusesItem accepts the topic, so a request is made and refused.
    EXPECT_EQ(refusesItem.Requests().size(), 1u);

    BrowserWindowInfo untouched {"u", "t", "w"};
    // With no service names nothing is asked, and the record keeps its values.
    EXPECT_FALSE(CBrowserDDE({}).GetActiveWindowInfo(untouched));
    EXPECT_EQ(untouched.url, "u");
}

TEST(BrowserDDETest, HungBrowserIsGivenUpAfterTheTimeOut)
{
    CDdeTestServer hung("Hung");
    hung.Answer(CBrowserDDE::kTopic, CBrowserDDE::kItem, Text("\"http://hung/\",\"\",\"\""));
    // The silent server takes the request but never answers. The 200 ms time-out passed to the
    // client is waited out in full before "Next" is asked.
    hung.SetSilent(true);
    CDdeTestServer next("Next");
    next.Answer(CBrowserDDE::kTopic, CBrowserDDE::kItem, Text("\"http://next/\",\"Next\",\"\""));
    const auto start = std::chrono::steady_clock::now();
    BrowserWindowInfo info;
    ASSERT_TRUE(CBrowserDDE({"Hung", "Next"}, {}, 200).GetActiveWindowInfo(info));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(info.url, "http://next/");
    EXPECT_EQ(hung.Requests().size(), 1u);
}

TEST(DdeRequestTest, RequestWithoutServerFailsWithinItsTimeOut)
{
    const auto start = std::chrono::steady_clock::now();
    std::string reply = "old";
    EXPECT_FALSE(DdeRequest("Nobody", CBrowserDDE::kTopic, CBrowserDDE::kItem, reply));
    // With no server the connection fails at once, well within the request time-out.
    EXPECT_LT(
        std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDdeRequestTimeout));
    EXPECT_EQ(reply, "");
    DdeRequestTable table {{"a", "old"}};
    // A failed connection leaves the table's values as they were, while DdeRequest above clears
    // its reply.
    EXPECT_FALSE(DdeRequestAll("Nobody", "topic", table));
    EXPECT_EQ(table["a"], "old");
}

TEST(DdeRequestTest, OneConversationFillsEveryItem)
{
    CDdeTestServer server("Items");
    server.Answer("topic", "first", Text("one"));
    // The 15-byte reply has a zero inside and is kept whole, zero included.
    server.Answer("topic", "second", std::string("two\0with a zero", 15));
    // An item the server lacks loses its stale value. The table's key order makes the requests go
    // first, missing, second.
    DdeRequestTable table {{"second", ""}, {"first", "stale"}, {"missing", "stale"}};
    ASSERT_TRUE(DdeRequestAll("Items", "topic", table));
    EXPECT_EQ(table["first"], Text("one"));
    EXPECT_EQ(table["second"], std::string("two\0with a zero", 15));
    EXPECT_EQ(table["missing"], "");
    // In key order.
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[0].second, "first");
    EXPECT_EQ(server.Requests()[2].second, "second");

    std::string reply;
    EXPECT_TRUE(DdeRequest("Items", "topic", "first", reply));
    EXPECT_EQ(reply, Text("one"));
    EXPECT_FALSE(DdeRequest("Items", "topic", "missing", reply));
    // The server answers only "topic", so another topic fails even for a known item.
    EXPECT_FALSE(DdeRequest("Items", "no such topic", "first", reply));
}

TEST(DdeRequestTest, ReplyIsTheTextUpToItsFirstZero)
{
    CDdeTestServer browser("Zeros");
    // Bytes follow the reply's zero; only the text up to that zero is parsed, so "junk" never
    // reaches the fields.
    browser.Answer(
        CBrowserDDE::kTopic, CBrowserDDE::kItem, Text(R"("http://z/","T","")") + "\"junk\"");
    CString url;
    CString title;
    ASSERT_TRUE(QueryBrowserWindowInfoByDde({"Zeros"}, url, title));
    EXPECT_EQ(url, "http://z/");
    EXPECT_EQ(title, "T");
    EXPECT_FALSE(QueryBrowserWindowInfoByDde({"Nobody"}, url, title));
}

} // namespace
