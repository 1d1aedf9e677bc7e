// Hands GCC's coverage calls to libFuzzer, which takes only clang's own.
//
// GCC calls __sanitizer_cov_trace_pc at the start of each basic block; the
// fuzz build links those calls here (-Wl,--wrap=__sanitizer_cov_trace_pc).
// Each call counts the edge from the block before to this one, as AFL does,
// in an array of 8-bit counters that libFuzzer reads after every input as it
// reads the counters of clang's inline instrumentation: a new edge, or an
// edge taken a new number of times, makes the input interesting. GCC's
// comparison calls (trace-cmp) go to libFuzzer as they are, except the ones
// for floating point, which it does not take.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

// Two edges share a counter now and then; the readers' code under a target
// takes some tens of thousands of edges.
constexpr std::size_t kCounters = std::size_t(1) << 17;

alignas(64) std::uint8_t g_counters[kCounters];

// The block before, per thread: a worker's edges are not joined to another
// thread's blocks.
__attribute__((tls_model("initial-exec"))) thread_local std::uintptr_t g_previous;

// Before any other constructor of the program, so that every block run
// counts.
__attribute__((constructor(101), no_sanitize_coverage)) void RegisterCounters()
{
    __sanitizer_cov_8bit_counters_init(g_counters, g_counters + kCounters);
}

} // namespace

extern "C" {

__attribute__((no_sanitize_coverage, no_sanitize_address, no_sanitize_undefined)) void
__wrap___sanitizer_cov_trace_pc()
{
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    // Blocks lie at least a few bytes apart; the high bits mix in so that
    // the shared library and the program do not fall on the same counters.
    const std::uintptr_t block = (pc ^ (pc >> 17) ^ (pc >> 31)) & (kCounters - 1);
    ++g_counters[block ^ g_previous];
    // Shifted, so that A to B and B to A are two edges, and a block to
    // itself is not the zero counter of every loop.
    g_previous = block >> 1;
}

__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) { }
__attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) { }

} // extern "C"
