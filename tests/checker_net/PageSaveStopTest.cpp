// Stopping a page-save run while a worker rewrites a hostile page: the
// window's thread, which asks for the stop and waits for the workers, gets
// its answer at once, not when the page's rewriting would have ended.
#include "checker/BoundedRegexSearch.h"
#include "checker/Downloader.h"
#include "checker/DownloaderThread.h"

#include "support/EventPump.h"
#include "support/HttpTestServer.h"
#include "support/PageSaveRun.h"
#include "support/TestEnvironment.h"
#include "tests/checker/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

using Clock = std::chrono::steady_clock;

// The run's filter, which tells when a worker began to filter a page.
class CWatchedFilter : public CQbHTMLFilter
{
public:
    CWatchedFilter(CDownloaderConfig* settings, std::shared_ptr<std::atomic<int>> began)
        : CQbHTMLFilter(settings)
        , m_began(std::move(began))
    {
    }

    BOOL Filter(std::int32_t linkKind, const CString& headers, std::string body,
        std::string& output, std::vector<LinkRecord>& links) override
    {
        ++*m_began;
        return CQbHTMLFilter::Filter(linkKind, headers, std::move(body), output, links);
    }

    CHTMLFilter* Clone() override { return new CWatchedFilter(GetSettings(), m_began); }

private:
    std::shared_ptr<std::atomic<int>> m_began;
};

class CEndListener : public CDownloaderListener
{
public:
    void OnRunStarted(const std::vector<CWebPage*>&) override { }
    void OnItemStarted(CWebPage*) override { }
    void OnItemProgress(CWebPage*, std::int32_t) override { }
    void OnItemFinished(CWebPage*, const CCheckResult&) override { }
    void OnRunEnded(const std::vector<CWebPage*>& jobs, BOOL) override
    {
        ended = true;
        for (CWebPage* job : jobs)
            delete job;
    }

    bool ended = false;
};

std::string Repeated(const std::string& piece, std::size_t size)
{
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

} // namespace

// Pages whose rewriting keeps a worker busy until the page's search time
// runs out (a minute or two for 60 MB): one of image links, which the link
// rewrite works through one by one, and one that must be converted to
// Shift_JIS first, with a character Shift_JIS lacks in every piece. Stop,
// asked once the worker filters the page, answers far sooner than that (a
// tenth of the search time leaves a loaded machine room; an idle one answers
// within a second or two, in a build with sanitizers too), and a stopped
// page is neither saved nor followed.
TEST(PageSaveStop, StopDuringTheRewriteOfAHostilePageAnswersAtOnce)
{
    constexpr std::size_t kMegabyte = 1024 * 1024;
    const struct
    {
        const char* name;
        std::string page;
        const char* type;
    } cases[] = {
        {"image links", Repeated("<img src=a>", 60 * kMegabyte), "text/html"},
        {"to convert", Repeated(u8"<img src=a>日本語\u00E9", 16 * kMegabyte),
            "text/html; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        server.Route("/page.html", HttpResponse::Text(200, c.page).With("Content-Type", c.type));
        server.Route("/a", HttpResponse::Text(200, "GIF89a").With("Content-Type", "image/gif"));
        const std::string folder = testenv::MakeTempFolder("stop-hostile") + "/";
        CLogRecorder log;

        auto began = std::make_shared<std::atomic<int>>(0);
        std::unique_ptr<CDownloaderConfig> config = testenv::MakePageSaveConfig(folder);
        config->threadCount = 2;
        config->SetKeepAlive(TRUE);
        auto prototype = std::make_unique<CDownloaderThread>();
        prototype->SetTimeout(60000);
        prototype->SetFilter(new CWatchedFilter(config.get(), began));
        CDownloader downloader;
        CEndListener listener;
        downloader.AddListener(&listener);
        ASSERT_TRUE(downloader.Start(
            {new CWebPage(server.Url("/page.html").c_str(), {})}, prototype.get(), config.get()));
        prototype.release();
        config.release();
        ASSERT_TRUE(testenv::PumpUntil([&] { return *began > 0; }, 60000));

        const auto searchTime = std::chrono::duration_cast<std::chrono::milliseconds>(
            DeadlineForPage(c.page.size()) - Clock::now());
        const auto stoppedAt = Clock::now();
        EXPECT_TRUE(downloader.Stop(FALSE, FALSE));
        const auto answeredIn
            = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stoppedAt);
        EXPECT_LT(answeredIn.count(), searchTime.count() / 10);
        EXPECT_FALSE(downloader.IsRunning());
        EXPECT_TRUE(listener.ended);
        EXPECT_FALSE(
            std::filesystem::exists(folder + "127.0.0.1_" + std::to_string(server.Port())));
        EXPECT_EQ(server.Requests().size(), 1u);
        // A stop is no failure of the page's: nothing is said of it.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().Str();
    }
}
