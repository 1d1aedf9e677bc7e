// Importing a Netscape bookmark export of 50,000 favorites in 500 folders,
// beside the floor of merely reading the file's bytes and splitting its
// lines. "ImportAgainstFloor" takes the import as the plug-in runs it (the
// converter reading the file with its progress dialog fed, and the tree
// written into the exchange block the editor reads) and the floor in turns,
// so that a busy machine slows them alike; its counter "times_floor" is the
// import's time over the floor's and is to stay at 4 or below.
// "ImportMemory" counts the heap the whole import takes at its peak, above
// what the import of an empty file takes; its counter "times_file" is that
// over the file's size and is to stay at 2 or below. Build with
// -DCMAKE_BUILD_TYPE=Release and run
//
//   bench_tranvek
#include "BenchSupport.h"
#include "Tranvek/netscape/BookmarkConv.h"
#include "Tranvek/netscape/BookmarkParser.h"
#include "Tranvek/netscape/BookmarkWriter.h"
#include "Tranvek/netscape/QbBookmarkBuilder.h"
#include "Tranvek/plugin/ConvertListener.h"
#include "model/GlobalDataTransfer.h"
#include "model/NodeLists.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/memory/GlobalMemory.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The heap the program holds, counted while a measurement asks for it: every
// block of the C library's allocator, which the exchange block and every
// node, text and widget come from. The count is a relaxed one, so that the
// timed benchmarks pay nothing but a test of the flag. Under the address
// checker, which owns the allocator, nothing is counted.
namespace heap {

std::atomic<bool> counting {false};
std::atomic<long long> current {0};
std::atomic<long long> peak {0};

void Taken(std::size_t size)
{
    const long long now = current.fetch_add(static_cast<long long>(size), std::memory_order_relaxed)
        + static_cast<long long>(size);
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) { }
}

void Given(std::size_t size)
{
    current.fetch_sub(static_cast<long long>(size), std::memory_order_relaxed);
}

bool Counting()
{
    return counting.load(std::memory_order_relaxed);
}

} // namespace heap

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    if (block && heap::Counting())
        heap::Taken(malloc_usable_size(block));
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    if (block && heap::Counting())
        heap::Taken(malloc_usable_size(block));
    return block;
}

void* realloc(void* block, std::size_t size)
{
    const std::size_t before = block && heap::Counting() ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (heap::Counting() && (moved || size == 0)) {
        heap::Given(before);
        if (moved)
            heap::Taken(malloc_usable_size(moved));
    }
    return moved;
}

void free(void* block)
{
    if (block && heap::Counting())
        heap::Given(malloc_usable_size(block));
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    void* block = __libc_memalign(alignment, size);
    if (block && heap::Counting())
        heap::Taken(malloc_usable_size(block));
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

} // extern "C"
#endif

