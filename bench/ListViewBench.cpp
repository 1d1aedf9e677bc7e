// The entry list over the large collection of BenchSupport.h, gathered so
// that one folder holds 5,000 of its 100,000 favorites; each step is taken
// in turns with its floor so that a busy machine slows both alike, and the
// counter "times_floor" is the step's time over the floor's:
//
// - List: the list showing the folder of 5,000 entries (coming from another
//   folder, painted once) beside opening the document from its qbd file.
// - Delete and undo: 1,000 selected entries of that folder (every fifth)
//   deleted and the deletion undone while the list shows the folder, until
//   the list's view holds the rows and the selection again, beside the same
//   on a document that no view shows. The list's own share is "list_ms".
//   Painting the list afterwards is one screenful whatever changed; it is
//   measured apart ("paint_ms").
//
// Build with -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_list_view
#include "WindowBenchSupport.h"
#include "document/QbCommandManager.h"
#include "document/QuibelDoc.h"
#include "model/NodeLists.h"
#include "platform/afx/FrameWnd.h"
#include "ui/QbListView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {
// Registered just before and just after the list, it adds up the time the
// list takes over each notification of the document.
class CListenerClock : public CDocumentListener
{
public:
    CListenerClock(std::chrono::steady_clock::time_point& mark, double& seconds, bool after)
        : m_mark(mark)
        , m_seconds(seconds)
        , m_after(after)
    {
    }
    void OnObjectsRemoved(const CQbObjectVector&, const CQbObjectVector&) override { Tick(); }
    void OnObjectsInserted(const CQbObjectVector&) override { Tick(); }
    void OnObjectsMoved(CQbObject*, const CQbObjectVector&) override { Tick(); }
    void OnObjectChanged(CQbObject*) override { Tick(); }
    void OnFolderSorted(CQbObject*) override { Tick(); }
    void OnFolderUpdated(CQbObject*) override { Tick(); }

private:
    void Tick()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_after)
            m_seconds += std::chrono::duration<double>(now - m_mark).count();
        else
            m_mark = now;
    }

    std::chrono::steady_clock::time_point& m_mark;
    double& m_seconds;
    bool m_after;
};

constexpr int kListed = 5000;
constexpr int kDeleted = 1000;

std::unique_ptr<CQuibelDoc> Open(const std::string& path)
{
    return bench::OpenDocumentFile(path);
}

CQbObject* LargeFolder(CQuibelDoc& document)
{
    return document.GetRoot()->GetChildren()->front()->GetChildren()->front();
}

CQbObjectVector EveryFifth(CQbObject* folder)
{
    CQbObjectVector nodes;
    for (std::size_t i = 0; i < folder->GetChildren()->size() && nodes.size() < kDeleted; i += 5)
        nodes.push_back((*folder->GetChildren())[i]);
    return nodes;
}

// A document open in a window of one list view.
struct Shown
{
    explicit Shown(const std::string& path)
        : document(Open(path))
    {
        window.resize(800, 600);
        view = new CQbListView;
        CCreateContext context;
        context.m_pCurrentDoc = document.get();
        view->Create(&window, AFX_IDW_PANE_FIRST, &context);
        view->setGeometry(0, 0, 800, 600);
        view->OnInitialUpdate();
        window.show();
        QCoreApplication::processEvents();
    }
    ~Shown()
    {
        delete view;
        QCoreApplication::processEvents();
    }

    std::unique_ptr<CQuibelDoc> document;
    QWidget window;
    CQbListView* view = nullptr;
};

const bench::CCollectionFile& Data()
{
    static const bench::CCollectionFile file("data.qbd", kListed);
    return file;
}

void BM_ListFolderAgainstOpen(benchmark::State& state)
{
    const bench::CCollectionFile& fixture = Data();
    Shown shown(fixture.path);
    CQbObject* large = LargeFolder(*shown.document);
    CQbObject* small = shown.document->GetRoot()->GetChildren()->back();
    std::unique_ptr<CQuibelDoc> opened;
    auto open = [&] { opened = Open(fixture.path); };
    auto list = [&] {
        shown.view->OnFolderSelected(large);
        QCoreApplication::processEvents();
    };
    auto between = [&] {
        opened.reset();
        shown.view->OnFolderSelected(small);
        QCoreApplication::processEvents();
    };
    bench::AgainstFloor(state, list, open, between, [] {});
    if (shown.view->GetListCtrl().GetItemCount() != kListed)
        state.SkipWithError("the folder was not listed whole");
}

void BM_DeleteAndUndoAgainstDocumentAlone(benchmark::State& state)
{
    const bench::CCollectionFile& fixture = Data();
    Shown shown(fixture.path);
    std::unique_ptr<CQuibelDoc> alone = Open(fixture.path);
    CQbObject* large = LargeFolder(*shown.document);
    shown.view->OnFolderSelected(large);
    QCoreApplication::processEvents();
    const CQbObjectVector selected = EveryFifth(large);
    const CQbObjectVector aloneSelected = EveryFifth(LargeFolder(*alone));
    auto deleteAndUndo = [](CQuibelDoc& document, const CQbObjectVector& nodes) {
        document.Remove(nodes);
        document.GetCommandManager()->Undo();
    };
    CListCtrl& list = shown.view->GetListCtrl();
    // The list's own share of the step ("list_ms").
    std::chrono::steady_clock::time_point mark;
    double listSeconds = 0;
    CListenerClock before(mark, listSeconds, false);
    CListenerClock after(mark, listSeconds, true);
    shown.document->RemoveDocumentListener(shown.view);
    shown.document->AddDocumentListener(&before);
    shown.document->AddDocumentListener(shown.view);
    shown.document->AddDocumentListener(&after);
    auto withList = [&] {
        deleteAndUndo(*shown.document, shown.view->GetSelection());
        // The view asked for its rows brings them up to date.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(list.GetTopIndex());
        listSeconds
            += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto withoutView = [&] { deleteAndUndo(*alone, aloneSelected); };
    // After each step the list paints and the entries are selected again,
    // before the next floor, so that both start from caches the paint left.
    double paintSeconds = 0;
    auto finish = [&] {
        const auto start = std::chrono::steady_clock::now();
        list.viewport()->repaint();
        paintSeconds
            += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        shown.view->Select(selected, FALSE);
        QCoreApplication::processEvents();
    };
    shown.view->Select(selected, FALSE);
    QCoreApplication::processEvents();
    bench::AgainstFloor(
        state, withList, withoutView, [] {}, finish);
    state.counters["list_ms"] = 1000 * listSeconds / static_cast<double>(state.iterations());
    shown.document->RemoveDocumentListener(&before);
    shown.document->RemoveDocumentListener(&after);
    state.counters["paint_ms"] = 1000 * paintSeconds / static_cast<double>(state.iterations());
    if (shown.view->GetListCtrl().GetItemCount() != kListed
        || shown.view->GetSelection().size() != static_cast<std::size_t>(kDeleted))
        state.SkipWithError("the list did not come back whole and selected");
}

BENCHMARK(BM_ListFolderAgainstOpen)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DeleteAndUndoAgainstDocumentAlone)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithWidgets(argc, argv);
}
