// The link-check worker over stand-in HTTP and FTP protocols that answer as
// each test scripts and record every request.
#include "checker/QbChecker.h"
#include "checker/QbCheckerThread.h"

#include "foundation/ARACrypt.h"
#include "foundation/QuibelConfig.h"
#include "model/QbLink.h"
#include "model/QbURL.h"
#include "platform/time/WinTime.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"
#include "tests/checker/LogRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixed clock that SetUp installs. A check that judges a node updated gives it this time, as
// in the "another size" case.
constexpr std::int32_t kNow = 1700000000;
// Each node's last update time. A check that finds no change keeps it, for example when HEAD
// answers with the same size.
constexpr std::int32_t kUpdateTime = 1600000000;
// The size each node last recorded. Under METHOD_SIZE, an answer with this size counts as no
// change.
constexpr std::int32_t kCheckSize = 500;

struct CAnswer
{
    std::int32_t code = RESULT_OK;
    std::int32_t status = 200;
    std::int32_t time = 0;
    std::int32_t size = 0;
    std::string body;
};

// The status follows from the code, 200 for RESULT_OK and 404 for anything else, so cases name
// only the code, time, size and body.
CAnswer Answer(std::int32_t code, std::int32_t time, std::int32_t size, std::string body = "")
{
    CAnswer answer;
    answer.code = code;
    answer.status = code == RESULT_OK ? 200 : 404;
    answer.time = time;
    answer.size = size;
    answer.body = std::move(body);
    return answer;
}

// What one request carried.
struct CSent
{
    // The request kind passed to Trace, such as REQUEST_HEAD or REQUEST_GET.
    std::int32_t method;
    CString url;
    // The extra header in force when the request went out, for example a worker's
    // If-Modified-Since line or text left from an earlier check.
    CString header;
    // The match settings' search text. The conditional-header test shows it is non-empty only when
    // the worker asks for the search to end the fetch early.
    CString search;
    // User and password as the protocol held them at that request. Later checks change the
    // settings, but a test still sees what each request carried.
    CString user;
    CString password;
};

// The protocol settings a stand-in was given.
struct CSettings
{
    // Optional fields tell "never set" apart from a set value, so the clone test can show that
    // each setting was passed on.
    std::optional<int> timeout;
    std::optional<BOOL> useProxy;
    std::optional<CString> proxyAddress;
    std::optional<int> proxyPort;
    std::optional<CString> userAgent;
    CString user;
    CString password;
    CEvent* stopEvent = nullptr;
    // Counts Abort calls, so the clone test can show that one Abort on the worker reached each of
    // its protocols.
    int aborts = 0;
};

class CStandInProtocol : public CCheckProtocol
{
public:
    // Always active, so nothing in these tests turns on a protocol going inactive.
    BOOL IsActive() override { return TRUE; }
    void Abort() override { ++settings.aborts; }
    void SetUseProxy(BOOL useProxy) override { settings.useProxy = useProxy; }
    void SetProxyAddress(const CString& address) override { settings.proxyAddress = address; }
    void SetProxyPort(int port) override { settings.proxyPort = port; }
    void SetUser(const CString& user) override { settings.user = user; }
    void SetPassword(const CString& password) override { settings.password = password; }
    void SetTimeout(int milliseconds) override { settings.timeout = milliseconds; }
    void SetStopEvent(CEvent* stopEvent) override { settings.stopEvent = stopEvent; }
    void SetUserAgent(const CString& userAgent) override { settings.userAgent = userAgent; }

    CSettings settings;
};

class CStandInHttp : public CStandInProtocol
{
public:
    void SetMatchSettings(const RegexpSearchSettings& settings) { matchSettings = settings; }
    void SetExtraHeader(const CString& header) { extraHeader = header; }
    // Records the request in this object's sent list and in the shared s_traced list, then builds
    // the result. The kind and URL always come from the request. Code, status, time, size and body
    // come from answers only when a reply is scripted for that method; otherwise the result keeps
    // its defaults, which the scheme test expects to read as RESULT_ERRORUNKNOWN.
    CCheckResult Trace(const CCheckRequest& request, std::int32_t method)
    {
        // User and password are copied from the settings now, since the worker sets them afresh
        // for each check.
        sent.push_back({method, request.url, extraHeader, matchSettings.search, settings.user,
            settings.password});
        {
            // Several workers of one run can call Trace on different threads, so the shared list
            // is only touched under the lock.
            std::lock_guard<std::mutex> lock(s_mutex);
            s_traced.push_back(request.url);
        }
        CCheckResult result;
        result.requestKind = method;
        result.url = request.url;
        auto answer = answers.find(method);
        if (answer != answers.end()) {
            result.resultCode = answer->second.code;
            result.httpStatus = answer->second.status;
            result.time = answer->second.time;
            result.size = answer->second.size;
            result.body.assign(answer->second.body.begin(), answer->second.body.end());
        }
        // Runs after the request is recorded and before the result returns, so a test can act
        // between one request and the next, for example by setting the stop event.
        if (onTrace)
            onTrace(method);
        return result;
    }

    std::map<std::int32_t, CAnswer> answers;
    std::vector<CSent> sent;
    RegexpSearchSettings matchSettings;
    CString extraHeader;
    std::function<void(std::int32_t)> onTrace;

    // Every request of every stand-in, for runs of several workers.
    static inline std::mutex s_mutex;
    // Static and kept across tests, so each test that reads it clears it first.
    static inline std::vector<CString> s_traced;
};

