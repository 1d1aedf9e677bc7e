// Page-save runs against scripted servers on loopback: what each save level
// fetches and writes, links made local, each URL fetched once, credentials
// kept to their site, a saved copy that survives a failed fetch, size
// limits, runs that must end (the run's bounds on jobs and bytes among
// them), the browser cache and captured pages.
#include "checker/Downloader.h"
#include "checker/DownloaderThread.h"

#include "foundation/ProcessUtils.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"
#include "platform/time/WinTime.h"
#include "support/HttpTestServer.h"
#include "support/PageSaveRun.h"
#include "support/TestEnvironment.h"
#include "tests/checker/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

using testnet::HttpResponse;
using testnet::HttpTestServer;
using testnet::RecordedRequest;

namespace fs = std::filesystem;

namespace {

// base64("me:secret"), as a Basic authorization carries it.
const char kSecretAuthorization[] = "bWU6c2VjcmV0";

HttpResponse Html(const std::string& body)
{
    return HttpResponse::Text(200, body).With("Content-Type", "text/html");
}

HttpResponse Typed(const std::string& body, const std::string& type)
{
    return HttpResponse::Text(200, body).With("Content-Type", type);
}

std::string ServerFolder(const HttpTestServer& server)
{
    return "127.0.0.1_" + std::to_string(server.Port());
}

// What the run's listener was told; it deletes the run's jobs at the end,
// as the program's listener does.
class CRecordingListener : public CDownloaderListener
{
public:
    struct Finished
    {
        std::string url;
        std::int32_t code;
        std::string localName;
        std::string message;
    };

    void OnRunStarted(const std::vector<CWebPage*>&) override { }
    void OnItemStarted(CWebPage*) override { }
    void OnItemProgress(CWebPage*, std::int32_t) override { }
    void OnItemFinished(CWebPage* job, const CCheckResult& result) override
    {
        finished.push_back(
            {job->url.Str(), result.resultCode, job->localName.Str(), result.message.Str()});
    }
    void OnRunEnded(const std::vector<CWebPage*>& jobs, BOOL) override
    {
        ended = true;
        jobCount = jobs.size();
        for (CWebPage* job : jobs)
            delete job;
    }

    const Finished* Find(const std::string& url) const
    {
        for (const Finished& item : finished) {
            if (item.url == url)
                return &item;
        }
        return nullptr;
    }

    std::vector<Finished> finished;
    bool ended = false;
    std::size_t jobCount = 0;
};

struct CRunOptions
{
    std::int32_t level = 0;
    BOOL followOffsite = FALSE;
    std::int32_t conversion = LINKCONVERSION_ABSOLUTE;
    BOOL useCache = TRUE;
    std::int32_t fileSizeLimit = 0x7FFFFFFF;
    std::int32_t threads = 3;
    std::int32_t jobLimit = CDownloaderConfig::kDefaultJobLimit;
    std::uint64_t byteLimit = CDownloaderConfig::kDefaultByteLimit;
    int transferTimeLimit = CInternetProtocol::kDefaultTransferTimeLimit;
    // Milliseconds each worker waits before each job.
    DWORD pause = 0;
};

// One run of a fresh driver over the jobs; false when it did not start or
// end in time.
bool RunSave(const std::string& folder, std::vector<CWebPage*> jobs, CRecordingListener& listener,
    const CRunOptions& options = CRunOptions())
{
    std::unique_ptr<CDownloaderConfig> config = testenv::MakePageSaveConfig(folder);
    config->SetLevel(options.level);
    config->SetFollowOffsiteLinks(options.followOffsite);
    config->linkConversion = options.conversion;
    config->useBrowserCache = options.useCache;
    config->fileSizeLimit = options.fileSizeLimit;
    config->threadCount = options.threads;
    config->jobLimit = options.jobLimit;
    config->byteLimit = options.byteLimit;
    config->pause = options.pause;
    config->SetKeepAlive(TRUE);
    CDownloader downloader;
    return testenv::RunPageSave(
        downloader, jobs, std::move(config), {&listener}, [&] { return listener.ended; },
        [&](CDownloaderThread& prototype) {
            prototype.SetTransferTimeLimit(options.transferTimeLimit);
        });
}

CWebPage* Job(const std::string& url)
{
    return new CWebPage(url.c_str(), {});
}

// Every file below the folder, "/"-separated and relative to it.
std::set<std::string> SavedFiles(const std::string& folder)
{
    std::set<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).generic_string());
    }
    return files;
}

