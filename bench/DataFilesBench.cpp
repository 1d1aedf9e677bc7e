// Writing and reading a tree of 100,000 favorites in 2,000 folders as an
// archive data file (qbd) and as a text data file (qbt), each beside the floor
// of merely reading the file's bytes and splitting its lines, and the heap a
// loaded tree takes per favorite.
//
// Every read and floor works on a settled file: written to disk and read once
// before the timing starts, so that neither pays for a page cache still busy
// with the file's writing; a read is also taken once before, so that the
// first timed one does not pay for the heap's first growth. Each reports its fastest, median and
// slowest iteration ("min_ms", "median_ms", "max_ms"). The reads are also taken in turns with their
// floor ("...AgainstFloor"), whose counter "times_floor" is the read's median over the floor's; for
// a qbd it is to stay at 2 or below, as is the standalone read's median over the standalone
// floor's, with the slowest read within 1.3 times the fastest. Build with
// -DCMAKE_BUILD_TYPE=Release (no sanitizers) and run
//
//   bench_data_files --benchmark_filter=Qbd
#include "BenchSupport.h"
#include "model/NodeLists.h"
#include "model/ObjectIdPool.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "model/QbFolder.h"
#include "model/QbTextStream.h"
#include "model/QbURL.h"
#include "platform/files/CFile.h"
#include "platform/streams/CArchive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ios>
#include <malloc.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::kFavorites;
using bench::kFolders;
// Iterations of each read and floor: enough to see a second mode.
constexpr int kReadIterations = 40;

CTreeState StateOf(CQbObject* root)
{
    CTreeState state;
    CQbObjectVector expanded {root};
    for (CQbObject* folder : *root->GetChildren())
        expanded.push_back(folder);
    state.SetSelectedFolder(root->GetChildren()->front());
    state.SetExpandedFolders(expanded);
    return state;
}

// One tree and one folder for the whole run.
struct Fixture
{
    Fixture()
    {
        folder = bench::MakeFolder();
        qbd = folder + "/data.qbd";
        qbt = folder + "/data.qbt";
        root = bench::BuildLargeTree();
        state = StateOf(root);
        WriteQbd();
        WriteQbt();
    }
    ~Fixture()
    {
        bench::DeleteTree(root);
        unlink(qbd.c_str());
        unlink(qbt.c_str());
        rmdir(folder.c_str());
    }

    void WriteQbd() const { bench::WriteQbd(qbd, root, state); }

    void WriteQbt() const
    {
        CTextFileOutput output(qbt.c_str());
        output.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        CQbTextStream stream(output);
        CQbFileData data({root}, state);
        data.Save(stream);
        stream.Close();
    }

    std::string folder;
    std::string qbd;
    std::string qbt;
    CQbObject* root = nullptr;
    CTreeState state;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

// Puts the file on disk and reads it once, so that the timed reads find it
// settled in the page cache.
void Settle(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0)
        std::abort();
    char buffer[1 << 16];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            std::abort();
        if (n == 0)
            break;
    }
    close(fd);
}

// Milliseconds of each iteration, reported as the fastest, the median and the
// slowest under the given prefix.
class CSamples
{
public:
    void Add(double seconds) { m_ms.push_back(1000 * seconds); }

    double Min() const { return *std::min_element(m_ms.begin(), m_ms.end()); }
    double Max() const { return *std::max_element(m_ms.begin(), m_ms.end()); }
    double Median() const
    {
        std::vector<double> sorted = m_ms;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t half = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
    }

    void Report(benchmark::State& state, const std::string& prefix) const
    {
        if (m_ms.empty())
            return;
        state.counters[prefix + "min_ms"] = Min();
        state.counters[prefix + "median_ms"] = Median();
        state.counters[prefix + "max_ms"] = Max();
    }

private:
    std::vector<double> m_ms;
};

