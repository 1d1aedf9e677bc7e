// The two views of a document window, the folder tree and the entry list,
// wired to each other as the window wires them (the folder the tree selects
// is listed; a folder opened in the list is selected in the tree), over the
// large collection of BenchSupport.h (100,000 favorites in 2,000 folders),
// one of whose folders holds 5,000 favorites: the listed folder. Each step
// runs in turns with its floor, so that a busy machine slows both alike; the
// counter "times_floor" is the step's time over the floor's:
//
// - Show: a document just opened shown in both views, in a main window
//   already on the screen (their initial updates, the tree selecting the
//   listed folder, which the list then shows, and the event loop until
//   the window has settled: the views' first paint and those the layouts
//   it sets off bring; a view left unpainted, or never settling, fails the
//   step) beside the opening itself (the data file read into a new
//   document). "filled" 1 also makes and expands the item of every folder:
//   its goal is 0.5 at most. "filled" 0 is the tree as it opens, which
//   makes items only on the way to the folder.
// - SelectFolder: both views shown, the tree's selection going from a small
//   folder to the listed one (the list's own share of showing) beside the
//   opening.
// - DeleteUndo: 1,000 entries selected in the list (every fifth) deleted
//   through the document and the deletion undone, with both views shown,
//   until both have caught up and painted, beside the same on a document
//   that no view shows: its goal is 2 at most. "tree_ms" and "list_ms" are
//   the views' own shares (their handling of the document's notifications;
//   the list's also the bringing of its rows up to date), "events_ms" what
//   the views left for the event loop (deferred updates and the paints,
//   until the window has settled as after a show).
//
// Build with -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_views
#include "WindowBenchSupport.h"
#include "document/QbCommandManager.h"
#include "document/QuibelDoc.h"
#include "platform/afx/FrameWnd.h"
#include "ui/QbListView.h"
#include "ui/QbTreeView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <memory>

namespace views {

using Clock = std::chrono::steady_clock;

constexpr int kListedFavorites = 5000;
constexpr int kSelectedFavorites = 1000;

std::unique_ptr<CQuibelDoc> OpenCollection()
{
    static const bench::CCollectionFile file("views.qbd", kListedFavorites);
    return bench::OpenDocumentFile(file.path);
}

// The folder of 5,000 favorites.
CQbObject* ListedFolder(const CQuibelDoc& document)
{
    return document.GetRoot()->GetChildren()->front()->GetChildren()->front();
}

// Every fifth favorite of the listed folder, as a user's selection.
CQbObjectVector SelectedFavorites(const CQuibelDoc& document)
{
    const CQbObjectVector& entries = *ListedFolder(document)->GetChildren();
    CQbObjectVector selected;
    for (std::size_t i = 0; i < entries.size() && selected.size() < kSelectedFavorites; i += 5)
        selected.push_back(entries[i]);
    return selected;
}

// The paints a widget receives while the counter lives.
class CPaintCount : public QObject
{
public:
    explicit CPaintCount(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~CPaintCount() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

    int count = 0;

private:
    QWidget* m_widget;
};

// A document window's stand-in: the tree beside the list, wired.
class CViewsWindow : public QWidget, public CFrameWnd
{
public:
    // Inside `host` when given, as a document window opens inside the
    // main window that is already shown.
    explicit CViewsWindow(CQuibelDoc* document, QWidget* host = nullptr)
        : QWidget(host)
        , m_document(document)
    {
        CreateWindowHandle("AfxFrameOrView");
        new QHBoxLayout(this);
        resize(1024, 768);
        tree = AddView<CQbTreeView>(AFX_IDW_PANE_FIRST, 2);
        list = AddView<CQbListView>(AFX_IDW_PANE_FIRST + 1, 3);
        tree->AddListener(list);
        list->AddListener(tree);
    }
    ~CViewsWindow() override { DetachViews(); }
    QWidget* GetWindowWidget() const override { return const_cast<CViewsWindow*>(this); }