std::map<std::string, int> RequestCounts(const HttpTestServer& server)
{
    std::map<std::string, int> counts;
    for (const RecordedRequest& request : server.Requests())
        ++counts[request.target];
    return counts;
}

// The link values of a saved page or style sheet.
std::vector<std::string> LinksIn(const std::string& text)
{
    static const std::regex attribute(
        "(?:href|src|background)\\s*=\\s*[\"']?([^\"' >]+)", std::regex::icase);
    static const std::regex styleUrl("(?:url\\(\\s*[\"']?|@import\\s+[\"'])([^\"' )]+)");
    std::vector<std::string> links;
    for (const std::regex* pattern : {&attribute, &styleUrl}) {
        for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
            links.push_back((*it)[1]);
    }
    return links;
}

// The small site of the save-level tests, on `server`; `offsite` is another
// server's page.
void ServeSite(HttpTestServer& server, const std::string& offsite)
{
    server.Route("/dir/index.html",
        Html("<html><head><link rel=\"stylesheet\" href=\"style.css\">"
             "<script src=\"/js/app.js\"></script></head><body>"
             "<img src=\"img/logo.gif\"><IMG SRC='img/logo.gif#x'>"
             "<a href=\"sub/p1.html\">p1</a><a href=\"sub/p1.html#top\">p1 top</a>"
             "<a href=\"/up.html\">up</a><a href=\""
            + offsite
            + "\">off</a><a href=\"#top\">top</a><a href=\"mailto:me@example.com\">m</a>"
              "</body></html>"));
    server.Route("/dir/style.css",
        Typed("@import \"print.css\";\nbody { background-image: url(img/bg.gif) }\n"
              "h1 { background: url(img/no.gif) }\n",
            "text/css"));
    server.Route(
        "/dir/print.css", Typed("p { background-image: url('img/logo.gif') }", "text/css"));
    server.Route("/js/app.js", Typed("var app = 1;", "application/javascript"));
    server.Route("/dir/img/logo.gif", Typed("GIF89a-logo", "image/gif"));
    server.Route("/dir/img/bg.gif", Typed("GIF89a-bg", "image/gif"));
    server.Route("/dir/img/no.gif", Typed("GIF89a-no", "image/gif"));
    server.Route("/dir/sub/p1.html",
        Html("<html><body><img src=\"../img/logo.gif\"><img src=\"p1.gif\">"
             "<a href=\"p2.html\">p2</a><a href=\"../index.html\">back</a></body></html>"));
    server.Route("/dir/sub/p1.gif", Typed("GIF89a-p1", "image/gif"));
    server.Route("/dir/sub/p2.html", Html("<html><body>p2</body></html>"));
    server.Route("/up.html", Html("<html><body>up</body></html>"));
}

} // namespace

