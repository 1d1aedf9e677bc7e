// Editing a large folder as a user does it in the editor's window: the
// editor started on the large collection of BenchSupport.h (100,000
// favorites in 2,000 folders), one of whose folders holds 5,000 favorites,
// that folder selected in the folder tree and listed in the entry list, the
// list active and every entry selected. Each step is a command as the menu
// or a key gives it to the main window, timed until the window has settled
// (the event loop until a pass of it finds nothing to do: the views'
// deferred updates, their paints and the idle pass that updates the
// commands' states), in this order:
//
// - delete (Del, the confirmation answered yes) of all 5,000;
// - undo (Ctrl+Z), which puts them back selected;
// - select all (Ctrl+A), which leaves them selected for the next round.
//
// The floor is the document's own delete and undo of the 5,000, on a
// document of the same file that no window shows; the two run in turns, so
// that a busy machine slows both alike. The counter "times_floor" is the
// three steps' time over the floor's, whose goal is 2 at most; "delete_ms",
// "undo_ms" and "select_ms" are each step's share, "doc_delete_ms" and
// "doc_undo_ms" the floor's two parts.
//
// Build with -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_folder_edits
#include "WindowBenchSupport.h"
#include "document/QbCommandManager.h"
#include "document/QuibelDoc.h"
#include "platform/afx/MDIFrameWnd.h"
#include "platform/dialogs/MessageBox.h"
#include "resources/Resource.h"
#include "shell/ChildFrame.h"
#include "shell/QuibelApp.h"
#include "ui/QbListView.h"
#include "ui/QbTreeView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListedFavorites = 5000;

const bench::CCollectionFile& Collection()
{
    static const bench::CCollectionFile file("edits.qbd", kListedFavorites);
    return file;
}

// The folder of 5,000 favorites.
CQbObject* ListedFolder(CQuibelDoc& document)
{
    return document.GetRoot()->GetChildren()->front()->GetChildren()->front();
}

// The event loop until a pass of it finds nothing to do; false when that
// never came.
bool Settle()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int pass = 0; pass < 10000; ++pass) {
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return true;
    }
    return false;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The command as a key gives it to the main window, until the window has
// settled. (Not inlined, so that a profiler can tell the steps and the floor
// apart.)
__attribute__((noinline)) double RunStep(CWnd& main, UINT command, bool& settled)
{
    const Clock::time_point start = Clock::now();
    main.SendMessage(WM_COMMAND, command, 0);
    settled = Settle() && settled;
    return Seconds(start);
}

// The same on the document alone.
template <typename Step> __attribute__((noinline)) double RunFloor(Step step)
{
    const Clock::time_point start = Clock::now();
    step();
    return Seconds(start);
}

void BM_EditLargeFolder(benchmark::State& state)
{
    const MessageBoxHook previousHook
        = SetMessageBoxHook([](const MessageBoxRequest&) { return IDYES; });
    std::string arguments[] = {"Quibel", Collection().path};
    std::vector<char*> argv {arguments[0].data(), arguments[1].data()};
    auto app = std::make_unique<CQuibelApp>(RUNTIME_CLASS(CChildFrame));
    app->SetArguments(static_cast<int>(argv.size()), argv.data());
    if (!app->InitInstance()) {
        state.SkipWithError("the editor did not start");
        return;
    }
    auto* main = dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd);
    auto* window = main ? dynamic_cast<CChildFrame*>(main->MDIGetActive()) : nullptr;
    auto* document = window ? dynamic_cast<CQuibelDoc*>(window->GetActiveDocument()) : nullptr;
    if (!document) {
        state.SkipWithError("no document window");
        return;
    }
    CQbListView* list = window->GetListView();
    window->GetTreeView()->SelectFolder(ListedFolder(*document));
    window->SetActiveView(list);
    list->GetListCtrl().setFocus();
    bool settled = Settle();

    std::unique_ptr<CQuibelDoc> alone = bench::OpenDocumentFile(Collection().path);
    const CQbObjectVector aloneAll = *ListedFolder(*alone)->GetChildren();

    double steps[3] = {0, 0, 0};
    double floors[2] = {0, 0};
    bool whole = true;
    // Everything selected, as the user's select-all leaves it.
    main->SendMessage(WM_COMMAND, ID_LIST_SELECT_ALL, 0);
    settled = Settle() && settled;
    const UINT commands[3] = {ID_EDIT_DELETE, ID_EDIT_UNDO, ID_LIST_SELECT_ALL};
    for (auto _ : state) {
        floors[0] += RunFloor([&] { alone->Remove(aloneAll); });
        floors[1] += RunFloor([&] { alone->GetCommandManager()->Undo(); });
        double step = 0;
        for (int i = 0; i < 3; ++i) {
            const double seconds = RunStep(*main, commands[i], settled);
            steps[i] += seconds;
            step += seconds;
            // The delete empties the list; the undo and the select-all
            // bring every row back selected.
            const int shown = list->GetListCtrl().GetItemCount();
            whole = whole && shown == (i == 0 ? 0 : kListedFavorites)
                && list->GetListCtrl().GetSelectedCount() == shown;
        }
        state.SetIterationTime(step);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["times_floor"] = (steps[0] + steps[1] + steps[2]) / (floors[0] + floors[1]);
    state.counters["delete_ms"] = 1000 * steps[0] / rounds;
    state.counters["undo_ms"] = 1000 * steps[1] / rounds;
    state.counters["select_ms"] = 1000 * steps[2] / rounds;
    state.counters["doc_delete_ms"] = 1000 * floors[0] / rounds;
    state.counters["doc_undo_ms"] = 1000 * floors[1] / rounds;
    if (!whole)
        state.SkipWithError("a step left the list other than it should be");
    if (!settled)
        state.SkipWithError("the window never settled");

    alone.reset();
    app->CloseAllDocuments(TRUE);
    if (auto* frame = dynamic_cast<CFrameWnd*>(app->m_pMainWnd))
        frame->DestroyFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->ExitInstance();
    app.reset();
    SetMessageBoxHook(previousHook);
}

BENCHMARK(BM_EditLargeFolder)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Settings of the benchmark's own.
    const std::string home = bench::MakeFolder();
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const int result = bench::RunWithWidgets(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
