// Deleting a folder of N favorites from a document, undoing and redoing it,
// for N = 10,000 and 100,000; a tenth of the favorites have an alias in
// another folder, so every step breaks or repairs aliases as well, and one
// listener hears each change as a view would. The cost is to grow linearly:
// the 100,000 case at most 12 times the 10,000 case. Build with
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

#include <string>
#include <vector>

namespace {

// The document core with the edit operations the benchmark does not use.
class CBenchDocument : public CQuibelDocCore
{
public:
    CBenchDocument() { SetRoot(CreateRootFolder(), CTreeState()); }
    void Remove(const CQbObjectVector&) override { }
    void Insert(const CQbObjectVector&, const CObjectSelection&, BOOL) override { }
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

// A user deletes a folder once, not in a loop: each round starts with the
// tree out of the processor's caches, whatever its size, as it would be.
void EvictCaches()
{
    static std::vector<char> sweep(256 << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<char>(sweep[i] + 1);
    benchmark::ClobberMemory();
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

    for (auto _ : state) {
        CRemoveCommand* remove = new CRemoveCommand(&doc, {folder});
        remove->Execute();
        history->Add(remove);
        history->Undo();
        history->Redo();
        // Back to the start for the next round; the next removal drops this
        // one while the folder is in the tree, so nothing is deleted.
        state.PauseTiming();
        history->Undo();
        EvictCaches();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(listener.count);
    state.counters["favorites"] = favorites;
}

BENCHMARK(BM_DeleteUndoRedoFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