TEST(PageSave, LevelZeroSavesThePageWithItsResourcesAndConvertsItsLinks)
{
    HttpTestServer server;
    HttpTestServer other;
    other.Route("/off.html", Html("<html>off</html>"));
    const std::string offsite = other.Url("/off.html");
    ServeSite(server, offsite);
    const std::string folder = testenv::MakeTempFolder("level0") + "/";
    const std::string site = ServerFolder(server);

    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/dir/index.html"))}, listener));

    EXPECT_EQ(SavedFiles(folder),
        (std::set<std::string> {site + "/dir/index.html", site + "/dir/style.css",
            site + "/dir/print.css", site + "/dir/img/logo.gif", site + "/dir/img/bg.gif",
            site + "/js/app.js"}));
    // Each URL once, whichever pages and style sheets name it and however.
    const std::map<std::string, int> expected = {{"/dir/index.html", 1}, {"/dir/style.css", 1},
        {"/dir/print.css", 1}, {"/dir/img/logo.gif", 1}, {"/dir/img/bg.gif", 1}, {"/js/app.js", 1}};
    EXPECT_EQ(RequestCounts(server), expected);
    EXPECT_TRUE(other.Requests().empty());

    const std::string page = testenv::ReadFileBytes(folder + site + "/dir/index.html");
    for (const std::string& link : std::vector<std::string> {"href=\"style.css\"",
             "src=\"../js/app.js\"", "src=\"img/logo.gif\"", "SRC='img/logo.gif#x'",
             "href=\"" + server.Url("/dir/sub/p1.html") + "\"",
             "href=\"" + server.Url("/dir/sub/p1.html#top") + "\"",
             "href=\"" + server.Url("/up.html") + "\"", "href=\"" + offsite + "\"", "href=\"#top\"",
             "href=\"mailto:me@example.com\""})
        EXPECT_NE(page.find(link), std::string::npos) << link;
    EXPECT_EQ(testenv::ReadFileBytes(folder + site + "/dir/style.css"),
        "@import \"print.css\";\nbody { background-image: url(img/bg.gif) }\n"
        "h1 { background: url(img/no.gif) }\n");

    // The start page knows its file; every job was reported.
    const CRecordingListener::Finished* start = listener.Find(server.Url("/dir/index.html"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->code, RESULT_OK);
    EXPECT_EQ(start->localName, site + "/dir/index.html");
    EXPECT_EQ(listener.finished.size(), listener.jobCount);
    EXPECT_EQ(listener.jobCount, 6u);
}

TEST(PageSave, LevelOneFollowsOneStepBelowTheStartFolderAndOffsiteOnlyWhenAsked)
{
    HttpTestServer server;
    HttpTestServer other;
    other.Route("/off.html", Html("<html>off</html>"));
    ServeSite(server, other.Url("/off.html"));
    const std::string site = ServerFolder(server);

    CRunOptions options;
    options.level = 1;
    const std::string folder = testenv::MakeTempFolder("level1") + "/";
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/dir/index.html#top"))}, listener, options));
    const std::set<std::string> files = SavedFiles(folder);
    EXPECT_EQ(files.count(site + "/dir/sub/p1.html"), 1u);
    EXPECT_EQ(files.count(site + "/dir/sub/p1.gif"), 1u);
    const std::map<std::string, int> counts = RequestCounts(server);
    for (const char* target : {"/dir/index.html", "/dir/sub/p1.html", "/dir/img/logo.gif"})
        EXPECT_EQ(counts.at(target), 1) << target;
    // Outside the start folder, off the site, or a second step: converted.
    for (const char* target : {"/up.html", "/dir/sub/p2.html"})
        EXPECT_EQ(counts.count(target), 0u) << target;
    EXPECT_TRUE(other.Requests().empty());
    const std::string p1 = testenv::ReadFileBytes(folder + site + "/dir/sub/p1.html");
    EXPECT_NE(p1.find("href=\"" + server.Url("/dir/sub/p2.html") + "\""), std::string::npos);
    EXPECT_NE(p1.find("src=\"../img/logo.gif\""), std::string::npos);

    options.followOffsite = TRUE;
    const std::string anywhere = testenv::MakeTempFolder("offsite") + "/";
    CRecordingListener offsiteListener;
    ASSERT_TRUE(RunSave(anywhere, {Job(server.Url("/dir/index.html"))}, offsiteListener, options));
    EXPECT_EQ(RequestCounts(server).count("/up.html"), 1u);
    EXPECT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(SavedFiles(anywhere).count(ServerFolder(other) + "/off.html"), 1u);
}

TEST(PageSave, ASavedSiteOpensFromDiskWithoutTheNetwork)
{
    const std::string folder = testenv::MakeTempFolder("offline") + "/";
    std::string start;
    std::string site;
    {
        HttpTestServer server;
        server.Route("/",
            Html("<html><head><link rel=stylesheet href=\"/css/site.css\"></head>"
                 "<body background=\"bg.png\"><a href=\"a/one.html\">1</a>"
                 "<a href=\"/\">home</a><img src=\"/i/x.png\"></body></html>"));
        server.Route("/css/site.css",
            Typed("@import url(more.css); div { background-image: url(\"../i/y.png\") }",
                "text/css"));
        server.Route("/css/more.css", Typed("p { background-image: url(/i/z.png) }", "text/css"));
        server.Route("/a/one.html",
            Html("<html><body><a href=\"two.html?x=1&amp;y=2#end\">2</a><a href=\"../\">up</a>"
                 "<iframe src=\"frame.html\"></iframe><script src=\"/js/s.js\"></script>"
                 "</body></html>"));
        server.Route("/a/two.html?x=1&y=2",
            Html("<html><body><a href=\"one.html\">1</a><img src=\"/i/x.png\"></body></html>"));
        server.Route("/a/frame.html", Html("<html><body><img src=\"f.png\"></body></html>"));
        for (const char* image : {"/bg.png", "/i/x.png", "/i/y.png", "/i/z.png", "/a/f.png"})
            server.Route(image, Typed("PNG", "image/png"));
        server.Route("/js/s.js", Typed("s();", "text/javascript"));
        start = server.Url("/");
        site = ServerFolder(server);

        CRunOptions options;
        options.level = 2;
        options.conversion = LINKCONVERSION_RELATIVE;
        CRecordingListener listener;
        ASSERT_TRUE(RunSave(folder, {Job(start)}, listener, options));
        for (const CRecordingListener::Finished& item : listener.finished)
            EXPECT_EQ(item.code, RESULT_OK) << item.url;
        // Each of the three workers kept one connection to the server for
        // its requests, and the end of the run closed them.
        std::set<int> connections;
        for (const RecordedRequest& request : server.Requests())
            connections.insert(request.connection);
        EXPECT_LE(connections.size(), 3u);
        EXPECT_TRUE(server.WaitForOpenConnections(0));
    }
    // The server is gone: every link of every saved page and style sheet
    // names a file that was saved.
    const std::set<std::string> files = SavedFiles(folder);
    EXPECT_EQ(files.size(), 12u);
    int checked = 0;
    for (const std::string& file : files) {
        const fs::path path = fs::path(folder) / file;
        const std::string extension = path.extension().string();
        if (extension == ".png" || extension == ".js")
            continue;
        for (std::string link : LinksIn(testenv::ReadFileBytes(path.string()))) {
            SCOPED_TRACE(file + ": " + link);
            EXPECT_EQ(link.find("http"), std::string::npos);
            link = link.substr(0, link.find('#'));
            EXPECT_TRUE(fs::is_regular_file(path.parent_path() / link));
            ++checked;
        }
    }
    EXPECT_GE(checked, 15);
}

TEST(PageSave, ACycleOfPagesAndAnEndlessChainOfFramesEnd)
{
    HttpTestServer server;
    server.Route("/a.html",
        Html("<html><body><iframe src=\"b.html\"></iframe><a href=\"b.html\">b</a>"
             "<iframe src=\"gen?n=1\"></iframe></body></html>"));
    server.Route("/b.html",
        Html("<html><body><iframe src=\"a.html#top\"></iframe><a href=\"a.html\">a</a>"
             "</body></html>"));
    // Every frame holds a frame that no page named before.
    for (int n = 1; n <= 30; ++n) {
        server.Route("/gen?n=" + std::to_string(n),
            Html("<html><body><iframe src=\"gen?n=" + std::to_string(n + 1)
                + "\"></iframe></body></html>"));
    }
    CLogRecorder log;
    CRunOptions options;
    options.level = 5;
    const std::string folder = testenv::MakeTempFolder("cycle") + "/";
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/a.html"))}, listener, options));
    const std::map<std::string, int> counts = RequestCounts(server);
    EXPECT_EQ(counts.at("/a.html"), 1);
    EXPECT_EQ(counts.at("/b.html"), 1);
    // Frames nest at most a few steps below the save level.
    EXPECT_EQ(
        counts.count("/gen?n=" + std::to_string(options.level + CDownloaderThread::kMaxNesting)),
        1u);
    EXPECT_EQ(counts.count(
                  "/gen?n=" + std::to_string(options.level + CDownloaderThread::kMaxNesting + 1)),
        0u);
    bool logged = false;
    for (const CString& line : log.Lines())
        logged = logged || line.Find("入れ子が深すぎる") >= 0;
    EXPECT_TRUE(logged);
}

// Page n frames pages 5n+1 to 5n+5 and the first page again: five new pages
// on every level, as far as frames nest.
void ServeFanOut(HttpTestServer& server)
{
    for (int n = 1; n <= 400; ++n) {
        std::string body = "<html><body><iframe src=\"p1.html\"></iframe>";
        for (int child = 5 * n + 1; child <= 5 * n + 5; ++child)
            body += "<iframe src=\"p" + std::to_string(child) + ".html\"></iframe>";
        server.Route("/p" + std::to_string(n) + ".html", Html(body + "</body></html>"));
    }
}

std::size_t LogLinesWith(const CLogRecorder& log, const char* text)
{
    const std::vector<CString> lines = log.Lines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [text](const CString& line) { return line.Find(text) >= 0; }));
}

