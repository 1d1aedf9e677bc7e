// The document's own cost over the large collection of BenchSupport.h, each taken in
// turns with its floor so that a busy machine slows both alike; the counter
// "times_floor" is the document's time over the floor's:
//
// - Open: a qbd file read into a new document (load, alias resolution, ID
//   pool, scores) beside the record format's read alone; the goal is 2 at
//   most.
// - Save: the document writing a qbd file (with "RenumberID" on, so the tree
//   is renumbered and the ID pool rebuilt) beside the record format's write
//   alone; the goal is 1.5 at most.
// - Search: a keyword search over the whole tree with the default columns,
//   states and options beside a plain walk that looks for the keyword in
//   each title and address; the goal is 3 at most.
//
// Build with -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_document
#include "BenchSupport.h"
#include "document/QbSearcher.h"
#include "document/QuibelDoc.h"
#include "document/ShellServices.h"
#include "foundation/QuibelConfig.h"
#include "model/NodeLists.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "platform/files/CFile.h"
#include "platform/streams/CArchive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Fixture
{
    Fixture()
    {
        folder = bench::MakeFolder();
        qbd = folder + "/data.qbd";
        saved = folder + "/saved.qbd";
        root = bench::BuildLargeTree();
        bench::WriteQbd(qbd, root, CTreeState());
    }
    ~Fixture()
    {
        bench::DeleteTree(root);
        unlink(qbd.c_str());
        unlink(saved.c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    std::string qbd;
    std::string saved;
    CQbObject* root = nullptr;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void BM_OpenAgainstRecordRead(benchmark::State& state)
{
    const Fixture& fixture = Data();
    // The floor's tree and the document are deleted outside the times.
    CQbObjectVector readRoots;
    auto readRecords = [&fixture, &readRoots] {
        CFile file(fixture.qbd.c_str(), CFile::modeRead);
        CArchive archive(&file, CArchive::load);
        CQbArchiveStream stream(archive);
        CQbFileData data({}, CTreeState());
        data.Load(stream);
        readRoots = data.roots;
    };
    std::unique_ptr<CQuibelDoc> document;
    auto open = [&fixture, &document] {
        CFile file(fixture.qbd.c_str(), CFile::modeRead);
        CArchive archive(&file, CArchive::load);
        document->Serialize(archive);
    };
    auto between = [&] {
        for (CQbObject* root : readRoots)
            bench::DeleteTree(root);
        readRoots.clear();
        document = std::make_unique<CQuibelDoc>();
    };
    auto finish = [&] {
        if (GetDescendants(document->GetRoot()).size() != bench::kFolders + bench::kFavorites)
            state.SkipWithError("the tree did not come back whole");
        document.reset();
    };
    bench::AgainstFloor(state, open, readRecords, between, finish);
}

void BM_SaveAgainstRecordWrite(benchmark::State& state)
{
    Fixture& fixture = Data();
    CQuibelConfig::Instance().RenumberID = TRUE;
    CQuibelDoc document;
    {
        CFile file(fixture.qbd.c_str(), CFile::modeRead);
        CArchive archive(&file, CArchive::load);
        document.Serialize(archive);
    }
    CQbObject* root = document.GetRoot();
    auto writeRecords = [&fixture, root] { bench::WriteQbd(fixture.saved, root, CTreeState()); };
    auto save = [&fixture, &document] {
        CFile file(fixture.saved.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        document.Serialize(archive);
        archive.Close();
        file.Close();
    };
    bench::AgainstFloor(state, save, writeRecords);
}

// The default search columns as the list shows them.
CString ColumnText(const CQbObject& node, int column)
{
    switch (column) {
    case 0:
        return node.GetTitle();
    case 1:
        return node.GetURL();
    case 2:
        return node.GetComment();
    case 10:
        return node.GetCheckURL();
    default:
        return CString();
    }
}

void BM_SearchAgainstPlainWalk(benchmark::State& state)
{
    Fixture& fixture = Data();
    SetColumnTextSource(ColumnText);
    const CString keyword = "page4242";
    CQbSearcher searcher;
    searcher.location = fixture.root;
    searcher.keyword = keyword;
    searcher.columnIds = CQuibelConfig::Instance().SearchTargetColumnIDs;
    searcher.states = CQuibelConfig::Instance().SearchStates;
    searcher.optionIds = CQuibelConfig::Instance().SearchOptions;
    std::size_t found = 0;
    auto search = [&] { found = searcher.Search().size(); };
    auto walk = [&fixture, &keyword] {
        std::size_t matches = 0;
        ForEachWithDescendants({fixture.root}, [&](CQbObject* node) {
            if (node->GetTitle().Str().find(keyword.Str()) != std::string::npos
                || node->GetURL().Str().find(keyword.Str()) != std::string::npos)
                ++matches;
        });
        benchmark::DoNotOptimize(matches);
    };
    bench::AgainstFloor(state, search, walk);
    // page4242, page42420 to page42429.
    if (found != 11)
        state.SkipWithError("the search found the wrong favorites");
}

BENCHMARK(BM_OpenAgainstRecordRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SaveAgainstRecordWrite)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SearchAgainstPlainWalk)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
