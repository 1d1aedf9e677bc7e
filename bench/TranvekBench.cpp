// Importing a Netscape bookmark export of 50,000 favorites in 1,000 folders,
// beside the floor of merely reading the file's bytes and splitting its
// lines. "ImportAgainstFloor" takes both in turns, so that a busy machine
// slows them alike; its counter "times_floor" is the import's time over the
// floor's and is to stay at 4 or below. Build with
// -DCMAKE_BUILD_TYPE=Release and run
//
//   bench_tranvek
#include "BenchSupport.h"
#include "Tranvek/BookmarkParser.h"
#include "Tranvek/BookmarkWriter.h"
#include "Tranvek/ConvertListener.h"
#include "Tranvek/QbBookmarkBuilder.h"
#include "model/GlobalDataTransfer.h"
#include "model/NodeLists.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/GlobalMemory.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTopFolders = 20;
constexpr int kFoldersPerTop = 49;
constexpr int kFolders = kTopFolders + kTopFolders * kFoldersPerTop; // 1,000
constexpr int kFavorites = 50000;

// Favorites as a browser's export holds them: a Japanese title, an address
// with a query, dates, and for some a description.
CQbFolder* BuildTree()
{
    auto* root = new CQbFolder("ブックマーク", "", "", 1200000000, 1200000000);
    std::vector<CQbObject*> folders;
    for (int top = 0; top < kTopFolders; ++top) {
        auto* folder = new CQbFolder("分類 " + std::to_string(top), "", "", 1200000000 + top);
        root->InsertChild(folder, nullptr);
        folders.push_back(folder);
        for (int sub = 0; sub < kFoldersPerTop; ++sub) {
            auto* child
                = new CQbFolder("フォルダ " + std::to_string(top) + "-" + std::to_string(sub), "",
                    "", 1200000000 + sub);
            folder->InsertChild(child, nullptr);
            folders.push_back(child);
        }
    }
    for (int i = 0; i < kFavorites; ++i) {
        const std::string n = std::to_string(i);
        auto* favorite = new CQbURL("ページの題名 " + n + " - サイト名",
            "https://www.example" + std::to_string(i % 997) + ".co.jp/path/to/page" + n
                + ".html?ref=list&id=" + n,
            i % 5 == 0 ? CString("覚え書き " + n) : CString(), 1300000000 + i, 1300000500 + i, 0,
            1500000000 + i);
        folders[static_cast<std::size_t>(i) % folders.size()]->InsertChild(favorite, nullptr);
    }
    return root;
}