TEST(PageSave, AFanOutPageStopsAtTheRunsBoundOfJobs)
{
    HttpTestServer server;
    ServeFanOut(server);
    CLogRecorder log;
    CRunOptions options;
    options.jobLimit = 30;
    const std::string folder = testenv::MakeTempFolder("fan-jobs") + "/";
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/p1.html"))}, listener, options));

    EXPECT_EQ(listener.jobCount, 30u);
    EXPECT_EQ(listener.finished.size(), 30u);
    // Each page once, the first one too though every page frames it.
    const std::map<std::string, int> counts = RequestCounts(server);
    EXPECT_EQ(counts.size(), 30u);
    for (const auto& [target, count] : counts)
        EXPECT_EQ(count, 1) << target;
    EXPECT_EQ(SavedFiles(folder).size(), 30u);
    // The log says it once; each page whose frames were left says so.
    EXPECT_EQ(LogLinesWith(log, "ジョブ数が上限(30件)に達した"), 1u);
    const std::size_t told = static_cast<std::size_t>(std::count_if(listener.finished.begin(),
        listener.finished.end(), [](const CRecordingListener::Finished& item) {
            return item.code == RESULT_OK
                && item.message.find("ジョブ数が上限") != std::string::npos;
        }));
    EXPECT_GE(told, 1u);
}

