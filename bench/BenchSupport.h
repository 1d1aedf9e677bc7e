// What the benchmarks share: the large collection they measure, a folder
// of their own for files, the archive data file of a tree, the timing of a
// step in turns with its floor, and the run of the registered benchmarks.
#pragma once

#include "model/ObjectIdPool.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/files/CFile.h"
#include "platform/streams/CArchive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

constexpr int kTopFolders = 40;
constexpr int kFoldersPerTop = 49;
constexpr int kFolders = kTopFolders + kTopFolders * kFoldersPerTop; // 2,000
constexpr int kFavorites = 100000;

// 100,000 favorites in 2,000 folders (40 top folders of 49 folders each),
// with what a collection that has seen link checks carries: Japanese titles,
// addresses, dates, visits and, for some, a comment and the last check's
// result. Numbered from 0. With `gathered`, the first top folder's first
// folder (a folder a list shows) holds that many favorites, the first ones,
// and the others are spread over the other folders.
inline CQbObject* BuildLargeTree(int gathered = 0)
{
    auto* root = new CQbFolder("ブックマーク", "", "", 1200000000, 1200000000);
    std::vector<CQbObject*> folders;
    for (int top = 0; top < kTopFolders; ++top) {
        auto* folder = new CQbFolder(
            "分類 " + std::to_string(top), "", "", 1200000000 + top, 1200000000 + top);
        root->InsertChild(folder, nullptr);
        folders.push_back(folder);
        for (int sub = 0; sub < kFoldersPerTop; ++sub) {
            auto* child
                = new CQbFolder("フォルダ " + std::to_string(top) + "-" + std::to_string(sub), "",
                    "", 1200000000 + sub, 1200000000 + sub);
            folder->InsertChild(child, nullptr);
            folders.push_back(child);
        }
    }
    for (int i = 0; i < kFavorites; ++i) {
        const std::string n = std::to_string(i);
        auto* favorite = new CQbURL("ページの題名 " + n + " - サイト名",
            "https://www.example" + std::to_string(i % 997) + ".co.jp/path/to/page" + n + ".html",
            i % 5 == 0 ? CString("覚え書き " + n) : CString(), 1300000000 + i, 1300000500 + i,
            i % 3 == 0 ? 1400000000 + i : 0, 1500000000 + i, i % 40);
        if (i % 3 == 0) {
            favorite->SetCheckCode(200);
            favorite->SetCheckSize(10000 + i);
            favorite->SetCheckMessage("OK");
        }
        std::size_t folder = static_cast<std::size_t>(i) % folders.size();
        if (gathered > 0) {
            // That folder holds exactly the gathered ones.
            folder = static_cast<std::size_t>(i) % (folders.size() - 1);
            folder = i < gathered ? 1 : folder + (folder >= 1 ? 1 : 0);
        }
        folders[folder]->InsertChild(favorite, nullptr);
    }
    RenumberIDs(root);
    return root;
}

// Runs the floor and the step in turns; only the step is the
// iteration's time. `between` runs after the floor and `finish` after the
// step, outside both times, so that each starts from the same heap.
template <typename Step, typename Floor, typename Between, typename Finish>
void AgainstFloor(benchmark::State& state, Step step, Floor floor, Between between, Finish finish)
{
    double stepSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto floorStart = std::chrono::steady_clock::now();
        floor();
        const auto floorEnd = std::chrono::steady_clock::now();
        between();
        const auto stepStart = std::chrono::steady_clock::now();
        step();
        const auto stepEnd = std::chrono::steady_clock::now();
        finish();
        const double floorTime = std::chrono::duration<double>(floorEnd - floorStart).count();
        const double stepTime = std::chrono::duration<double>(stepEnd - stepStart).count();
        floorSeconds += floorTime;
        stepSeconds += stepTime;
        state.SetIterationTime(stepTime);
    }
    if (floorSeconds > 0) {
        state.counters["floor_ms"] = 1000 * floorSeconds / static_cast<double>(state.iterations());
        state.counters["times_floor"] = stepSeconds / floorSeconds;
    }
}

template <typename Step, typename Floor>
void AgainstFloor(benchmark::State& state, Step step, Floor floor)
{
    AgainstFloor(
        state, step, floor, [] {}, [] {});
}

inline void DeleteTree(CQbObject* root)
{
    DeleteDescendants(root);
    delete root;
}

// A new folder below $TMPDIR (or /tmp); the caller removes it.
inline std::string MakeFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quibel-bench-XXXXXX";
    if (!mkdtemp(&folder[0]))
        std::abort();
    return folder;
}

// The tree as an archive data file.
inline void WriteQbd(const std::string& path, CQbObject* root, const CTreeState& state)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store);
    CQbArchiveStream stream(archive);
    CQbFileData data({root}, state);
    data.Save(stream);
    stream.Close();
    file.Close();
}

// Runs the registered benchmarks on the command line's arguments; a main
// that has to set something up first ends with it.
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