// Runs `step` once per iteration under manual timing, so that each
// iteration's time is known, and reports the samples.
template <typename Step> void Sampled(benchmark::State& state, Step step)
{
    CSamples samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        samples.Add(seconds);
        state.SetIterationTime(seconds);
    }
    samples.Report(state, "");
}

// The file's bytes in one read, into memory kept from run to run, so that
// the floor pays for no new pages.
const std::vector<char>& ReadBytes(const std::string& path)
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
    return bytes;
}

void SetFileBytes(benchmark::State& state, const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
}

void BM_QbdWrite(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
        data.WriteQbd();
    SetFileBytes(state, data.qbd);
}

// Reading a data file into a tree, as the document does; the caller owns
// the roots.
CQbObjectVector LoadQbd(const Fixture& fixture)
{
    CFile file(fixture.qbd.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    CQbArchiveStream stream(archive);
    CQbFileData data({}, CTreeState());
    data.Load(stream);
    stream.Close();
    file.Close();
    return data.roots;
}

CQbObjectVector LoadQbt(const Fixture& fixture)
{
    CTextFileInput input(fixture.qbt.c_str());
    input.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    CQbTextStream stream(input);
    CQbFileData data({}, CTreeState());
    data.Load(stream);
    stream.Close();
    return data.roots;
}

// Checks and deletes a loaded tree; the caller keeps this out of the time.
void CheckAndDelete(benchmark::State& state, const CQbObjectVector& roots)
{
    if (roots.size() != 1 || GetDescendants(roots.front()).size() != kFolders + kFavorites)
        state.SkipWithError("the tree did not come back whole");
    for (CQbObject* root : roots)
        bench::DeleteTree(root);
}

// The floor of a qbd: the file's bytes read at once and cut into its
// archived lines.
std::size_t ReadQbdBytesAndSplitLines(const Fixture& fixture)
{
    const std::vector<char>& bytes = ReadBytes(fixture.qbd);
    std::size_t lines = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t length = static_cast<unsigned char>(bytes[pos++]);
        if (length == 0xFF) {
            length = static_cast<unsigned char>(bytes[pos])
                | (static_cast<std::size_t>(static_cast<unsigned char>(bytes[pos + 1])) << 8);
            pos += 2;
        }
        std::string_view line(bytes.data() + pos, length);
        benchmark::DoNotOptimize(line);
        pos += length;
        ++lines;
    }
    return lines;
}

// The floor of a qbt: the file's bytes read at once and cut at its line
// feeds.
std::size_t ReadQbtBytesAndSplitLines(const Fixture& fixture)
{
    const std::vector<char>& bytes = ReadBytes(fixture.qbt);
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

// One read before the timing, so that the first timed read does not pay for
// the heap's first growth.
template <typename Load> void WarmUp(benchmark::State& state, Load load, const Fixture& fixture)
{
    CheckAndDelete(state, load(fixture));
}

// Reads under manual timing: the check and the deletion of each tree stay
// out of the time.
template <typename Load> void ReadTimed(benchmark::State& state, Load load, const std::string& path)
{
    Fixture& fixture = Data();
    Settle(path);
    WarmUp(state, load, fixture);
    CSamples samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const CQbObjectVector roots = load(fixture);
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        CheckAndDelete(state, roots);
        samples.Add(seconds);
        state.SetIterationTime(seconds);
    }
    samples.Report(state, "");
    SetFileBytes(state, path);
}

void BM_QbdRead(benchmark::State& state)
{
    ReadTimed(state, LoadQbd, Data().qbd);
}

void BM_QbdReadBytesAndSplitLines(benchmark::State& state)
{
    Fixture& fixture = Data();
    Settle(fixture.qbd);
    Sampled(state, [&] { benchmark::DoNotOptimize(ReadQbdBytesAndSplitLines(fixture)); });
    SetFileBytes(state, fixture.qbd);
}

void BM_QbtWrite(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
        data.WriteQbt();
    SetFileBytes(state, data.qbt);
}