class CStandInFtp : public CStandInProtocol
{
public:
    // Records the object path it was asked to list and always answers OK with status 200 and size
    // 42, whatever the method.
    void Perform(const CCheckRequest& request, std::int32_t, CCheckResult& result) override
    {
        listed.push_back(request.GetObjectPath());
        result.resultCode = RESULT_OK;
        result.httpStatus = 200;
        result.size = 42;
    }

    std::vector<CString> listed;
};

using CTestLinkWorker = CQbCheckerThreadT<CStandInHttp, CStandInFtp>;

// The request kinds in the order they were sent.
std::vector<std::int32_t> Methods(const std::vector<CSent>& sent)
{
    std::vector<std::int32_t> methods;
    for (const CSent& request : sent)
        methods.push_back(request.method);
    return methods;
}

// The form in which a node's PASSWORD property holds a password. The tests expect the worker to
// send the plain text back, so it must undo this transform with the same key.
CString StoredPassword(const char* plain)
{
    CString stored = plain;
    ARACrypt().TransformString(CQuibelConfig::Instance().PasswordKey, stored);
    return stored;
}

class LinkCheckWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every judged time is then kNow or a time from the answers. TearDown puts back the real
        // clock so later tests are unaffected.
        SetTimeForTesting(kNow);
        // Tests that make their own worker set its m_config themselves; only m_worker uses the
        // fixture's config.
        m_worker.m_config = &m_config;
    }
    void TearDown() override { SetTimeForTesting(std::nullopt); }

    // A favorite as most tests want it.
    static std::unique_ptr<CQbURL> Node(
        std::int32_t flags, const CString& url = "http://example.com/a")
    {
        // The node starts at kUpdateTime, which an unchanged check keeps.
        auto node = std::make_unique<CQbURL>("a", url, "", 0, 0, kUpdateTime, 0, 0);
        node->SetMethod(flags);
        node->SetCheckSize(kCheckSize);
        return node;
    }

    CCheckerConfig m_config;
    CTestLinkWorker m_worker;
};

// A title or comment fetch has its worker take the page's title or digest
// (never the window's thread), and a stopped run does not wait for it.
TEST_F(LinkCheckWorkerTest, AFetchTakesThePagesTextOnTheWorkerUnlessStopped)
{
    // The meta tag names the charset of the accented bytes that follow. The title comes from
    // <title> and the digest from the body's text.
    const std::string page = "<html><head><meta charset=\"iso-8859-1\"><title>Cr\xE8me</title>"
                             "</head><body><h1>Br\xFBl\xE9"
                             "e</h1></body></html>";
    const struct
    {
        std::int32_t kind;
        bool stopped;
        const char* text;
    } cases[] = {
        {PAGE_TEXT_NONE, false, ""},
        {PAGE_TEXT_TITLE, false, "Creme"},
        {PAGE_TEXT_DIGEST, false, "Brulee"},
        {PAGE_TEXT_DIGEST, true, ""},
    };
    // A fresh worker and config for each case, so scripted answers and settings carry nothing
    // between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.stopped ? " stopped" : ""));
        CTestLinkWorker worker;
        CCheckerConfig config;
        // A forced GET with item settings ignored sends one GET whatever the node's flags say.
        config.forcedMethod = REQUEST_GET;
        config.ignoreItemSettings = TRUE;
        config.pageText = c.kind;
        worker.m_config = &config;
        worker.m_http.answers[REQUEST_GET] = Answer(RESULT_OK, 0, 10, page);
        // The run is stopped once the page has come.
        CEvent stopEvent(FALSE, TRUE);
        worker.SetStopEvent(&stopEvent);
        // The stop is set inside Trace, after the page has come back. The worker sees it before
        // taking the text, which is why that case expects an empty text.
        if (c.stopped)
            worker.m_http.onTrace = [&](std::int32_t) { stopEvent.SetEvent(); };
        auto node = Node(METHOD_GET);
        EXPECT_EQ(worker.Check(node.get()).pageText, c.text);
    }
}