    // Initial updates; the window shows (and paints) when control returns
    // to the event loop.
    void InitialUpdate()
    {
        InitialUpdateFrame(m_document, TRUE);
        show();
    }
    // The event loop until the window has settled, as it runs after a
    // window is shown or changed: a pass of it paints the views, and the
    // layouts that paint sets off (a scroll bar shown narrows a view) paint
    // them again in the passes after it. True when both views were painted
    // and the window settled.
    bool Paint()
    {
        const CPaintCount treePaints(tree->GetTreeCtrl().viewport());
        const CPaintCount listPaints(list->GetListCtrl().viewport());
        return Settle() && treePaints.count > 0 && listPaints.count > 0;
    }
    // The event loop until three passes in a row painted neither view (a
    // pass posts work for the next, so one quiet pass is not yet the end of
    // it); false when that never came.
    bool Settle()
    {
        const CPaintCount treePaints(tree->GetTreeCtrl().viewport());
        const CPaintCount listPaints(list->GetListCtrl().viewport());
        int quiet = 0;
        for (int pass = 0; pass < 100; ++pass) {
            const int before = treePaints.count + listPaints.count;
            QApplication::processEvents();
            quiet = treePaints.count + listPaints.count == before ? quiet + 1 : 0;
            if (quiet == 3)
                return true;
        }
        return false;
    }

    CQbTreeView* tree;
    CQbListView* list;

private:
    template <typename View> View* AddView(UINT id, int stretch)
    {
        CCreateContext context;
        context.m_pCurrentDoc = m_document;
        context.m_pNewViewClass = [] { return new View; };
        CView* view = CreateView(&context, id);
        static_cast<QHBoxLayout*>(layout())->addWidget(view, stretch);
        return static_cast<View*>(view);
    }

    CQuibelDoc* m_document;
};

// Among the document's listeners, it adds the time since the clock before
// it to its share: the view between the two took it.
class CShareClock : public CDocumentListener
{
public:
    CShareClock(Clock::time_point& mark, double* share)
        : m_mark(mark)
        , m_share(share)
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
        const Clock::time_point now = Clock::now();
        if (m_share)
            *m_share += std::chrono::duration<double>(now - m_mark).count();
        m_mark = now;
    }

    Clock::time_point& m_mark;
    double* m_share;
};

// Adds the call's time to the seconds.
template <typename Call> void Timed(double& seconds, Call call)
{
    const Clock::time_point start = Clock::now();
    call();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
}

void DeleteAndUndo(CQuibelDoc& document, const CQbObjectVector& nodes)
{
    document.Remove(nodes);
    document.GetCommandManager()->Undo();
}

void PerIteration(benchmark::State& state, const char* name, double seconds)
{
    state.counters[name] = 1000 * seconds / static_cast<double>(state.iterations());
}

} // namespace views

