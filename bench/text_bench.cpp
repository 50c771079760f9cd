// The UTF-8 edges of the engine: every replacement the input method types crosses them once.
#include "alloc_counter.hpp"
#include "lurvin_core/text.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lurvin_core;

// ASCII mixed with multi-byte letters, so size() here counts UTF-8 bytes, which are more than the
// characters.
const std::string kLine = "Tiếng Việt là ngôn ngữ chính thức của Việt Nam, được dùng hằng ngày. ";

void BM_FromUtf8(benchmark::State& state) {
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        // The counter is read right before and right after the conversion, so only what from_utf8
        // allocates is added to the sum.
        const std::uint64_t before = lurvin_bench::allocations();
        std::u32string s = text::from_utf8(kLine);
        allocs += lurvin_bench::allocations() - before;
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLine.size()));
    // kAvgIterations divides the sum by the iterations: 2000 allocations over 1000 iterations show
    // as 2.
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FromUtf8);

void BM_ToUtf8(benchmark::State& state) {
    // Decoded once outside the loop, so that only the encoding is timed and counted.
    const std::u32string line = text::from_utf8(kLine);
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const std::uint64_t before = lurvin_bench::allocations();
        std::string s = text::to_utf8(line);
        allocs += lurvin_bench::allocations() - before;
        benchmark::DoNotOptimize(s);
    }
    // Counted in UTF-8 bytes although the input is UTF-32, so that this rate compares directly
    // with that of BM_FromUtf8.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLine.size()));
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ToUtf8);

}  // namespace

BENCHMARK_MAIN();
