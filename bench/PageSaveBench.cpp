// Saving a site of 200 pages with their resources (bench/BenchSites.h) at
// save level 2, with three workers as the save command runs them, from a
// site served by another process (bench_site_server), as a real server is:
// its pages are UTF-8, and a new connection waits 50 ms before its first
// request is read, as a TCP and TLS handshake costs over a real network.
// Each iteration saves into a fresh folder. The argument is the pause before
// each item in milliseconds: 0 measures the work alone, 100 is what the save
// command uses.
//
// Where wget is installed, an iteration with pause 0 also has `wget -p -k`
// fetch the same 200 pages with their requisites from the same server, one
// after the other as wget does, and the ratio is taken in that iteration
// (goal: at most 1.5). Counters: "files" and "wget_files" the files each
// saved, "same_files" 1 when both saved the same paths below the server's
// folder, "requests" and "connections" (and "wget_...") what the server had
// of each, "times_wget" the ratio of the two times. After the runs the bench
// lists the files of the last save. Build with -DCMAKE_BUILD_TYPE=Release
// and run
//
//   bench_page_save
//
// BM_SaveLargeFrames saves pages of about 60 MB (bench/BenchSites.h) and
// tells the process's peak resident size during the save:
//
//   bench_page_save --benchmark_filter=BM_SaveLargeFrames
//
// BM_ReadContentType reads the set a page's Content-Type names from a
// header line of 100 KiB (the longest the network layer reads) made of
// distinct parameters, as a hostile server may send it in any number of
// lines (goal: a few milliseconds a line, as for a line of any form).
#include "BenchSites.h"
#include "SiteServerProcess.h"
#include "checker/Downloader.h"
#include "checker/DownloaderThread.h"
#include "checker/MimeType.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHandshakeMs = 50;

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

// The files below the folder, by their paths below it.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).generic_string());
    }
    return files;
}

