// The page-source dialog given a fetched page of 16 MiB as the body view
// gives it (the program's text, converted on the run's worker), until the
// view holds it all and has painted. The dialog gives the view the text a
// part at a time, each in a turn of the event loop: "longest_turn_ms" is
// the longest time the window's thread spent at once (goal: about 100 ms at
// most), the time the whole. Then the user scrolls to the middle
// ("scroll_ms") and makes the dialog narrower ("narrower_ms"), each a turn
// that shows rows not shown before and counts in the longest. With the
// argument 0 the page is one line, as markup without line breaks is; with 1
// it has lines of about 50 characters. Build with
// -DCMAKE_BUILD_TYPE=Release and run
//
//   bench_page_source
#include "WindowBenchSupport.h"
#include "ui/HistoryCombo.h"
#include "ui/SrcDlg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPageBytes = 16 * 1024 * 1024;

constexpr char kLastLine[] = "<!-- end -->";

CString LargePage(bool lines)
{
    std::string unit = "<p class=\"x\">本文のテキスト、Shift_JIS</p>";
    if (lines)
        unit += "\r\n";
    std::string page;
    page.reserve(kPageBytes + unit.size() + 16);
    while (page.size() < kPageBytes)
        page += unit;
    return CString(page + "\r\n" + kLastLine);
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_ShowPageSource(benchmark::State& state)
{
    const CString page = LargePage(state.range(0) != 0);
    double longestTurn = 0;
    double findTime = 0;
    double scrollTime = 0;
    double narrowerTime = 0;
    for (auto _ : state) {
        CSrcDlg dialog(nullptr);
        if (!dialog.Show()) {
            state.SkipWithError("the dialog did not show");
            break;
        }
        QPlainTextEdit* view = dialog.GetSourceView();
        QApplication::processEvents();
        const auto start = Clock::now();
        dialog.SetSource(page);
        longestTurn = std::max(longestTurn, Seconds(Clock::now() - start));
        while (view->document()->lastBlock().text() != QLatin1String(kLastLine)) {
            const auto turn = Clock::now();
            QApplication::processEvents();
            longestTurn = std::max(longestTurn, Seconds(Clock::now() - turn));
        }
        const auto paint = Clock::now();
        view->repaint();
        QApplication::processEvents();
        longestTurn = std::max(longestTurn, Seconds(Clock::now() - paint));
        state.SetIterationTime(Seconds(Clock::now() - start));
        const auto scroll = Clock::now();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        view->repaint();
        QApplication::processEvents();
        scrollTime = std::max(scrollTime, Seconds(Clock::now() - scroll));
        const auto narrower = Clock::now();
        dialog.resize(dialog.width() - 100, dialog.height());
        QApplication::processEvents();
        view->repaint();
        QApplication::processEvents();
        narrowerTime = std::max(narrowerTime, Seconds(Clock::now() - narrower));
        longestTurn = std::max({longestTurn, scrollTime, narrowerTime});
        const auto find = Clock::now();
        dialog.GetFindBox()->SetWindowText(kLastLine);
        dialog.OnOK();
        findTime = std::max(findTime, Seconds(Clock::now() - find));
        dialog.Destroy();
    }
    state.counters["longest_turn_ms"] = longestTurn * 1000;
    state.counters["find_ms"] = findTime * 1000;
    state.counters["scroll_ms"] = scrollTime * 1000;
    state.counters["narrower_ms"] = narrowerTime * 1000;
    state.SetLabel(state.range(0) != 0 ? "lines" : "one line");
}
BENCHMARK(BM_ShowPageSource)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithWidgets(argc, argv);
}