TEST_F(LinkCheckWorkerTest, JudgementByDateSizeAndExpression)
{
    // Short names keep each row of the case table on few lines.
    constexpr std::int32_t H = METHOD_HEAD;
    constexpr std::int32_t G = METHOD_GET;
    constexpr std::int32_t D = METHOD_DATE;
    constexpr std::int32_t S = METHOD_SIZE;
    constexpr std::int32_t R = METHOD_REGEX;
    const std::string page = "<p>Updated: 42</p>";
    struct Case
    {
        const char* name;
        std::int32_t flags;
        std::optional<CAnswer> head;
        std::optional<CAnswer> get;
        std::vector<std::int32_t> sent;
        std::int32_t time;
        const char* message;
        // The expression's result text last kept, and whether it reads a time.
        const char* match = "old";
        bool convertTime = false;
        // 0 forces no method, so the node's own flags choose the requests.
        std::int32_t forcedMethod = 0;
        std::int32_t code = RESULT_OK;
    };
    // HEAD alone is enough when it can judge by size or date. GET follows when HEAD fails or an
    // expression needs the body. An answer size of 0, or no date, judges nothing. A failed
    // expression gives REGEX_SEARCH_FAILED_MESSAGE, and size can still judge after it. With
    // neither HEAD nor GET allowed, no request is sent and the result is RESULT_ERRORUNKNOWN.
    const Case cases[] = {
        {"HEAD with the last size judges alone", H | G | S, Answer(RESULT_OK, 0, kCheckSize),
            Answer(RESULT_OK, 0, 900), {REQUEST_HEAD}, kUpdateTime, ""},
        {"HEAD with another size is an update", H | G | S, Answer(RESULT_OK, 0, 600), {},
            {REQUEST_HEAD}, kNow, ""},
        {"a size of 0 is no update", H | G | S, Answer(RESULT_OK, 0, 0), {}, {REQUEST_HEAD},
            kUpdateTime, ""},
        {"HEAD judges by its date", H | G | D, Answer(RESULT_OK, 1650000000, 0), {}, {REQUEST_HEAD},
            1650000000, ""},
        {"no date gives time 0", G | D, {}, Answer(RESULT_OK, 0, 10), {REQUEST_GET}, 0, ""},
        {"HEAD is not judged by expression", H | G | R, Answer(RESULT_OK, 1650000000, 10),
            Answer(RESULT_OK, 0, 10, page), {REQUEST_HEAD, REQUEST_GET}, kNow, "42"},
        {"the same matched text keeps the time", G | R, {}, Answer(RESULT_OK, 0, 10, page),
            {REQUEST_GET}, kUpdateTime, "42", "42"},
        {"no match", G | R, {}, Answer(RESULT_OK, 0, 10, "nothing here"), {REQUEST_GET}, 0,
            REGEX_SEARCH_FAILED_MESSAGE},
        {"an expression reads a time", G | R, {},
            Answer(RESULT_OK, 0, 10, "last modified 2002-8-9 12:31"), {REQUEST_GET}, 1028863860, "",
            "old", true},
        {"size judges after a failed expression", G | S | R, {},
            Answer(RESULT_OK, 0, 600, "nothing here"), {REQUEST_GET}, kNow,
            REGEX_SEARCH_FAILED_MESSAGE},
        {"a failed HEAD goes on to GET", H | G | S, Answer(RESULT_ERRORUNKNOWN, 0, 0),
            Answer(RESULT_OK, 0, 600), {REQUEST_HEAD, REQUEST_GET}, kNow, ""},
        {"nothing to judge by", H | G, Answer(RESULT_OK, 1650000000, 600),
            Answer(RESULT_OK, 1650000000, 600), {REQUEST_HEAD, REQUEST_GET}, 0, ""},
        {"a forced GET is sent alone and judged by the node's flags", H | S, {},
            Answer(RESULT_OK, 0, 600), {REQUEST_GET}, 0, "", "old", false, REQUEST_GET},
        {"no request allowed", D | S, {}, {}, {}, 0, "", "old", false, 0, RESULT_ERRORUNKNOWN},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CTestLinkWorker worker;
        CCheckerConfig config;
        config.forcedMethod = test.forcedMethod;
        worker.m_config = &config;
        if (test.head)
            worker.m_http.answers[REQUEST_HEAD] = *test.head;
        if (test.get)
            worker.m_http.answers[REQUEST_GET] = *test.get;
        auto node = Node(test.flags);
        if (test.convertTime) {
            // Captures year, month, day, hour and minute with any of '-', ':', '.' or '/' between
            // them. REPLACE turns "2002-8-9 12:31" into "2002/8/9 12:31:00", which the worker
            // reads as the result time, leaving the message empty.
            node->SetPropertyString(
                "SEARCH", "(\\d\\d\\d\\d)[-:./](\\d+)[-:./](\\d+)\\D+(\\d+)[-:./](\\d+)", "");
            node->SetPropertyString("REPLACE", "$1/$2/$3 $4:$5:00", "");
        } else {
            node->SetPropertyString("SEARCH", "Updated: (\\d+)", "");
            node->SetPropertyString("REPLACE", "$1", "");
            // CONVERTTIME is set false so that the plain number "42" is compared as text and not
            // read as a time.
            node->SetPropertyBool("CONVERTTIME", false, true);
        }
        node->SetPropertyString("MATCH", test.match, "");

        const CCheckResult result = worker.Check(node.get());
        EXPECT_EQ(Methods(worker.m_http.sent), test.sent);
        EXPECT_EQ(result.resultCode, test.code);
        EXPECT_EQ(result.time, test.time);
        EXPECT_EQ(result.message, test.message);
        if (!test.sent.empty()) {
            // The result carries the kind of the last request sent, so GET after HEAD reports
            // REQUEST_GET.
            EXPECT_EQ(result.requestKind, test.sent.back());
        }
    }
}

