// Deleting a folder of N favorites from a document, undoing and redoing it,
// for N = 10,000 and 100,000; a tenth of the favorites have an alias in
// another folder, so every step breaks or repairs aliases as well, and one
// listener hears each change as a view would. The cost is to grow linearly:
// the 100,000 case at most 12 times the 10,000 case.
//
// A user deletes, undoes and redoes as three actions with other work in
// between, not in a tight loop: each step starts with the tree out of the
// processor's caches, whatever its size, and only the steps are timed (the
// counters give each step's share in milliseconds). Build with
// -DCMAKE_BUILD_TYPE=Release and run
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

// Milliseconds that `step` takes, after the caches were emptied.
template <typename Step> double TimeColdStep(Step step)
{
    EvictCaches();
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_DeleteUndoRedoFolder(benchmark::State& state)
{
    const int favorites = static_cast<int>(state.range(0));
    CBenchDocument doc;
    CCountingListener listener;
    doc.AddDocumentListener(&listener);
    CQbObject* root = doc.GetRoot();
    CQbObject* folder = new CQbFolder("削除するフォルダ");
    CQbObject* aliases = new CQbFolder("ショートカット");
    CQbObjectVector inFolder;
    CQbObjectVector inAliases;
    for (int i = 0; i < favorites; ++i) {
        const std::string n = std::to_string(i);
        CQbObject* favorite = new CQbURL(
            ("お気に入り " + n).c_str(), ("http://www.example.com/page/" + n + ".html").c_str());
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
    CQbCommandManager* history = doc.GetCommandManager();

    double steps[3] = {0, 0, 0};
    for (auto _ : state) {
        const double remove = TimeColdStep([&] {
            CRemoveCommand* command = new CRemoveCommand(&doc, {folder});
            command->Execute();
            history->Add(command);
        });
        const double undo = TimeColdStep([&] { history->Undo(); });
        const double redo = TimeColdStep([&] { history->Redo(); });
        state.SetIterationTime((remove + undo + redo) / 1000.0);
        steps[0] += remove;
        steps[1] += undo;
        steps[2] += redo;
        // Back to the start for the next round; the next removal drops this
        // one while the folder is in the tree, so nothing is deleted.
        history->Undo();
    }
    benchmark::DoNotOptimize(listener.count);
    state.counters["favorites"] = favorites;
    const double rounds = static_cast<double>(state.iterations());
    state.counters["delete_ms"] = steps[0] / rounds;
    state.counters["undo_ms"] = steps[1] / rounds;
    state.counters["redo_ms"] = steps[2] / rounds;
}

BENCHMARK(BM_DeleteUndoRedoFolder)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