TEST(PageSave, AFanOutPageStopsAtTheRunsBoundOfBytes)
{
    HttpTestServer server;
    ServeFanOut(server);
    CLogRecorder log;
    CRunOptions options;
    options.byteLimit = 2000;
    const std::string folder = testenv::MakeTempFolder("fan-bytes") + "/";
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/p1.html"))}, listener, options));

    std::uintmax_t written = 0;
    for (const std::string& file : SavedFiles(folder))
        written += fs::file_size(folder + file);
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, 2000u);
    std::size_t unsaved = 0;
    for (const CRecordingListener::Finished& item : listener.finished) {
        if (item.code != RESULT_ERRORSAVE)
            continue;
        ++unsaved;
        EXPECT_EQ(item.localName, "");
        EXPECT_NE(item.message.find("データ量が上限(2000バイト)"), std::string::npos)
            << item.message;
    }
    EXPECT_GE(unsaved, 1u);
    EXPECT_EQ(LogLinesWith(log, "データ量が上限"), 1u);
}

// Resources that each come well inside the transfer time limit, but many of
// them (a hostile page may have thousands): a page and all that its save
// brings in are saved within one limit from the page's start. A resource
// started after that fails at once, without a request, and says why in its
// result and in the log.
TEST(PageSave, APageAndItsResourcesAreSavedWithinOneTimeLimit)
{
    HttpTestServer server;
    constexpr int kResources = 30;
    std::string page = "<html><body>";
    for (int i = 0; i < kResources; ++i) {
        const std::string name = "/r" + std::to_string(i) + ".gif";
        page += "<img src=\"" + name.substr(1) + "\">";
        HttpResponse slow = Typed("GIF89a", "image/gif");
        slow.delay = std::chrono::milliseconds(600);
        server.Route(name, slow);
    }
    server.Route("/page.html", Html(page + "</body></html>"));
    CRunOptions options;
    options.transferTimeLimit = 2000;
    const std::string folder = testenv::MakeTempFolder("slow-resources") + "/";
    CLogRecorder log;
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/page.html"))}, listener, options));

    // Three workers start at most four rounds of resources 0.6 s apart
    // within the 2 s; one at a time, each resource would be saved.
    const std::string timeLimit
        = GetExceptionMessage(CInternetException(ERROR_INTERNET_TRANSFER_TIME_LIMIT)).Str();
    int requested = 0;
    for (const RecordedRequest& request : server.Requests())
        requested += request.target != "/page.html";
    EXPECT_LE(requested, kResources / 2);
    ASSERT_EQ(listener.finished.size(), static_cast<std::size_t>(kResources + 1));
    int timedOut = 0;
    for (const CRecordingListener::Finished& item : listener.finished) {
        if (item.code == RESULT_OK)
            continue;
        ++timedOut;
        EXPECT_EQ(item.code, RESULT_ERRORTIMEOUT) << item.url;
        EXPECT_EQ(item.message, timeLimit) << item.url;
        EXPECT_EQ(item.localName, "") << item.url;
        EXPECT_EQ(LogLinesWith(log, (timeLimit + ": " + item.url).c_str()), 1u) << item.url;
    }
    EXPECT_GE(timedOut, kResources - requested);
}