TEST_F(LinkCheckWorkerTest, ConditionalHeaderAndEarlyStopFollowTheNode)
{
    struct Case
    {
        const char* name;
        std::int32_t flags;
        std::int32_t updateTime;
        int matchIndex;
        BOOL ignoreItemSettings;
        // What HEAD and GET carried.
        const char* headHeader;
        const char* getHeader;
        bool earlyStop;
    };
    // The header the worker builds from kUpdateTime. HEAD never carries it, and GET carries it
    // only when the node has an update time.
    const char* const since = "If-Modified-Since: Sun, 13 Sep 2020 12:26:40 GMT";
    // The search goes into the GET only when the expression alone judges and the match index is 0.
    // Adding size, or any other index, turns it off. With item settings ignored, the worker
    // changes neither the header nor the search, so the text left from before stays on both
    // requests.
    const Case cases[] = {
        {"expression only", METHOD_HEAD | METHOD_GET | METHOD_REGEX, kUpdateTime, 0, FALSE, "",
            since, true},
        {"never updated", METHOD_HEAD | METHOD_GET | METHOD_REGEX, 0, 0, FALSE, "", "", true},
        {"expression and size", METHOD_HEAD | METHOD_GET | METHOD_REGEX | METHOD_SIZE, kUpdateTime,
            0, FALSE, "", since, false},
        {"another match index", METHOD_HEAD | METHOD_GET | METHOD_REGEX, kUpdateTime, 2, FALSE, "",
            since, false},
        {"item settings ignored", METHOD_HEAD | METHOD_GET | METHOD_REGEX, kUpdateTime, 0, TRUE,
            "left", "left", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CTestLinkWorker worker;
        CCheckerConfig config;
        config.ignoreItemSettings = test.ignoreItemSettings;
        worker.m_config = &config;
        // What an earlier check left behind.
        worker.m_http.SetExtraHeader("left");
        auto node = Node(test.flags);
        node->SetUpdateTime(test.updateTime);
        node->SetPropertyString("SEARCH", "x", "");
        node->SetPropertyInt("MATCHINDEX", test.matchIndex, 0);

        worker.Check(node.get());
        ASSERT_EQ(
            Methods(worker.m_http.sent), (std::vector<std::int32_t> {REQUEST_HEAD, REQUEST_GET}));
        EXPECT_EQ(worker.m_http.sent[0].header, test.headHeader);
        EXPECT_EQ(worker.m_http.sent[1].header, test.getHeader);
        EXPECT_EQ(worker.m_http.sent[1].search, test.earlyStop ? "x" : "");
    }
}

TEST_F(LinkCheckWorkerTest, TheSchemeChoosesTheProtocol)
{
    const std::string folder = testenv::MakeTempFolder("pages");
    testenv::WriteFileBytes(folder + "/page.html", "12345");
    const CString fileUrl = CString("file://") + folder.c_str() + "/page.html";
    struct Case
    {
        CString url;
        std::int32_t code;
        std::int32_t kind;
        // The request the HTTP stand-in got, the path the FTP stand-in listed.
        const char* http;
        const char* ftp;
    };
    // The fragment is cut from an HTTP request's URL. An unanswered HTTP request gives
    // RESULT_ERRORUNKNOWN with kind GET. FTP goes to CStandInFtp with the object path. A file URL
    // goes to the real file protocol. An unknown scheme or a malformed URL sends nothing at all.
    const Case cases[] = {
        {"http://example.com/a#part", RESULT_ERRORUNKNOWN, REQUEST_GET, "http://example.com/a", ""},
        {"https://example.com/", RESULT_ERRORUNKNOWN, REQUEST_GET, "https://example.com/", ""},
        {"ftp://example.com/pub/file.txt", RESULT_OK, REQUEST_FTP, "", "/pub/file.txt"},
        {fileUrl, RESULT_OK, REQUEST_LOCAL, "", ""},
        {"gopher://example.com/", RESULT_ERRORUNKNOWNSERVICE, REQUEST_NONE, "", ""},
        {"http://", RESULT_ERRORBADURL, REQUEST_NONE, "", ""},
        {"", RESULT_ERRORBADURL, REQUEST_NONE, "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.url.GetString());
        CTestLinkWorker worker;
        worker.m_config = &m_config;
        auto node = Node(METHOD_GET, test.url);
        const CCheckResult result = worker.Check(node.get());
        EXPECT_EQ(result.resultCode, test.code);
        EXPECT_EQ(result.requestKind, test.kind);
        // An empty CString when nothing was sent, so comparing with "" also proves that no request
        // reached that protocol.
        EXPECT_EQ(worker.m_http.sent.empty() ? CString() : worker.m_http.sent[0].url, test.http);
        EXPECT_EQ(worker.m_ftp.listed.empty() ? CString() : worker.m_ftp.listed[0], test.ftp);
        if (test.kind == REQUEST_LOCAL) {
            EXPECT_EQ(result.size, 5);
            EXPECT_EQ(result.httpStatus, 200);
        }
    }

    // The check URL goes before the URL.
    auto node = Node(METHOD_GET, "http://example.com/shown");
    // The check URL is what gets fetched, while the node's own URL stays as it is shown.
    node->SetCheckURL("http://example.com/checked");
    m_worker.Check(node.get());
    ASSERT_EQ(m_worker.m_http.sent.size(), 1u);
    EXPECT_EQ(m_worker.m_http.sent[0].url, "http://example.com/checked");
}

TEST_F(LinkCheckWorkerTest, OnlyANodeThatAsksForAuthenticationSendsItsPassword)
{
    auto secured = Node(METHOD_GET);
    secured->SetPropertyBool("NEEDAUTHENTICATION", true, false);
    secured->SetPropertyString("USER", "alice", "");
    secured->SetPropertyString("PASSWORD", StoredPassword("secret"), "");
    auto open = Node(METHOD_GET);
    // The node has a user and password but does not ask for authentication, so nothing is sent,
    // not even alice's login from the check before.
    open->SetPropertyString("USER", "bob", "");
    open->SetPropertyString("PASSWORD", StoredPassword("hidden"), "");

    m_worker.Check(secured.get());
    m_worker.Check(open.get());
    ASSERT_EQ(m_worker.m_http.sent.size(), 2u);
    EXPECT_EQ(m_worker.m_http.sent[0].user, "alice");
    EXPECT_EQ(m_worker.m_http.sent[0].password, "secret");
    // Nothing of the node checked before.
    EXPECT_EQ(m_worker.m_http.sent[1].user, "");
    EXPECT_EQ(m_worker.m_http.sent[1].password, "");

    // The FTP and file protocols get the same.
    auto ftp = Node(METHOD_GET, "ftp://example.com/f");
    ftp->SetPropertyBool("NEEDAUTHENTICATION", true, false);
    ftp->SetPropertyString("USER", "carol", "");
    ftp->SetPropertyString("PASSWORD", StoredPassword("pw"), "");
    m_worker.Check(ftp.get());
    // The FTP protocol receives the user and the plain password, just as HTTP does.
    EXPECT_EQ(m_worker.m_ftp.settings.user, "carol");
    EXPECT_EQ(m_worker.m_ftp.settings.password, "pw");
}

// The check URL may be where a server once sent the check on: the user's
// name and password go only where the scheme, host and port are those of
// the URL the user gave.
TEST_F(LinkCheckWorkerTest, APasswordGoesOnlyToTheServerOfTheNodesOwnUrl)
{
    const struct
    {
        const char* url;
        const char* checkUrl;
        bool sent;
    } cases[] = {
        {"https://example.com/login", "", true},
        {"https://example.com/login", "https://EXAMPLE.com:443/moved#top", true},
        {"https://example.com/login", "http://example.com:443/login", false},
        {"https://example.com/login", "http://example.com/login", false},
        {"http://example.com/login", "https://example.com/login", false},
        {"http://example.com/login", "http://example.com:8080/login", false},
        {"http://example.com/login", "http://example.com.elsewhere.test/login", false},
        {"http://example.com/login", "http://example.com@elsewhere.test/login", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " checked at " + c.checkUrl);
        auto node = Node(METHOD_GET, c.url);
        node->SetCheckURL(c.checkUrl);
        node->SetPropertyBool("NEEDAUTHENTICATION", true, false);
        node->SetPropertyString("USER", "alice", "");
        node->SetPropertyString("PASSWORD", StoredPassword("secret"), "");
        // m_worker is shared by every case, so its list is cleared to read only this case's
        // request.
        m_worker.m_http.sent.clear();
        m_worker.Check(node.get());
        ASSERT_EQ(m_worker.m_http.sent.size(), 1u);
        EXPECT_EQ(m_worker.m_http.sent[0].user, c.sent ? "alice" : "");
        EXPECT_EQ(m_worker.m_http.sent[0].password, c.sent ? "secret" : "");
    }
}

TEST_F(LinkCheckWorkerTest, AStopBetweenRequestsSendsNoMore)
{
    CEvent stop(FALSE, TRUE);
    m_worker.SetStopEvent(&stop);
    m_worker.m_http.answers[REQUEST_HEAD] = Answer(RESULT_OK, 0, 10);
    // The stop is set during HEAD, so GET is never sent. The result keeps time 0 and the worker
    // ends neither running nor active.
    m_worker.m_http.onTrace = [&](std::int32_t) { stop.SetEvent(); };
    auto node = Node(METHOD_HEAD | METHOD_GET);
    const CCheckResult result = m_worker.Check(node.get());
    EXPECT_EQ(Methods(m_worker.m_http.sent), std::vector<std::int32_t> {REQUEST_HEAD});
    EXPECT_EQ(result.time, 0);
    EXPECT_FALSE(m_worker.IsRunning());
    EXPECT_FALSE(m_worker.IsActive());
}

TEST_F(LinkCheckWorkerTest, ACloneSharesTheRunAndTheProtocolSettings)
{
    CCheckerQueue<CQbObject> queue;
    CEvent stop(FALSE, TRUE);
    m_worker.m_queue = &queue;
    m_worker.m_receiver = reinterpret_cast<HWND>(0x1234);
    m_worker.SetTimeout(5000);
    m_worker.SetUseProxy(TRUE);
    m_worker.SetProxyAddress("proxy.example.com");
    m_worker.SetProxyPort(8080);
    m_worker.SetUserAgent("Quibel/1");
    m_worker.SetUser("alice");
    m_worker.SetPassword("secret");
    m_worker.SetStopEvent(&stop);

    // The clone gets the same queue, config and receiver, and each of its two protocols gets the
    // connection settings. User, password and stop event are not copied, because the worker sets
    // them per check and per run.
    std::unique_ptr<CCheckerThread<CQbObject>> made(m_worker.Clone());
    auto* clone = dynamic_cast<CTestLinkWorker*>(made.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->m_queue, &queue);
    EXPECT_EQ(clone->m_config, &m_config);
    EXPECT_EQ(clone->m_receiver, m_worker.m_receiver);
    for (const CSettings* settings : {&clone->m_http.settings, &clone->m_ftp.settings}) {
        EXPECT_EQ(settings->timeout, 5000);
        EXPECT_EQ(settings->useProxy, TRUE);
        EXPECT_EQ(settings->proxyAddress, CString("proxy.example.com"));
        EXPECT_EQ(settings->proxyPort, 8080);
        EXPECT_EQ(settings->userAgent, CString("Quibel/1"));
        // Set per check and per run.
        EXPECT_EQ(settings->user, "");
        EXPECT_EQ(settings->password, "");
        EXPECT_EQ(settings->stopEvent, nullptr);
    }
    // A new clone counts as running, unlike the stopped worker in the test above.
    EXPECT_TRUE(clone->IsRunning());

    // Abort reaches every protocol.
    m_worker.Abort();
    // Abort on the worker is passed to both of its protocols.
    EXPECT_EQ(m_worker.m_http.settings.aborts, 1);
    EXPECT_EQ(m_worker.m_ftp.settings.aborts, 1);
}

// Records what a link-check run tells it.
class CNodeListener : public CQbCheckerListener
{
public:
    void OnRunStarted(const CQbObjectVector& items) override { started = items; }
    void OnItemStarted(CQbObject*) override { }
    void OnItemProgress(CQbObject*, std::int32_t) override { }
    // Records each node whose result came back. The alias test uses this to show which nodes were
    // really checked.
    void OnItemFinished(CQbObject* item, const CCheckResult&) override { finished.push_back(item); }
    void OnRunEnded(const CQbObjectVector&, BOOL) override { ended = true; }

    CQbObjectVector started;
    CQbObjectVector finished;
    bool ended = false;
};

// Runs `edit` on the user-interface thread as each node's check starts, and
// keeps each result's message by its node.
class CEditingListener : public CQbCheckerListener
{
public:
    void OnRunStarted(const CQbObjectVector&) override { }
    void OnItemStarted(CQbObject* item) override
    {
        // The racing test reads this to pick the node whose check is running; it is cleared again
        // once the result arrives.
        current = item;
        // Counts per node, so a node checked again shows more starts than results.
        ++started[item];
        if (edit)
            edit(*item);
    }
    void OnItemProgress(CQbObject*, std::int32_t) override { }
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override
    {
        current = nullptr;
        messages[item] = result.message;
        ++finished[item];
    }
    void OnRunEnded(const CQbObjectVector&, BOOL) override { ended = true; }

    std::function<void(CQbObject&)> edit;
    CQbObject* current = nullptr;
    std::map<CQbObject*, CString> messages;
    std::map<CQbObject*, int> started;
    std::map<CQbObject*, int> finished;
    bool ended = false;
};

// A favorite judged by an expression over its page, with a long kept match so
// that reading its properties takes a while.
std::unique_ptr<CQbURL> ExpressionNode(const CString& url)
{
    // The MATCH text of 4000 characters makes copying the node's properties slow, which widens the
    // window an edit can overlap. Because it differs from "42", each check reports "42" as its
    // message.
    auto node = std::make_unique<CQbURL>("a", url, "", 0, 0, kUpdateTime, 0, 0);
    node->SetMethod(METHOD_GET | METHOD_REGEX);
    node->SetPropertyString("SEARCH", "Updated: (\\d+)", "");
    node->SetPropertyString("REPLACE", "$1", "");
    node->SetPropertyBool("CONVERTTIME", false, true);
    node->SetPropertyString("MATCH", CString(std::string(4000, 'm').c_str()), "");
    return node;
}

CTestLinkWorker* ExpressionWorker()
{
    auto* worker = new CTestLinkWorker;
    // Only this prototype worker has the scripted GET answer, which is why the runs below use one
    // thread.
    worker->m_http.answers[REQUEST_GET] = Answer(RESULT_OK, 0, 10, "<p>Updated: 42</p>");
    return worker;
}

// The property dialog's way: every attribute taken from an edited copy,
// which replaces each text of the node.
void EditAsTheDialogDoes(CQbObject& node, const CString& url, const char* search, int rank)
{
    // The node's texts are replaced from a changed clone through CopyAttributes. A worker still
    // holding the node's old texts would then be reading freed strings.
    std::unique_ptr<CQbObject> edited(node.Clone());
    edited->SetURL(url);
    edited->SetTitle(url);
    edited->SetRank(rank);
    edited->SetPropertyString("SEARCH", search, "");
    node.CopyAttributes(edited.get());
}

std::vector<CString> Traced()
{
    // The list is copied under the lock, since a worker may still be adding to it.
    std::lock_guard<std::mutex> lock(CStandInHttp::s_mutex);
    return CStandInHttp::s_traced;
}

// Starts a run of the expression worker over the nodes without a pause, the
// listener its only one; one worker, since only the prototype has the
// scripted answers.
bool StartExpressionRun(CQbChecker& checker, CEditingListener& listener,
    const CQbObjectVector& nodes, UINT messageTimeout = 1000)
{
    checker.AddListener(&listener);
    auto* config = new CCheckerConfig;
    config->threadCount = 1;
    config->pause = 0;
    // How long the worker waits for this thread to take a start notice. The queued-node test sets
    // 20 so that the worker goes on without it.
    config->messageTimeout = messageTimeout;
    return checker.Start(nodes, ExpressionWorker(), config);
}

// Keeps the body size and page text of each result that reaches the
// user-interface thread.
class CResultListener : public CQbCheckerListener
{
public:
    void OnRunStarted(const CQbObjectVector&) override { }
    void OnItemStarted(CQbObject*) override { }
    void OnItemProgress(CQbObject*, std::int32_t) override { }
    void OnItemFinished(CQbObject*, const CCheckResult& result) override
    {
        bodies.push_back(result.body.size());
        texts.push_back(result.pageText);
    }
    void OnRunEnded(const CQbObjectVector&, BOOL) override { ended = true; }

    std::vector<std::size_t> bodies;
    std::vector<CString> texts;
    bool ended = false;
};

// A comment fetch has no use for a page's body once its digest is taken:
// its results reach the window's thread (which keeps them for the whole
// run) without it. The body view gets the page as text to show, made on the
// worker; a run that keeps bodies gets the body.
TEST_F(LinkCheckWorkerTest, AResultReachesTheWindowWithItsBodyOnlyWhenTheRunKeepsBodies)
{
    const struct
    {
        const char* name;
        std::int32_t pageText;
        BOOL keepBodies;
        std::size_t body;
        const char* text;
    } cases[] = {
        {"comment fetch", PAGE_TEXT_DIGEST, FALSE, 0, "Updated: 42"},
        {"body view", PAGE_TEXT_SOURCE, FALSE, 0, "<p>Updated: 42</p>"},
        {"kept body", PAGE_TEXT_NONE, TRUE, std::strlen("<p>Updated: 42</p>"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = ExpressionNode("http://example.com/page");
        CResultListener listener;
        CQbChecker checker;
        checker.AddListener(&listener);
        auto* config = new CCheckerConfig;
        config->threadCount = 1;
        config->pause = 0;
        config->forcedMethod = REQUEST_GET;
        config->ignoreItemSettings = TRUE;
        config->pageText = c.pageText;
        config->keepBodies = c.keepBodies;
        // Each run gets its own checker, listener and heap config, so nothing is carried between
        // cases.
        ASSERT_TRUE(checker.Start({node.get()}, ExpressionWorker(), config));
        ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }));
        // Only a run with keepBodies passes the body on. The other two cases still get their text,
        // made on the worker.
        EXPECT_EQ(listener.bodies, std::vector<std::size_t> {c.body});
        EXPECT_EQ(listener.texts, std::vector<CString> {c.text});
    }
}

TEST_F(LinkCheckWorkerTest, ANodeIsCheckedAsItWasWhenItsCheckStarted)
{
    auto first = ExpressionNode("http://example.com/first");
    auto second = ExpressionNode("http://example.com/second");
    CStandInHttp::s_traced.clear();
    CEditingListener listener;
    // As each check starts: the node being checked is changed (too late for
    // its check, in what does not make it a check of another page), and so
    // is the one queued after it (in time for its own).
    listener.edit = [&](CQbObject& item) {
        EditAsTheDialogDoes(item, item.GetURL(), "nothing", 5);
        // Editing the first node also edits the second before its check starts, so the second is
        // checked with the new URL.
        if (&item == first.get())
            EditAsTheDialogDoes(*second, "http://example.com/second/edited", "Updated: (\\d+)", 3);
    };
    CQbChecker checker;
    ASSERT_TRUE(StartExpressionRun(checker, listener, {first.get(), second.get()}));
    ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }));

    // The first node's edit kept its URL, so it is not checked again, and its one request still
    // went to the old address.
    EXPECT_EQ(Traced(),
        (std::vector<CString> {"http://example.com/first", "http://example.com/second/edited"}));
    // The judgement used the settings the request was sent with; the results
    // reached the nodes themselves, which keep their edits.
    EXPECT_EQ(listener.messages[first.get()], "42");
    EXPECT_EQ(listener.messages[second.get()], "42");
    EXPECT_EQ(first->GetURL(), "http://example.com/first");
    // The result does not undo the edits; rank 5 and SEARCH "nothing" stay on the nodes.
    EXPECT_EQ(first->GetRank(), 5);
    EXPECT_EQ(second->GetPropertyString("SEARCH", ""), "nothing");
}