namespace {

using views::CViewsWindow;

void BM_Show(benchmark::State& state)
{
    const bool filled = state.range(0) != 0;
    // The main window the document windows open in, shown before the
    // first: its first painting is not the document's.
    QWidget host;
    host.resize(1024, 768);
    host.show();
    QApplication::processEvents();
    std::unique_ptr<CViewsWindow> window;
    std::unique_ptr<CQuibelDoc> document;
    bool wired = true;
    bool painted = true;
    auto open = [&] { document = views::OpenCollection(); };
    auto show = [&] {
        window = std::make_unique<CViewsWindow>(document.get(), &host);
        window->InitialUpdate();
        if (filled) {
            window->tree->SelectFolder(document->GetRoot());
            window->tree->ExpandAll();
        }
        window->tree->SelectFolder(views::ListedFolder(*document));
        painted = window->Paint() && painted;
    };
    auto finish = [&] {
        wired = wired && window->list->GetShownFolder() == views::ListedFolder(*document)
            && window->list->GetListCtrl().GetItemCount() == views::kListedFavorites;
        window.reset();
        document.reset();
    };
    bench::AgainstFloor(
        state, show, open, [] {}, finish);
    state.SetLabel(filled ? "every folder's item" : "as opened");
    if (!wired)
        state.SkipWithError("the list did not show the tree's folder whole");
    if (!painted)
        state.SkipWithError("a view was shown without being painted, or never settled");
}

void BM_SelectFolder(benchmark::State& state)
{
    std::unique_ptr<CQuibelDoc> shown = views::OpenCollection();
    CViewsWindow window(shown.get());
    window.InitialUpdate();
    CQbObject* listed = views::ListedFolder(*shown);
    CQbObject* small = shown->GetRoot()->GetChildren()->back();
    std::unique_ptr<CQuibelDoc> opened;
    auto open = [&] { opened = views::OpenCollection(); };
    auto select = [&] {
        window.tree->SelectFolder(listed);
        QApplication::processEvents();
    };
    auto between = [&] {
        opened.reset();
        window.tree->SelectFolder(small);
        QApplication::processEvents();
    };
    bench::AgainstFloor(state, select, open, between, [] {});
    if (window.list->GetListCtrl().GetItemCount() != views::kListedFavorites)
        state.SkipWithError("the folder was not listed whole");
}

void BM_DeleteUndo(benchmark::State& state)
{
    std::unique_ptr<CQuibelDoc> alone = views::OpenCollection();
    std::unique_ptr<CQuibelDoc> shown = views::OpenCollection();
    CViewsWindow window(shown.get());
    window.InitialUpdate();
    window.tree->SelectFolder(views::ListedFolder(*shown));
    const CQbObjectVector selected = views::SelectedFavorites(*shown);
    const CQbObjectVector aloneSelected = views::SelectedFavorites(*alone);
    window.list->Select(selected, FALSE);
    window.Paint();

    // The views' shares: clocks around each of them among the listeners.
    views::Clock::time_point mark;
    double treeSeconds = 0;
    double listSeconds = 0;
    double eventSeconds = 0;
    views::CShareClock start(mark, nullptr);
    views::CShareClock afterTree(mark, &treeSeconds);
    views::CShareClock afterList(mark, &listSeconds);
    shown->RemoveDocumentListener(window.tree);
    shown->RemoveDocumentListener(window.list);
    const std::initializer_list<CDocumentListener*> order
        = {&start, window.tree, &afterTree, window.list, &afterList};
    for (CDocumentListener* listener : order)
        shown->AddDocumentListener(listener);

    CListCtrl& list = window.list->GetListCtrl();
    bool settled = true;
    auto withViews = [&] {
        views::DeleteAndUndo(*shown, window.list->GetSelection());
        // Asked for its rows, the list brings them up to date now rather
        // than in the event loop.
        views::Timed(listSeconds, [&] { benchmark::DoNotOptimize(list.GetTopIndex()); });
        views::Timed(eventSeconds, [&] { settled = window.Settle() && settled; });
    };
    auto withoutViews = [&] { views::DeleteAndUndo(*alone, aloneSelected); };
    // The entries come back unselected; the user's selection again.
    auto finish = [&] {
        window.list->Select(selected, FALSE);
        QApplication::processEvents();
    };
    bench::AgainstFloor(
        state, withViews, withoutViews, [] {}, finish);
    views::PerIteration(state, "tree_ms", treeSeconds);
    views::PerIteration(state, "list_ms", listSeconds);
    views::PerIteration(state, "events_ms", eventSeconds);
    shown->RemoveDocumentListener(&start);
    shown->RemoveDocumentListener(&afterTree);
    shown->RemoveDocumentListener(&afterList);
    if (list.GetItemCount() != views::kListedFavorites
        || window.list->GetSelection().size()
            != static_cast<std::size_t>(views::kSelectedFavorites))
        state.SkipWithError("the list did not come back whole and selected");
    if (!settled)
        state.SkipWithError("the views never settled");
}

BENCHMARK(BM_Show)
    ->ArgName("filled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_SelectFolder)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DeleteUndo)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithWidgets(argc, argv);
}
