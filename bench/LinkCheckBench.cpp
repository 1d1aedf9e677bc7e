// A link-check run of 2,000 favorites with 16 workers against a site served
// by another process (bench_site_server), as a real server is: every answer
// comes after 50 ms, and a new connection waits 50 ms more before its first
// request is read, as a TCP and TLS handshake costs over a real network. Of
// every ten addresses seven answer 200, one 404, one 500 and one 301 to a
// page answering 200, so a run asks a HEAD of every address, then a GET
// where the HEAD did not settle the check and a HEAD of every redirect's
// target. The run is the program's own: the run driver, the link-check
// workers over WinINet, and a listener on the user-interface thread that
// applies every result to its node as the document does.
//
// The floor is what the run cannot do without: its requests at 50 ms each,
// and the workers' pauses before their items, spread over the 16 workers,
// with one handshake for each worker's one connection. The goal is 1.2 times
// that floor. "Run/10" pauses 10 ms before each item as the program does;
// "Run/0" does not pause. Counters: "seconds" the run's wall time,
// "floor_s" the floor, "times_floor" their ratio (goal: at most 1.2),
// "requests" and "connections" what the server had of the run, "failed"
// the nodes whose result was not what their address answers (to be 0).
// Build with -DCMAKE_BUILD_TYPE=Release and run
//
//   bench_link_check
//
// on a machine that is otherwise idle: the workers and the user-interface
// thread all want a processor now and then.
#include "BenchSites.h"
#include "BenchSupport.h"
#include "SiteServerProcess.h"
#include "checker/QbChecker.h"
#include "checker/QbLinkChecker.h"
#include "model/ApplyCheckResult.h"
#include "model/QbURL.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWorkers = 16;
constexpr int kLatencyMs = 50;
constexpr int kHandshakeMs = 50;

// What the document does with the messages of a run.
class CApplyingListener : public CQbCheckerListener
{
public:
    explicit CApplyingListener(const std::map<CQbObject*, std::int32_t>& expected)
        : m_expected(expected)
    {
    }
    void OnRunStarted(const CQbObjectVector&) override { }
    void OnItemStarted(CQbObject* item) override { item->SetState(STATE_CHECKING); }
    void OnItemProgress(CQbObject*, std::int32_t) override { }
    void OnItemFinished(CQbObject* item, const CCheckResult& result) override
    {
        ApplyCheckResult(item, result);
        if (item->GetCheckCode() != m_expected.at(item))
            ++failed;
    }
    void OnRunEnded(const CQbObjectVector&, BOOL) override { ended = true; }

    int failed = 0;
    bool ended = false;

private:
    const std::map<CQbObject*, std::int32_t>& m_expected;
};

void Run(benchmark::State& state)
{
    bench::CSiteServerProcess server;
    if (!server.Start("links", kLatencyMs, kHandshakeMs)) {
        state.SkipWithError("the site server did not start");
        return;
    }
    std::vector<std::unique_ptr<CQbURL>> favorites;
    CQbObjectVector nodes;
    std::map<CQbObject*, std::int32_t> expected;
    int requests = 0;
    for (int i = 0; i < benchsite::kLinkAddresses; ++i) {
        favorites.push_back(std::make_unique<CQbURL>(
            "page", server.Url(benchsite::LinkPath(i)).c_str(), "", 0, 0, 0, 0, 0));
        nodes.push_back(favorites.back().get());
        const benchsite::LinkKind kind = benchsite::KindOfLink(i);
        expected[nodes.back()] = kind == benchsite::LinkKind::Missing ? 404
            : kind == benchsite::LinkKind::Broken                     ? 500
                                                                      : 200;
        requests += benchsite::RequestsOfLink(i);
    }
    const DWORD pause = static_cast<DWORD>(state.range(0));
    const double floorSeconds
        = (requests * kLatencyMs + benchsite::kLinkAddresses * static_cast<double>(pause)) / 1000.0
            / kWorkers
        + kHandshakeMs / 1000.0;

    for (auto _ : state) {
        long requestsBefore = 0;
        long connectionsBefore = 0;
        server.Stats(requestsBefore, connectionsBefore);
        CQbChecker checker;
        CApplyingListener listener(expected);
        auto* config = new CCheckerConfig;
        config->threadCount = kWorkers;
        config->stopTimeout = 720000;
        config->pause = pause;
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
        long requestsAfter = 0;
        long connectionsAfter = 0;
        server.Stats(requestsAfter, connectionsAfter);
        state.counters["seconds"] = seconds;
        state.counters["floor_s"] = floorSeconds;
        state.counters["times_floor"] = seconds / floorSeconds;
        state.counters["requests"] = static_cast<double>(requestsAfter - requestsBefore);
        state.counters["connections"] = static_cast<double>(connectionsAfter - connectionsBefore);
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