std::string FindProgram(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// wget's time for the pages with their requisites, links converted, or a
// negative value when it did not run to a good end.
double RunWget(const std::string& wget, const fs::path& folder, const std::string& urlList)
{
    std::vector<std::string> arguments
        = {wget, "-q", "-p", "-k", "-e", "robots=off", "-P", folder.string(), "-i", urlList};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, wget.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_SaveSite(benchmark::State& state)
{
    bench::CSiteServerProcess server;
    if (!server.Start("pages", 0, kHandshakeMs)) {
        state.SkipWithError("the site server did not start");
        return;
    }
    const fs::path root
        = fs::temp_directory_path() / ("quibel_page_save_" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string urlList = (root / "pages.txt").string();
    {
        std::ofstream list(urlList);
        for (const std::string& page : benchsite::SitePages())
            list << server.Url(page) << "\n";
    }
    const std::string hostFolder = "127.0.0.1_" + std::to_string(server.Port());
    const std::string wgetHostFolder = "127.0.0.1:" + std::to_string(server.Port());
    const DWORD pause = static_cast<DWORD>(state.range(0));
    const std::string wget = pause == 0 ? FindProgram("wget") : std::string();
    int run = 0;
    for (auto _ : state) {
        const fs::path folder = root / std::to_string(run++);
        auto* config = new CDownloaderConfig;
        config->SetFolder((folder.string() + "/").c_str());
        config->SetLevel(2);
        config->threadCount = 3;
        config->pause = pause;
        config->SetKeepAlive(TRUE);
        config->stopTimeout = 720000;
        auto* prototype = new CDownloaderThread;
        prototype->SetFilter(new CQbHTMLFilter(config));
        CDownloader downloader;
        CEndListener listener;
        downloader.AddListener(&listener);
        long requestsBefore = 0;
        long connectionsBefore = 0;
        server.Stats(requestsBefore, connectionsBefore);
        const auto start = Clock::now();
        if (!downloader.Start(
                {new CWebPage(server.Url(benchsite::kStartPath).c_str(), {})}, prototype, config)) {
            state.SkipWithError("the run did not start");
            break;
        }
        // Waits for each event: the form with a time limit never waits and
        // would keep a core busy beside the workers.
        while (!listener.ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (listener.failed) {
            state.SkipWithError("a page or resource was not saved");
            break;
        }
        long requestsAfter = 0;
        long connectionsAfter = 0;
        server.Stats(requestsAfter, connectionsAfter);
        g_lastFiles = FilesBelow(folder);
        state.counters["files"] = static_cast<double>(g_lastFiles.size());
        state.counters["requests"] = static_cast<double>(requestsAfter - requestsBefore);
        state.counters["connections"] = static_cast<double>(connectionsAfter - connectionsBefore);
        if (wget.empty())
            continue;

        const fs::path wgetFolder = root / ("wget" + std::to_string(run));
        const double wgetSeconds = RunWget(wget, wgetFolder, urlList);
        if (wgetSeconds <= 0) {
            state.SkipWithError("wget failed");
            break;
        }
        long requestsAfterWget = 0;
        long connectionsAfterWget = 0;
        server.Stats(requestsAfterWget, connectionsAfterWget);
        const std::set<std::string> wgetFiles = FilesBelow(wgetFolder / wgetHostFolder);
        std::set<std::string> ours;
        for (const std::string& file : g_lastFiles) {
            if (file.rfind(hostFolder + "/", 0) == 0)
                ours.insert(file.substr(hostFolder.size() + 1));
        }
        state.counters["wget_seconds"] = wgetSeconds;
        state.counters["times_wget"] = seconds / wgetSeconds;
        state.counters["wget_files"] = static_cast<double>(wgetFiles.size());
        state.counters["same_files"] = ours == wgetFiles && ours.size() == g_lastFiles.size();
        state.counters["wget_requests"] = static_cast<double>(requestsAfterWget - requestsAfter);
        state.counters["wget_connections"]
            = static_cast<double>(connectionsAfterWget - connectionsAfter);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_SaveSite)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();

// A figure of the process from /proc/self/status ("VmHWM", "VmRSS"), in
// megabytes; 0 when it cannot be read.
double StatusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::atof(line.c_str() + prefix.size()) / 1024.0;
    }
    return 0;
}

// Saving a page framing three pages of about 60 MB each (bench/BenchSites.h),
// so that three workers convert one each at once: with the argument 0 three
// UTF-8 pages that are saved, with 1 two of them and one whose converted
// form would pass the 64 MiB cap, with 2 three UTF-8 pages made of one image
// link written millions of times, with 3 three Shift_JIS pages, which need
// no conversion. Counters: "peak_mb" the
// process's peak resident size during the save (goal: under 600),
// "before_mb" its resident size before, "largest_file_mb" the largest file
// saved (at most the cap), "files" the files saved and "refused" the jobs
// that ended without a saved file.
void BM_SaveLargeFrames(benchmark::State& state)
{
    static const char* const startPages[]
        = {benchsite::kLargeSavedFramesPath, benchsite::kLargeRefusedFramePath,
            benchsite::kLinkDenseFramesPath, benchsite::kShiftJisFramesPath};
    const char* const startPage = startPages[state.range(0)];
    bench::CSiteServerProcess server;
    if (!server.Start("large", 0, 0)) {
        state.SkipWithError("the site server did not start");
        return;
    }
    const fs::path root
        = fs::temp_directory_path() / ("quibel_large_save_" + std::to_string(::getpid()));
    int run = 0;
    for (auto _ : state) {
        const fs::path folder = root / std::to_string(run++);
        auto* config = new CDownloaderConfig;
        config->SetFolder((folder.string() + "/").c_str());
        config->threadCount = 3;
        config->pause = 0;
        config->SetKeepAlive(TRUE);
        config->stopTimeout = 720000;
        auto* prototype = new CDownloaderThread;
        prototype->SetTimeout(120000);
        prototype->SetFilter(new CQbHTMLFilter(config));
        CDownloader downloader;
        CEndListener listener;
        downloader.AddListener(&listener);
        const double before = StatusMegabytes("VmRSS");
        // Writing 5 starts the peak anew from the present size.
        std::ofstream("/proc/self/clear_refs") << "5";
        const auto start = Clock::now();
        if (!downloader.Start(
                {new CWebPage(server.Url(startPage).c_str(), {})}, prototype, config)) {
            state.SkipWithError("the run did not start");
            break;
        }
        while (!listener.ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        std::uintmax_t largest = 0;
        const std::set<std::string> files
            = fs::exists(folder) ? FilesBelow(folder) : std::set<std::string>();
        for (const std::string& file : files)
            largest = std::max(largest, fs::file_size(folder / file));
        state.counters["peak_mb"] = StatusMegabytes("VmHWM");
        state.counters["before_mb"] = before;
        state.counters["largest_file_mb"] = static_cast<double>(largest) / (1024.0 * 1024.0);
        state.counters["files"] = static_cast<double>(files.size());
        state.counters["refused"] = listener.failed;
        fs::remove_all(folder);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_SaveLargeFrames)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_ReadContentType(benchmark::State& state)
{
    std::string value = "text/html";
    for (int i = 0; value.size() < 100 * 1024; ++i)
        value += ";p" + std::to_string(i) + "=1";
    value += ";charset=utf-8";
    for (auto _ : state)
        benchmark::DoNotOptimize(CharsetOfContentType(value));
}
BENCHMARK(BM_ReadContentType)->Unit(benchmark::kMillisecond);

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
