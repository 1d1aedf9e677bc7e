// A link-check run of 2,000 favorites on the scripted HTTP server on
// loopback, which answers every request after 50 ms, with 16 workers: the
// run is to take at most 1.2 × 2,000 × 50 ms / 16 = 7.5 s from its start to
// the end of its report. The run is the program's own: the run driver, the
// link-check workers over WinINet, and a listener on the user-interface
// thread that applies every result to its node as the document does.
//
// "Run/10" uses the workers' pause before each item as the program has it
// (10 ms); "Run/0" drops the pause, to show what it costs. Counters:
// "seconds" the wall time of the run, "times_target" that over 7.5 s (to
// stay at 1 or below), "times_floor" that over the 6.25 s that 16 workers
// need when nothing but the server's 50 ms counts, "failed" the nodes that
// did not check OK (to be 0). Build with -DCMAKE_BUILD_TYPE=Release and run
//
//   bench_link_check
//
// on a machine that is otherwise idle: the server's threads, the workers
// and the user-interface thread all want a processor now and then.
#include "BenchSupport.h"
#include "checker/QbChecker.h"
#include "checker/QbLinkChecker.h"
#include "model/ApplyCheckResult.h"
#include "model/QbURL.h"
#include "support/HttpTestServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUrls = 2000;
constexpr int kWorkers = 16;
constexpr auto kAnswerDelay = std::chrono::milliseconds(50);
constexpr double kFloorSeconds = kUrls * 0.050 / kWorkers;
constexpr double kTargetSeconds = 1.2 * kFloorSeconds;

// What the document does with the messages of a run.
class CApplyingListener : public CQbCheckerListener
{
public:
    void OnRunStarted(const CQbObjectVector&) override { }
    void OnItemStarted(CQbObject* item) override { item->SetState(STATE_CHECKING); }
    void OnItemProgress(CQbObject*, std::int32_t) override { }
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override
    {
        ApplyCheckResult(item, result);
        if (result.resultCode != RESULT_OK)
            ++failed;
    }
    void OnRunEnded(const CQbObjectVector&, BOOL) override { ended = true; }

    int failed = 0;
    bool ended = false;
};

void Run(benchmark::State& state)
{
    testnet::HttpTestServer server;
    std::vector<std::unique_ptr<CQbURL>> favorites;
    CQbObjectVector nodes;
    for (int i = 0; i < kUrls; ++i) {
        const std::string target = "/page/" + std::to_string(i);
        testnet::HttpResponse answer = testnet::HttpResponse::Text(200, "<p>page</p>");
        answer.delay = kAnswerDelay;
        server.Route(target, answer);
        favorites.push_back(
            std::make_unique<CQbURL>("page", server.Url(target).c_str(), "", 0, 0, 0, 0, 0));
        nodes.push_back(favorites.back().get());
    }

    for (auto _ : state) {
        CQbChecker checker;
        CApplyingListener listener;
        auto* config = new CCheckerConfig;
        config->threadCount = kWorkers;
        config->stopTimeout = 720000;
        config->pause = static_cast<DWORD>(state.range(0));
        checker.AddListener(&listener);
        const auto start = Clock::now();
        if (!checker.Start(nodes, new CQbCheckerThread, config)) {
            state.SkipWithError("the run did not start");
            return;
        }
        while (!listener.ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
        state.counters["times_target"] = seconds / kTargetSeconds;
        state.counters["times_floor"] = seconds / kFloorSeconds;
        state.counters["failed"] = listener.failed;
    }
}

BENCHMARK(Run)->Arg(10)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // The run's messages reach the listener through this thread's event loop.
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