struct Fixture
{
    Fixture()
    {
        folder = bench::MakeFolder();
        version4 = folder + "/bookmarks4.htm";
        version6 = folder + "/bookmarks6.htm";
        CQbFolder* root = BuildTree();
        CBookmarkWriter writer;
        if (!writer.WriteVersion4(version4.c_str(), root)
            || !writer.WriteVersion6(version6.c_str(), root))
            std::abort();
        bench::DeleteTree(root);
    }
    ~Fixture()
    {
        unlink(version4.c_str());
        unlink(version6.c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    std::string version4;
    std::string version6;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

// What the progress dialog costs the reader: each line's text handed over.
class CLineListener : public CConvertListener
{
public:
    void OnStart(int) override { }
    void OnProgress(const CString& text, int) override
    {
        benchmark::DoNotOptimize(text.GetLength());
    }
    void OnEnd() override { }
};

struct Imported
{
    std::unique_ptr<CQbBookmarkBuilder> builder = std::make_unique<CQbBookmarkBuilder>();
    BOOL read = FALSE;
};

Imported Import(const std::string& path, int dialect, CConvertListener* listener)
{
    Imported imported;
    CBookmarkParser parser(imported.builder.get());
    if (listener)
        parser.AddListener(listener);
    imported.read = dialect == 1 ? parser.ParseVersion6File(path.c_str())
                                 : parser.ParseVersion4File(path.c_str());
    return imported;
}

void Check(benchmark::State& state, const Imported& imported)
{
    if (!imported.read
        || GetDescendants(imported.builder->GetRoot()).size() != kFolders + kFavorites)
        state.SkipWithError("the tree did not come back whole");
}

// The file's bytes in one read, into memory kept from run to run, cut at
// its line feeds.
std::size_t ReadBytesAndSplitLines(const std::string& path)
{
    static std::vector<char> bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        std::abort();
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    std::size_t lines = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* lineEnd
            = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        benchmark::DoNotOptimize(line);
        p = lineEnd + 1;
        ++lines;
    }
    return lines;
}

void SetFileBytes(benchmark::State& state, const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
}

void ImportTimed(benchmark::State& state, const std::string& path, int dialect, bool listen)
{
    CLineListener listener;
    for (auto _ : state) {
        Imported imported = Import(path, dialect, listen ? &listener : nullptr);
        state.PauseTiming();
        Check(state, imported);
        imported.builder.reset();
        state.ResumeTiming();
    }
    SetFileBytes(state, path);
}

void BM_ImportVersion6(benchmark::State& state)
{
    ImportTimed(state, Data().version6, 1, false);
}

void BM_ImportVersion6WithProgress(benchmark::State& state)
{
    ImportTimed(state, Data().version6, 1, true);
}

void BM_ImportVersion4(benchmark::State& state)
{
    ImportTimed(state, Data().version4, 0, false);
}

void BM_Version6ReadBytesAndSplitLines(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadBytesAndSplitLines(Data().version6));
    SetFileBytes(state, Data().version6);
}

// The whole import as the plug-in runs it: the file read into a tree and
// the tree written into the exchange block.
void BM_ImportVersion6IntoBlock(benchmark::State& state)
{
    for (auto _ : state) {
        Imported imported = Import(Data().version6, 1, nullptr);
        CQbFileData data({imported.builder->GetRoot()}, CTreeState());
        data.renumberOnSave = TRUE;
        HGLOBAL block = nullptr;
        SaveDataToGlobal(block, data);
        state.PauseTiming();
        Check(state, imported);
        GlobalFree(block);
        imported.builder.reset();
        state.ResumeTiming();
    }
    SetFileBytes(state, Data().version6);
}

// What the tree alone costs: the same nodes made from texts already in
// memory, as a bound below any reader.
void BM_MakeNodesOnly(benchmark::State& state)
{
    std::vector<CString> titles;
    std::vector<CString> urls;
    for (int i = 0; i < kFavorites; ++i) {
        const std::string n = std::to_string(i);
        titles.emplace_back("ページの題名 " + n + " - サイト名");
        urls.emplace_back("https://www.example" + std::to_string(i % 997) + ".co.jp/path/to/page"
            + n + ".html?ref=list&id=" + n);
    }
    for (auto _ : state) {
        auto* root = new CQbFolder("ブックマーク");
        std::vector<CQbObject*> folders;
        for (int i = 0; i < kFolders; ++i) {
            auto* folder = new CQbFolder(titles[static_cast<std::size_t>(i)], "", "", 1200000000);
            root->GetChildren()->push_back(folder);
            folder->SetParent(root);
            folders.push_back(folder);
        }
        for (int i = 0; i < kFavorites; ++i) {
            auto* favorite
                = new CQbURL(titles[static_cast<std::size_t>(i)], urls[static_cast<std::size_t>(i)],
                    "", 1300000000 + i, 1300000500 + i, 0, 1500000000 + i);
            CQbObject* folder = folders[static_cast<std::size_t>(i) % folders.size()];
            folder->GetChildren()->push_back(favorite);
            favorite->SetParent(folder);
        }
        state.PauseTiming();
        bench::DeleteTree(root);
        state.ResumeTiming();
    }
}

// The import and its floor in turns: the time is the import's, "floor_ms"
// the floor's and "times_floor" the import's time over the floor's.
void ImportAgainstFloor(benchmark::State& state, const std::string& path, int dialect)
{
    Imported imported;
    auto import = [&] { imported = Import(path, dialect, nullptr); };
    auto floor = [&] { benchmark::DoNotOptimize(ReadBytesAndSplitLines(path)); };
    auto finish = [&] {
        Check(state, imported);
        imported.builder.reset();
    };
    bench::AgainstFloor(
        state, import, floor, [] {}, finish);
}

void BM_ImportVersion6AgainstFloor(benchmark::State& state)
{
    ImportAgainstFloor(state, Data().version6, 1);
}

void BM_ImportVersion4AgainstFloor(benchmark::State& state)
{
    ImportAgainstFloor(state, Data().version4, 0);
}

BENCHMARK(BM_Version6ReadBytesAndSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6WithProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6IntoBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeNodesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6AgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ImportVersion4AgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