// Many start pages saved at once: each page's resources wait in the queue
// behind the other pages and their resources, and behind each worker's pause
// before every job, far longer in all than the limit. The wait is no page's
// own time: every quick resource is saved.
TEST(PageSave, ResourcesWaitingBehindOtherPagesKeepTheirPagesTime)
{
    HttpTestServer server;
    constexpr int kPages = 4;
    constexpr int kResources = 8;
    std::vector<CWebPage*> jobs;
    for (int p = 0; p < kPages; ++p) {
        const std::string dir = "/p" + std::to_string(p) + "/";
        std::string page = "<html><body>";
        for (int i = 0; i < kResources; ++i) {
            const std::string name = "r" + std::to_string(i) + ".gif";
            page += "<img src=\"" + name + "\">";
            server.Route(dir + name, Typed("GIF89a", "image/gif"));
        }
        server.Route(dir + "index.html", Html(page + "</body></html>"));
        jobs.push_back(Job(server.Url(dir + "index.html")));
    }
    CRunOptions options;
    options.threads = 1;
    options.pause = 80;
    options.transferTimeLimit = 1500;
    const std::string folder = testenv::MakeTempFolder("backlog") + "/";
    CRecordingListener listener;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunSave(folder, jobs, listener, options));

    // The pauses alone make the run longer than the limit.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ASSERT_EQ(listener.finished.size(), static_cast<std::size_t>(kPages * (kResources + 1)));
    for (const CRecordingListener::Finished& item : listener.finished)
        EXPECT_EQ(item.code, RESULT_OK) << item.url << ": " << item.message;
    EXPECT_EQ(SavedFiles(folder).size(), static_cast<std::size_t>(kPages * (kResources + 1)));
}

TEST(PageSave, AFailedFetchKeepsTheSavedCopyAndItsName)
{
    HttpTestServer server;
    server.Route("/page.html",
        std::vector<HttpResponse> {Html("<html>good</html>"),
            HttpResponse::Text(500, "<html>error</html>").With("Content-Type", "text/html"),
            Html("")});
    const std::string folder = testenv::MakeTempFolder("failed") + "/";
    const std::string file = folder + ServerFolder(server) + "/page.html";

    CRecordingListener first;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/page.html"))}, first));
    ASSERT_EQ(first.finished.size(), 1u);
    EXPECT_EQ(first.finished[0].localName, ServerFolder(server) + "/page.html");
    ASSERT_EQ(testenv::ReadFileBytes(file), "<html>good</html>");

    // The error page, then an empty answer: neither is a page to save.
    for (const std::int32_t code : {RESULT_ERRORUNKNOWN, RESULT_OK}) {
        SCOPED_TRACE(code);
        CRecordingListener again;
        ASSERT_TRUE(RunSave(folder, {Job(server.Url("/page.html"))}, again));
        ASSERT_EQ(again.finished.size(), 1u);
        EXPECT_EQ(again.finished[0].code, code);
        EXPECT_EQ(again.finished[0].localName, "");
        EXPECT_EQ(testenv::ReadFileBytes(file), "<html>good</html>");
    }
}