// What the user changes while an entry is being checked: a result of the
// address, requests or login that were asked for never lands on an entry
// that holds others. It is checked again as it is now; a title or a place of
// its own changes nothing.
TEST_F(LinkCheckWorkerTest, AnEntryChangedInWhatItsCheckAsksIsCheckedAgainAsItIsNow)
{
    CString password = "secret";
    ARACrypt().TransformString(CQuibelConfig::Instance().PasswordKey, password);
    const struct
    {
        const char* what;
        std::function<void(CQbObject&)> change;
        std::vector<CString> traced;
    } cases[] = {
        {"address", [](CQbObject& node) { node.SetURL("http://example.com/new"); },
            {"http://example.com/old", "http://example.com/new"}},
        {"check address", [](CQbObject& node) { node.SetCheckURL("http://example.com/moved"); },
            {"http://example.com/old", "http://example.com/moved"}},
        {"requests", [](CQbObject& node) { node.SetMethod(METHOD_HEAD | METHOD_GET); },
            {"http://example.com/old", "http://example.com/old", "http://example.com/old"}},
        {"login",
            [&](CQbObject& node) {
                node.SetPropertyBool("NEEDAUTHENTICATION", true, false);
                node.SetPropertyString("USER", "alice", "");
                node.SetPropertyString("PASSWORD", password, "");
            },
            {"http://example.com/old", "http://example.com/old"}},
        {"title", [](CQbObject& node) { node.SetTitle("renamed"); }, {"http://example.com/old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = ExpressionNode("http://example.com/old");
        CStandInHttp::s_traced.clear();
        CEditingListener listener;
        // Once, while the first check runs.
        listener.edit = [&](CQbObject& item) {
            // The change happens only during the first check, so the second check runs on an entry
            // that no longer changes.
            if (listener.started[&item] == 1)
                c.change(item);
        };
        CLogRecorder log;
        CQbChecker checker;
        ASSERT_TRUE(StartExpressionRun(checker, listener, {node.get()}));
        ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }));
        EXPECT_EQ(Traced(), c.traced);
        // One result reached the entry, the last one.
        EXPECT_EQ(listener.finished[node.get()], 1);
        EXPECT_EQ(listener.started[node.get()], static_cast<int>(c.traced.size() > 1 ? 2 : 1));
        // Checking again is not logged; only giving up is.
        EXPECT_TRUE(log.Lines().empty());
    }
}