void BM_QbtRead(benchmark::State& state)
{
    ReadTimed(state, LoadQbt, Data().qbt);
}

void BM_QbtReadBytesAndSplitLines(benchmark::State& state)
{
    Fixture& fixture = Data();
    Settle(fixture.qbt);
    Sampled(state, [&] { benchmark::DoNotOptimize(ReadQbtBytesAndSplitLines(fixture)); });
    SetFileBytes(state, fixture.qbt);
}

// The read and its floor taken in turns on the same settled file, so that a
// busy machine slows both alike: the time and "min_ms", "median_ms",
// "max_ms" are the read's, "floor_min_ms" and "floor_median_ms" the
// floor's, and "times_floor" the read's median over the floor's.
template <typename Load, typename Floor>
void ReadAgainstFloor(benchmark::State& state, Load load, Floor floor, const std::string& path)
{
    Fixture& fixture = Data();
    Settle(path);
    WarmUp(state, load, fixture);
    CSamples reads;
    CSamples floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(floor(fixture));
        const auto middle = std::chrono::steady_clock::now();
        const CQbObjectVector roots = load(fixture);
        const auto end = std::chrono::steady_clock::now();
        CheckAndDelete(state, roots);
        const double readTime = std::chrono::duration<double>(end - middle).count();
        floors.Add(std::chrono::duration<double>(middle - start).count());
        reads.Add(readTime);
        state.SetIterationTime(readTime);
    }
    reads.Report(state, "");
    state.counters["floor_min_ms"] = floors.Min();
    state.counters["floor_median_ms"] = floors.Median();
    state.counters["times_floor"] = reads.Median() / floors.Median();
}

void BM_QbdReadAgainstFloor(benchmark::State& state)
{
    ReadAgainstFloor(state, LoadQbd, ReadQbdBytesAndSplitLines, Data().qbd);
}

void BM_QbtReadAgainstFloor(benchmark::State& state)
{
    ReadAgainstFloor(state, LoadQbt, ReadQbtBytesAndSplitLines, Data().qbt);
}

// The heap a loaded tree holds, per favorite: the bytes in use after a qbd
// is read less those before, allocator overhead included.
void BM_QbdLoadedMemory(benchmark::State& state)
{
    Fixture& fixture = Data();
    double bytes = 0;
    for (auto _ : state) {
        const struct mallinfo2 before = mallinfo2();
        const CQbObjectVector roots = LoadQbd(fixture);
        const struct mallinfo2 after = mallinfo2();
        bytes = static_cast<double>(after.uordblks + after.hblkhd)
            - static_cast<double>(before.uordblks + before.hblkhd);
        CheckAndDelete(state, roots);
    }
    state.counters["bytes_per_favorite"] = bytes / kFavorites;
}

// Rebuilding the ID pool of a loaded tree whose IDs have a gap after every
// one, as after years of deletions.
void BM_RebuildGappedIdPool(benchmark::State& state)
{
    CQbObject* root = bench::BuildLargeTree();
    std::int32_t next = 0;
    for (CQbObject* node : GetObjectAndDescendants(root)) {
        node->SetID(next);
        next += 2;
    }
    for (auto _ : state) {
        CObjectIdPool pool;
        benchmark::DoNotOptimize(pool.Rebuild(root));
    }
    bench::DeleteTree(root);
}

BENCHMARK(BM_QbdWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QbdRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReadIterations);
BENCHMARK(BM_QbdReadBytesAndSplitLines)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kReadIterations);
BENCHMARK(BM_QbtWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QbtRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReadIterations);
BENCHMARK(BM_QbtReadBytesAndSplitLines)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kReadIterations);
BENCHMARK(BM_QbdReadAgainstFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kReadIterations);
BENCHMARK(BM_QbtReadAgainstFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kReadIterations);
BENCHMARK(BM_QbdLoadedMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RebuildGappedIdPool)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
