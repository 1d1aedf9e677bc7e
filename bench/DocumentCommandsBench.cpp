// Deleting a folder of N favorites from a document, undoing and redoing it,
// for N = 10,000 and 100,000; a tenth of the favorites have an alias in
// another folder, so every step breaks or repairs aliases as well, and one
// listener hears each change as a view would. The cost is to grow linearly:
// the 100,000 case at most 12 times the 10,000 case.
//
// Each size runs twice, and both results count. "cold" empties the
// processor's caches before each step: every node then costs a trip to
// memory at both sizes, which shows the growth of the work itself. "warm"
// repeats the steps back to back, as a user who deletes and at once undoes
// meets them: a tree of 10,000 favorites then stays in the caches and one of
// 100,000 does not, so the larger case also pays for memory (about 9 and 15
// times the smaller one, cold and warm, on the loaded development machine;
// 3,000 to 10,000 grows 3.2 times warm, 100,000 to 300,000 3.8 times).
//
// The same with the favorites themselves selected instead of their folder
// (select all, delete): one command over N siblings, whose removal and
// restoring must not search the folder once per node.
//
// Only the steps are timed (the counters give each step's share in
// milliseconds). Build with -DCMAKE_BUILD_TYPE=Release and run
//
//   bench_document_commands
#include "document/DocumentCommands.h"
#include "document/DocumentListener.h"
#include "document/QbCommandManager.h"
#include "document/QuibelDocCore.h"
#include "model/NodeFactory.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbURL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The document core with the edit operations the benchmark does not use.
class CBenchDocument : public CQuibelDocCore
{
public:
    CBenchDocument() { SetRoot(CreateRootFolder(), CTreeState()); }
    void Remove(const CQbObjectVector&) override { }
    void Insert(CQbObjectVector&, const CObjectSelection&, BOOL) override { }
    void Move(CQbDoc*, const CQbObjectVector&, const CObjectSelection&) override { }
    void Modify(CQbObject*, CQbObject*) override { }
    void Browse(const CQbObjectVector&, BOOL) override { }
    void Sort(CQbObject*, const CQbObjectColumnComparator&) override { }
    void NotifyRefresh(CQbObject*) override { }
    void ObjectsChanged(const CQbObjectVector&, const ChangeStateOptions&) override { }
};

// Counts what it hears, as a view would look at each node.
class CCountingListener : public CDocumentListener
{
public:
    void OnObjectsRemoved(const CQbObjectVector&, const CQbObjectVector& nodes) override
    {
        count += nodes.size();
    }
    void OnObjectsInserted(const CQbObjectVector& nodes) override { count += nodes.size(); }
    void OnObjectsMoved(CQbObject*, const CQbObjectVector& nodes) override
    {
        count += nodes.size();
    }
    void OnObjectChanged(CQbObject*) override { ++count; }
    void OnFolderSorted(CQbObject*) override { ++count; }
    void OnFolderUpdated(CQbObject*) override { ++count; }

    std::size_t count = 0;
};

void EvictCaches()
{
    static std::vector<char> sweep(256 << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<char>(sweep[i] + 1);
    benchmark::ClobberMemory();
}

// Milliseconds that `step` takes, after the caches were emptied when `cold`.
template <typename Step> double TimeStep(bool cold, Step step)
{
    if (cold)
        EvictCaches();
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A document with a folder of N favorites and a folder of aliases to every
// tenth of them.
class CBenchTree
{
public:
    explicit CBenchTree(int favorites)
    {
        doc.AddDocumentListener(&listener);
        CQbObject* root = doc.GetRoot();
        folder = new CQbFolder("削除するフォルダ");
        CQbObject* aliases = new CQbFolder("ショートカット");
        CQbObjectVector inAliases;
        for (int i = 0; i < favorites; ++i) {
            const std::string n = std::to_string(i);
            CQbObject* favorite = new CQbURL(("お気に入り " + n).c_str(),
                ("http://www.example.com/page/" + n + ".html").c_str());
            inFolder.push_back(favorite);
            if (i % 10 == 0) {
                CQbLink* alias = new CQbLink;
                alias->SetOriginal(favorite);
                inAliases.push_back(alias);
            }
        }
        folder->InsertChildren(inFolder, nullptr);
        aliases->InsertChildren(inAliases, nullptr);
        root->InsertChildren({folder, aliases}, nullptr);
        doc.InsertObjects({folder, aliases});
    }

    CBenchDocument doc;
    CCountingListener listener;
    CQbObject* folder = nullptr;
    CQbObjectVector inFolder;
};

// Deletes `nodes`, undoes and redoes, timing each step; then undoes for the
// next round (the next removal drops this one while the nodes are in the
// tree, so nothing is deleted).
void DeleteUndoRedo(benchmark::State& state, CBenchTree& tree, const CQbObjectVector& nodes)
{
    const bool cold = state.range(1) != 0;
    CQbCommandManager* history = tree.doc.GetCommandManager();
    double steps[3] = {0, 0, 0};
    for (auto _ : state) {
        const double remove = TimeStep(cold, [&] {
            CRemoveCommand* command = new CRemoveCommand(&tree.doc, nodes);
            command->Execute();
            history->Add(command);
        });
        const double undo = TimeStep(cold, [&] { history->Undo(); });
        const double redo = TimeStep(cold, [&] { history->Redo(); });
        state.SetIterationTime((remove + undo + redo) / 1000.0);
        steps[0] += remove;
        steps[1] += undo;
        steps[2] += redo;
        history->Undo();
    }
    benchmark::DoNotOptimize(tree.listener.count);
    state.SetLabel(cold ? "cold" : "warm");
    state.counters["favorites"] = static_cast<double>(state.range(0));
    const double rounds = static_cast<double>(state.iterations());
    state.counters["delete_ms"] = steps[0] / rounds;
    state.counters["undo_ms"] = steps[1] / rounds;
    state.counters["redo_ms"] = steps[2] / rounds;
}

void BM_DeleteUndoRedoFolder(benchmark::State& state)
{
    CBenchTree tree(static_cast<int>(state.range(0)));
    DeleteUndoRedo(state, tree, {tree.folder});
}

void BM_DeleteUndoRedoAllFavorites(benchmark::State& state)
{
    CBenchTree tree(static_cast<int>(state.range(0)));
    DeleteUndoRedo(state, tree, tree.inFolder);
}

BENCHMARK(BM_DeleteUndoRedoFolder)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->ArgNames({"favorites", "cold"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DeleteUndoRedoAllFavorites)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->ArgNames({"favorites", "cold"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