// An entry whose address the user changes during every one of its checks is
// given up after a few, and the log says so; no result reaches it.
TEST_F(LinkCheckWorkerTest, AnEntryChangedDuringEachOfItsChecksIsLeftUncheckedAndLogged)
{
    auto node = ExpressionNode("http://example.com/0");
    auto other = ExpressionNode("http://example.com/other");
    CStandInHttp::s_traced.clear();
    CEditingListener listener;
    int edits = 0;
    // Each start changes the URL again, so every check of this node is out of date before it ends.
    listener.edit = [&](CQbObject& item) {
        if (&item == node.get())
            item.SetURL(CString("http://example.com/") + std::to_string(++edits).c_str());
    };
    CLogRecorder log;
    CQbChecker checker;
    ASSERT_TRUE(StartExpressionRun(checker, listener, {node.get(), other.get()}));
    ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }));
    // The first check plus kMostChecksAgain more, after which the node is given up. The other node
    // is still checked and gets its result.
    EXPECT_EQ(listener.started[node.get()], 1 + CQbChecker::kMostChecksAgain);
    EXPECT_EQ(listener.finished[node.get()], 0);
    EXPECT_EQ(listener.finished[other.get()], 1);
    const std::vector<CString> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The one log line names the node's current URL and carries the checker's fixed text for an
    // entry left unchecked.
    EXPECT_NE(lines[0].Find(node->GetURL()), -1) << lines[0].Str();
    EXPECT_NE(lines[0].Find("チェックしませんでした"), -1) << lines[0].Str();
}