// A file is refused when it is larger than the limit as fetched, or once
// converted to Shift_JIS: each "ā" of the frames takes two bytes of UTF-8
// and seven as "&#x101;", with a link to rewrite or without. Nothing of it
// is saved, none of its links is followed, and its result and the log say
// why.
TEST(PageSave, FilesBeyondTheSizeLimitAreReportedNotSaved)
{
    HttpTestServer server;
    server.Route("/p.html",
        Html("<html><body><img src=\"exact.gif\"><img src=\"big.gif\">"
             "<iframe src=\"wide.html\"></iframe><iframe src=\"plain.html\"></iframe>"
             "</body></html>"));
    server.Route("/exact.gif", Typed(std::string(4096, 'e'), "image/gif"));
    server.Route("/big.gif", Typed(std::string(4097, 'b'), "image/gif"));
    std::string wide = u8"<html><head><meta charset=\"utf-8\"></head><body><img src=\"i.gif\">";
    while (wide.size() < 4000)
        wide += u8"ā";
    server.Route("/wide.html", Html(wide));
    std::string plain = u8"<p>";
    while (plain.size() < 4000)
        plain += u8"ā";
    HttpResponse plainPage = HttpResponse::Text(200, plain);
    plainPage.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    server.Route("/plain.html", plainPage);
    server.Route("/i.gif", Typed("GIF89a", "image/gif"));
    CLogRecorder log;
    CRunOptions options;
    options.fileSizeLimit = 4096;
    const std::string folder = testenv::MakeTempFolder("limit") + "/";
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {Job(server.Url("/p.html"))}, listener, options));

    const std::string site = ServerFolder(server);
    EXPECT_EQ(SavedFiles(folder), (std::set<std::string> {site + "/p.html", site + "/exact.gif"}));
    std::vector<CString> messages;
    for (const char* refused : {"/big.gif", "/wide.html", "/plain.html"}) {
        SCOPED_TRACE(refused);
        const CRecordingListener::Finished* item = listener.Find(server.Url(refused));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->code, RESULT_ERRORSAVE);
        EXPECT_EQ(item->localName, "");
        EXPECT_NE(item->message.find("4096バイトを超える"), std::string::npos);
        messages.push_back(item->message.c_str());
    }
    EXPECT_EQ(RequestCounts(server)["/i.gif"], 0);
    std::vector<CString> lines = log.Lines();
    std::sort(lines.begin(), lines.end(),
        [](const CString& a, const CString& b) { return a.Str() < b.Str(); });
    std::sort(messages.begin(), messages.end(),
        [](const CString& a, const CString& b) { return a.Str() < b.Str(); });
    EXPECT_EQ(lines, messages);

    CDownloaderConfig settings;
    EXPECT_EQ(settings.GetFileSizeLimit(), CDownloaderConfig::kMaxFileSize);
}

TEST(PageSave, CredentialsStayWithTheStartPagesSite)
{
    HttpTestServer server;
    HttpTestServer other;
    const std::string page = "<html><body><img src=\"img.gif\"><img src=\"/public.gif\">"
                             "<img src=\""
        + other.Url("/b.gif") + "\"></body></html>";
    server.Route("/private/index.html", testnet::RequireBasicAuth("me", "secret", Html(page)));
    server.Route("/private/img.gif",
        testnet::RequireBasicAuth("me", "secret", Typed("GIF-private", "image/gif")));
    server.Route("/public.gif", Typed("GIF-public", "image/gif"));
    server.Route("/open/index.html", Html(page));
    other.Route("/b.gif", testnet::RequireBasicAuth("me", "secret", Typed("GIF-b", "image/gif")));

    CWebPage* start = Job(server.Url("/private/index.html"));
    start->needAuthentication = TRUE;
    start->user = "me";
    start->password = "secret";
    // The user name and password of a URL are never sent, nor written.
    CWebPage* withUrlCredentials
        = Job("http://me:secret@127.0.0.1:" + std::to_string(server.Port()) + "/open/index.html");
    CRunOptions options;
    options.threads = 1;
    const std::string folder = testenv::MakeTempFolder("credentials") + "/";
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder, {start, withUrlCredentials}, listener, options));

    const std::string site = ServerFolder(server);
    EXPECT_EQ(testenv::ReadFileBytes(folder + site + "/private/img.gif"), "GIF-private");
    for (const RecordedRequest& request : server.Requests()) {
        if (request.target.rfind("/private/", 0) != 0) {
            EXPECT_EQ(request.Header("Authorization").find(kSecretAuthorization), std::string::npos)
                << request.target;
        }
    }
    ASSERT_FALSE(other.Requests().empty());
    for (const RecordedRequest& request : other.Requests())
        EXPECT_FALSE(request.HasHeader("Authorization"));
    for (const std::string& file : SavedFiles(folder))
        EXPECT_EQ(testenv::ReadFileBytes(folder + file).find("secret"), std::string::npos) << file;

    // Following links anywhere, the run has no site and sends no password.
    options.followOffsite = TRUE;
    CWebPage* again = Job(server.Url("/private/index.html"));
    again->needAuthentication = TRUE;
    again->user = "me";
    again->password = "secret";
    const std::size_t before = server.Requests().size();
    CRecordingListener anywhere;
    ASSERT_TRUE(RunSave(testenv::MakeTempFolder("anywhere") + "/", {again}, anywhere, options));
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_GT(requests.size(), before);
    for (std::size_t i = before; i < requests.size(); ++i)
        EXPECT_EQ(
            requests[i].Header("Authorization").find(kSecretAuthorization), std::string::npos);
    EXPECT_NE(anywhere.finished.at(0).code, RESULT_OK);
}

