// Saving a site of 200 pages with their resources from a server on loopback,
// at save level 2 (the start page, its ten section pages and every page they
// link), with three workers as the save command runs them. Every page has
// its own image and shares a style sheet (which imports another and names a
// background image), a script and a logo with the others; every page links
// back to the start page and to its neighbours, so most page links are met
// again and again. Each iteration saves into a fresh folder. The argument is
// the pause before each item in milliseconds: 0 measures the work alone, 100
// is what the save command uses. After the runs the bench lists the files of
// the last save. Build with -DCMAKE_BUILD_TYPE=Release and run
//
//   bench_page_save
#include "checker/Downloader.h"
#include "checker/DownloaderThread.h"
#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

constexpr int kSections = 10;
constexpr int kLeaves = 189; // with the start page and the sections: 200 pages

std::string SectionPath(int section)
{
    return "/s" + std::to_string(section) + "/index.html";
}

std::string LeafPath(int leaf)
{
    return "/s" + std::to_string(leaf % kSections) + "/p" + std::to_string(leaf) + ".html";
}

std::string Page(const std::string& title, const std::string& image, const std::string& links)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "<p>" + title + " の本文です。保存の速さを測るための文章。</p>\n";
    return "<html><head><title>" + title
        + "</title><link rel=\"stylesheet\" href=\"/css/site.css\">"
          "<script src=\"/js/app.js\"></script></head><body>"
          "<img src=\"/img/logo.png\"><img src=\""
        + image + "\">\n" + text + links + "<a href=\"/index.html\">top</a></body></html>";
}

void ServeSite(HttpTestServer& server)
{
    auto html = [](const std::string& body) {
        return HttpResponse::Text(200, body).With("Content-Type", "text/html");
    };
    auto typed = [](const std::string& body, const std::string& type) {
        return HttpResponse::Text(200, body).With("Content-Type", type);
    };
    std::string sections;
    for (int s = 0; s < kSections; ++s)
        sections += "<a href=\"" + SectionPath(s) + "\">section</a>\n";
    server.Route("/index.html", html(Page("start", "/img/start.png", sections)));
    for (int s = 0; s < kSections; ++s) {
        std::string leaves;
        for (int leaf = s; leaf < kLeaves; leaf += kSections)
            leaves += "<a href=\"p" + std::to_string(leaf) + ".html\">page</a>\n";
        server.Route(SectionPath(s),
            html(Page(
                "section " + std::to_string(s), "/img/s" + std::to_string(s) + ".png", leaves)));
        server.Route(
            "/img/s" + std::to_string(s) + ".png", typed(std::string(2048, 's'), "image/png"));
    }
    for (int leaf = 0; leaf < kLeaves; ++leaf) {
        const std::string image = "/img/p" + std::to_string(leaf) + ".png";
        const std::string neighbours = "<a href=\"" + LeafPath((leaf + 1) % kLeaves)
            + "\">next</a><a href=\"" + LeafPath((leaf + kLeaves - 1) % kLeaves) + "\">back</a>";
        server.Route(LeafPath(leaf), html(Page("page " + std::to_string(leaf), image, neighbours)));
        server.Route(image, typed(std::string(2048, 'p'), "image/png"));
    }
    server.Route("/img/start.png", typed(std::string(2048, 'i'), "image/png"));
    server.Route("/img/logo.png", typed(std::string(4096, 'l'), "image/png"));
    server.Route("/css/site.css",
        typed("@import url(base.css);\nbody { background-image: url(/img/bg.png) }\n", "text/css"));
    server.Route("/css/base.css", typed("p { margin: 0 }\n", "text/css"));
    server.Route("/img/bg.png", typed(std::string(1024, 'b'), "image/png"));
    server.Route("/js/app.js", typed("var app = {};\n", "application/javascript"));
}

class CEndListener : public CDownloaderListener
{
public:
    void OnRunStarted(const std::vector<CWebPage*>&) override { }
    void OnItemStarted(CWebPage*) override { }
    void OnItemProgress(CWebPage*, std::int32_t) override { }
    void OnItemFinished(CWebPage*, const CCheckResult& result) override
    {
        failed += result.resultCode != RESULT_OK;
    }
    void OnRunEnded(const std::vector<CWebPage*>& jobs, BOOL) override
    {
        ended = true;
        for (CWebPage* job : jobs)
            delete job;
    }

    bool ended = false;
    int failed = 0;
};

std::set<std::string> g_lastFiles;

void BM_SaveSite(benchmark::State& state)
{
    HttpTestServer server;
    ServeSite(server);
    const fs::path root
        = fs::temp_directory_path() / ("quibel_page_save_" + std::to_string(::getpid()));
    int run = 0;
    for (auto _ : state) {
        const fs::path folder = root / std::to_string(run++);
        auto* config = new CDownloaderConfig;
        config->SetFolder((folder.string() + "/").c_str());
        config->SetLevel(2);
        config->threadCount = 3;
        config->pause = static_cast<DWORD>(state.range(0));
        config->SetKeepAlive(TRUE);
        config->stopTimeout = 720000;
        auto* prototype = new CDownloaderThread;
        prototype->SetFilter(new CQbHTMLFilter(config));
        CDownloader downloader;
        CEndListener listener;
        downloader.AddListener(&listener);
        if (!downloader.Start(
                {new CWebPage(server.Url("/index.html").c_str(), {})}, prototype, config)) {
            state.SkipWithError("the run did not start");
            break;
        }
        // Waits for each event: the form with a time limit never waits and
        // would keep a core busy beside the workers.
        while (!listener.ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (listener.failed) {
            state.SkipWithError("a page or resource was not saved");
            break;
        }
        state.PauseTiming();
        g_lastFiles.clear();
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                g_lastFiles.insert(fs::relative(entry.path(), folder).generic_string());
        }
        state.counters["files"] = static_cast<double>(g_lastFiles.size());
        state.ResumeTiming();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_SaveSite)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Files saved by the last run (%zu):\n", g_lastFiles.size());
    for (const std::string& file : g_lastFiles)
        std::printf("  %s\n", file.c_str());
    return 0;
}