namespace {

constexpr int kTopFolders = 10;
constexpr int kFoldersPerTop = 49;
constexpr int kFolders = kTopFolders + kTopFolders * kFoldersPerTop; // 500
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
        empty6 = folder + "/empty6.htm";
        CQbFolder* root = BuildTree();
        CQbFolder* emptyRoot = new CQbFolder("ブックマーク");
        CBookmarkWriter writer;
        if (!writer.WriteVersion4(version4.c_str(), root)
            || !writer.WriteVersion6(version6.c_str(), root)
            || !writer.WriteVersion6(empty6.c_str(), emptyRoot))
            std::abort();
        bench::DeleteTree(root);
        bench::DeleteTree(emptyRoot);
    }
    ~Fixture()
    {
        unlink(version4.c_str());
        unlink(version6.c_str());
        unlink(empty6.c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    std::string version4;
    std::string version6;
    std::string empty6;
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

// What the exchange block alone costs: the tree of the file, already read,
// written into a new block.
void BM_WriteBlockOnly(benchmark::State& state)
{
    Imported imported = Import(Data().version6, 1, nullptr);
    std::size_t size = 0;
    for (auto _ : state) {
        CQbFileData data({imported.builder->GetRoot()}, CTreeState());
        data.renumberOnSave = TRUE;
        HGLOBAL block = nullptr;
        SaveDataToGlobal(block, data);
        state.PauseTiming();
        size = GlobalSize(block);
        GlobalFree(block);
        state.ResumeTiming();
    }
    state.counters["block_mb"] = static_cast<double>(size) / (1 << 20);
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

// The import as the plug-in runs it: the converter reads the file under its
// progress dialog (the dialog of the plug-in, offscreen), the tree is
// written into the exchange block the editor reads, and the converter goes
// with the tree it holds, as when the plug-in's import returns. The block
// lives until the import is dropped.
struct WholeImport
{
    HGLOBAL block = nullptr;

    WholeImport() = default;
    WholeImport(WholeImport&& other) noexcept
        : block(other.block)
    {
        other.block = nullptr;
    }
    WholeImport& operator=(WholeImport&& other) noexcept
    {
        std::swap(block, other.block);
        return *this;
    }
    ~WholeImport()
    {
        if (block)
            GlobalFree(block);
    }
};

WholeImport ImportWhole(const std::string& path, int dialect)
{
    WholeImport import;
    CBookmarkConv converter(dialect);
    converter.SetProgressFlag(1);
    CQbObject* root = nullptr;
    converter.RunImport(path.c_str(), root);
    CQbFileData data({root}, CTreeState());
    data.renumberOnSave = TRUE;
    if (!SaveDataToGlobal(import.block, data))
        std::abort();
    return import;
}

void CheckWhole(benchmark::State& state, const WholeImport& import)
{
    CQbFileData data({}, CTreeState());
    // The reader takes over the block it reads: it reads a copy.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(import.block));
    std::memcpy(GlobalLock(copy), GlobalLock(import.block), GlobalSize(import.block));
    GlobalUnlock(copy);
    GlobalUnlock(import.block);
    LoadDataFromGlobal(copy, data);
    const bool whole = data.roots.size() == 1
        && GetDescendants(data.roots.front()).size() == kFolders + kFavorites;
    for (CQbObject* root : data.roots)
        bench::DeleteTree(root);
    if (!whole)
        state.SkipWithError("the tree did not come back whole");
}

long MinorFaults()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double ProcessSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The import and its floor in turns: the time is the import's, "floor_ms"
// the floor's and "times_floor" the import's time over the floor's.
// "times_floor_cpu" is the same ratio of the processor time the process
// spent on each (kernel time included, as the floor is mostly the
// kernel's copy): on a machine that other work keeps busy, the waits for
// a processor swell both wall-clock times at random.
// "faults" counts the pages an import touches for the first time: on some
// machines each costs far more than the bytes it holds.
void ImportAgainstFloor(benchmark::State& state, const std::string& path, int dialect)
{
    WholeImport import;
    long faults = 0;
    double stepCpu = 0;
    double floorCpu = 0;
    auto step = [&] {
        const long before = MinorFaults();
        const double start = ProcessSeconds();
        import = ImportWhole(path, dialect);
        stepCpu += ProcessSeconds() - start;
        faults += MinorFaults() - before;
    };
    auto floor = [&] {
        const double start = ProcessSeconds();
        benchmark::DoNotOptimize(ReadBytesAndSplitLines(path));
        floorCpu += ProcessSeconds() - start;
    };
    bool checked = false;
    auto finish = [&] {
        if (!checked) {
            CheckWhole(state, import);
            checked = true;
        }
        import = WholeImport();
    };
    // The editor has shown its windows and read files before: the first
    // dialog's fonts and the first read of the file are not the import's.
    floor();
    ImportWhole(path, dialect);
    bench::AgainstFloor(
        state, step, floor, [] {}, finish);
    state.counters["faults"]
        = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    if (floorCpu > 0)
        state.counters["times_floor_cpu"] = stepCpu / floorCpu;
    SetFileBytes(state, path);
}

void BM_ImportVersion6AgainstFloor(benchmark::State& state)
{
    ImportAgainstFloor(state, Data().version6, 1);
}

void BM_ImportVersion4AgainstFloor(benchmark::State& state)
{
    ImportAgainstFloor(state, Data().version4, 0);
}

// The heap's peak during the whole import, above its peak during the
// import of an empty file, over the file's size.
void BM_ImportMemory(benchmark::State& state)
{
#if defined(__SANITIZE_ADDRESS__)
    state.SkipWithError("the heap is not counted under the address checker");
    return;
#endif
    const auto peakOf = [](const std::string& path) {
        heap::current = 0;
        heap::peak = 0;
        heap::counting = true;
        {
            WholeImport import = ImportWhole(path, 1);
            benchmark::DoNotOptimize(import.block);
        }
        heap::counting = false;
        return heap::peak.load();
    };
    long long empty = 0;
    long long full = 0;
    for (auto _ : state) {
        empty = peakOf(Data().empty6);
        full = peakOf(Data().version6);
    }
    struct stat st;
    if (stat(Data().version6.c_str(), &st) != 0 || st.st_size == 0)
        std::abort();
    state.counters["file_mb"] = static_cast<double>(st.st_size) / (1 << 20);
    state.counters["peak_mb"] = static_cast<double>(full - empty) / (1 << 20);
    state.counters["times_file"]
        = static_cast<double>(full - empty) / static_cast<double>(st.st_size);
}

BENCHMARK(BM_Version6ReadBytesAndSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6WithProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6IntoBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeNodesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBlockOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVersion6AgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ImportVersion4AgainstFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ImportMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The progress dialog is a widget: the plug-in shows it in the editor's
// application, here an offscreen one.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, "C");
    return bench::RunBenchmarks(argc, argv);
}