TEST(PageSave, CachedAndCapturedPagesAreNotFetched)
{
    HttpTestServer server;
    server.Route("/dir/cached.html", Html("<html>from the network</html>"));
    server.Route("/dir/cap.html", Html("<html>from the network</html>"));
    server.Route("/dir/c.gif", Typed("GIF-c", "image/gif"));
    const std::string cachedUrl = server.Url("/dir/cached.html");
    SetUrlCacheEntryForTesting(cachedUrl, "<html><body>cached<img src=\"c.gif\"></body></html>");

    std::tm fields {};
    fields.tm_year = 2024 - 1900;
    fields.tm_mon = 4;
    fields.tm_mday = 6;
    fields.tm_hour = 7;
    fields.tm_min = 8;
    fields.tm_sec = 9;
    fields.tm_isdst = -1;
    SetTimeForTesting(MkTime64(&fields));
    const std::string captured = "<html><body>captured<img src=\"c.gif\"></body></html>";
    CWebPage* capture
        = new CWebPage(server.Url("/dir/cap.html").c_str(), {captured.begin(), captured.end()});

    const std::string folder = testenv::MakeTempFolder("cache") + "/";
    CRecordingListener listener;
    const bool ran = RunSave(folder, {Job(cachedUrl), capture}, listener);
    SetTimeForTesting(std::nullopt);
    ASSERT_TRUE(ran);
    const std::string site = ServerFolder(server);
    EXPECT_EQ(RequestCounts(server), (std::map<std::string, int> {{"/dir/c.gif", 1}}));
    EXPECT_EQ(SavedFiles(folder),
        (std::set<std::string> {site + "/dir/cached.html", site + "/dir/cap.html_20240506070809",
            site + "/dir/c.gif"}));
    EXPECT_NE(testenv::ReadFileBytes(folder + site + "/dir/cached.html").find("cached"),
        std::string::npos);

    // Without the cache the server is asked.
    CRunOptions options;
    options.useCache = FALSE;
    CRecordingListener uncached;
    ASSERT_TRUE(
        RunSave(testenv::MakeTempFolder("nocache") + "/", {Job(cachedUrl)}, uncached, options));
    ClearUrlCacheForTesting();
    EXPECT_EQ(RequestCounts(server).count("/dir/cached.html"), 1u);
}

TEST(PageSave, LocalAndUnknownSchemesAndPlacesOutsideTheFolder)
{
    HttpTestServer server;
    server.Route("/x.html", Html("<html>x</html>"));
    const std::string base = testenv::MakeTempFolder("schemes");
    const std::string folder = base + "/save/";
    const std::string outside = base + "/outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    // The server's folder in the save folder leads elsewhere.
    fs::create_directory_symlink(outside, folder + ServerFolder(server));

    CLogRecorder log;
    CRecordingListener listener;
    ASSERT_TRUE(RunSave(folder,
        {Job("file:///tmp/page.html"), Job("about:blank"), Job("ftp://127.0.0.1/x.html"),
            Job(server.Url("/x.html"))},
        listener));
    const struct
    {
        std::string url;
        std::int32_t code;
        std::string localName;
    } expected[] = {
        {"file:///tmp/page.html", RESULT_OK, "file:///tmp/page.html"},
        {"about:blank", RESULT_OK, "about:blank"},
        {"ftp://127.0.0.1/x.html", RESULT_ERRORUNKNOWNSERVICE, ""},
        {server.Url("/x.html"), RESULT_ERRORSAVE, ""},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.url);
        const CRecordingListener::Finished* item = listener.Find(e.url);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->code, e.code);
        EXPECT_EQ(item->localName, e.localName);
    }
    EXPECT_TRUE(fs::is_empty(outside));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_GE(log.Lines()[0].Find("保存先フォルダの外"), 0);
}