TEST_F(LinkCheckWorkerTest, ACheckWhoseStartIsNotTakenInTimeReadsTheNodeAsQueued)
{
    auto node = ExpressionNode("http://example.com/queued");
    CStandInHttp::s_traced.clear();
    CEditingListener listener;
    CQbChecker checker;
    ASSERT_TRUE(StartExpressionRun(checker, listener, {node.get()}, 20));
    // This thread takes no message meanwhile: the worker goes on without the
    // start being told, and must not read the node this edit changes.
    EditAsTheDialogDoes(*node, "http://example.com/edited", "nothing", 5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 seconds without pumping messages, so no notice can reach the listener
    // meanwhile.
    while (Traced().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The request went to the URL the node had when it was queued, not the edited one.
    EXPECT_EQ(Traced(), std::vector<CString> {"http://example.com/queued"});
    ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }));
    EXPECT_EQ(node->GetURL(), "http://example.com/edited");
}

// Under the sanitizers: a worker that read the node itself would read texts
// that the edits free.
TEST_F(LinkCheckWorkerTest, EditsRacingARunningCheckTouchNothingTheWorkerReads)
{
    std::vector<std::unique_ptr<CQbURL>> nodes;
    CQbObjectVector items;
    for (int i = 0; i < 60; ++i) {
        nodes.push_back(ExpressionNode(CString("http://example.com/") + std::to_string(i).c_str()));
        items.push_back(nodes.back().get());
    }
    CEditingListener listener;
    CLogRecorder log;
    CQbChecker checker;
    ASSERT_TRUE(StartExpressionRun(checker, listener, items));
    int edits = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!listener.ended && std::chrono::steady_clock::now() < deadline) {
        // Edits whichever node is being checked at each pass, alternating between two URLs, so the
        // edits keep hitting checks that are under way.
        if (CQbObject* node = listener.current) {
            ++edits;
            EditAsTheDialogDoes(*node,
                edits % 2 ? "http://example.com/odd" : "http://example.com/even", "Updated: (\\d+)",
                edits % 5);
        }
        // Delivers the worker's notices, which moves current on and can end the run.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(listener.ended);
    EXPECT_GT(edits, 0);
    // An address changed during a check is checked again, and one that keeps
    // changing is left: every node ends one way or the other.
    EXPECT_EQ(listener.messages.size() + log.Lines().size(), items.size());
    for (const auto& [node, message] : listener.messages)
        EXPECT_EQ(message, "42") << node->GetURL();
}

