// The views of a document window over the large collection of BenchSupport.h
// (100,000 favorites in 2,000 folders), one of whose folders holds 5,000
// favorites: the folder the list shows. Each step runs in turns with its
// floor, so that a busy machine slows both alike; the counter "times_floor"
// is the step's time over the floor's:
//
// - ShowTree: the folder tree shows a document just opened (its initial
//   update and a paint) beside the opening itself (the data file read into a
//   new document). "filled" 1 also makes and expands the item of every
//   folder. With the list showing the 5,000 favorites as well, the goal is
//   0.5 at most.
// - DeleteUndoWithTree: 1,000 selected favorites of the listed folder deleted
//   through the document and the deletion undone, while the tree shows the
//   document with that folder selected, beside the same on a document that no
//   view shows. With both views shown the goal is 2 at most.
//
// Build with -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_views
#include "WindowBenchSupport.h"
#include "document/QbCommandManager.h"
#include "document/QuibelDoc.h"
#include "platform/afx/FrameWnd.h"
#include "ui/QbTreeView.h"

#include <QApplication>
#include <QHBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace views {

constexpr int kListedFavorites = 5000;
constexpr int kSelectedFavorites = 1000;

const bench::CCollectionFile& Collection()
{
    static const bench::CCollectionFile file("views.qbd", kListedFavorites);
    return file;
}

// The collection opened as the editor opens a file: the floor of showing it.
std::unique_ptr<CQuibelDoc> OpenCollection()
{
    return bench::OpenDocumentFile(Collection().path);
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

// A document window's stand-in: views of one document side by side.
class CViewsWindow : public QWidget, public CFrameWnd
{
public:
    explicit CViewsWindow(CQuibelDoc* document)
        : m_document(document)
    {
        CreateWindowHandle("AfxFrameOrView");
        new QHBoxLayout(this);
        resize(1024, 768);
    }
    ~CViewsWindow() override { DetachViews(); }
    QWidget* GetWindowWidget() const override { return const_cast<CViewsWindow*>(this); }

    template <typename View> View* AddView()
    {
        CCreateContext context;
        context.m_pCurrentDoc = m_document;
        context.m_pNewViewClass = [] { return new View; };
        CView* view = CreateView(&context);
        layout()->addWidget(view);
        return static_cast<View*>(view);
    }

    // Initial updates, then shown and painted.
    void Show()
    {
        InitialUpdateFrame(m_document, TRUE);
        show();
        QApplication::processEvents();
        repaint();
    }

private:
    CQuibelDoc* m_document;
};

// Deletes the nodes through the document and undoes it.
void DeleteAndUndo(CQuibelDoc& document, const CQbObjectVector& nodes)
{
    document.Remove(nodes);
    document.GetCommandManager()->Undo();
}

} // namespace views

namespace {

void BM_ShowTree(benchmark::State& state)
{
    const bool filled = state.range(0) != 0;
    std::unique_ptr<views::CViewsWindow> window;
    std::unique_ptr<CQuibelDoc> document;
    auto open = [&document] { document = views::OpenCollection(); };
    auto show = [&] {
        window = std::make_unique<views::CViewsWindow>(document.get());
        CQbTreeView* tree = window->AddView<CQbTreeView>();
        window->Show();
        if (filled) {
            tree->SelectFolder(document->GetRoot());
            tree->ExpandAll();
            window->repaint();
        }
    };
    auto finish = [&] {
        window.reset();
        document.reset();
    };
    bench::AgainstFloor(
        state, show, open, [] {}, finish);
    state.SetLabel(filled ? "every folder's item" : "as opened");
}

void BM_DeleteUndoWithTree(benchmark::State& state)
{
    std::unique_ptr<CQuibelDoc> alone = views::OpenCollection();
    std::unique_ptr<CQuibelDoc> shown = views::OpenCollection();
    views::CViewsWindow window(shown.get());
    CQbTreeView* tree = window.AddView<CQbTreeView>();
    window.Show();
    tree->SelectFolder(views::ListedFolder(*shown));
    const CQbObjectVector aloneSelection = views::SelectedFavorites(*alone);
    const CQbObjectVector shownSelection = views::SelectedFavorites(*shown);
    auto floor = [&] { views::DeleteAndUndo(*alone, aloneSelection); };
    auto step = [&] {
        views::DeleteAndUndo(*shown, shownSelection);
        QApplication::processEvents();
    };
    bench::AgainstFloor(state, step, floor);
    if (views::ListedFolder(*shown)->GetChildren()->size() != views::kListedFavorites)
        state.SkipWithError("the undo did not bring the favorites back");
}

BENCHMARK(BM_ShowTree)
    ->ArgName("filled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DeleteUndoWithTree)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithWidgets(argc, argv);
}