TEST_F(LinkCheckWorkerTest, TwoAliasesOfOneFavoriteAreCheckedOnce)
{
    CQbURL favorite("f", "http://example.com/once");
    favorite.SetMethod(METHOD_GET);
    CQbLink first;
    CQbLink second;
    CQbLink unlinked;
    // Both aliases point to the one favorite, while the third link has no original at all.
    for (CQbLink* alias : {&first, &second}) {
        alias->SetOriginal(&favorite);
        alias->SetLinked(true);
    }
    CStandInHttp::s_traced.clear();
    CNodeListener listener;
    CQbChecker checker;
    auto* config = new CCheckerConfig;
    // Three threads could check the aliases at the same time if they were not merged into one
    // favorite.
    config->threadCount = 3;
    checker.AddListener(&listener);
    ASSERT_TRUE(
        checker.Start({&first, &favorite, &unlinked, &second}, new CTestLinkWorker, config));
    ASSERT_TRUE(testenv::PumpUntil([&] { return listener.ended; }));

    // Only the favorite is started and finished, and its URL is fetched once: the aliases resolve
    // to it and the unlinked link is skipped.
    EXPECT_EQ(listener.started, CQbObjectVector {&favorite});
    EXPECT_EQ(listener.finished, CQbObjectVector {&favorite});
    EXPECT_EQ(CStandInHttp::s_traced, std::vector<CString> {"http://example.com/once"});
}

} // namespace
